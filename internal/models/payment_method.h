#pragma once

#include "internal/contract/payment_method.h"

namespace korvel::models {

// The internal records of payment methods are the API records, so the same types serve both
// layers.
using CreatePaymentMethodRequest = contract::CreatePaymentMethodRequest;
using UpdatePaymentMethodRequest = contract::UpdatePaymentMethodRequest;
using ListPaymentMethodsRequest = contract::ListPaymentMethodsRequest;
using PaymentMethodResponse = contract::PaymentMethodResponse;
using ListPaymentMethodsResponse = contract::ListPaymentMethodsResponse;

}  // namespace korvel::models
