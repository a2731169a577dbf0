#pragma once

#include "internal/contract/settlement.h"

// The internal settlement requests carry the API's fields one for one.
namespace korvel::models {

using CreatePaymentOrderItemRequest = contract::CreatePaymentOrderItemRequest;
using CreatePaymentRequest = contract::CreatePaymentRequest;
using RefundPaymentRequest = contract::RefundPaymentRequest;
using VoidItemRequest = contract::VoidItemRequest;
using VoidOrderRequest = contract::VoidOrderRequest;
using RefundOrderItemRequest = contract::RefundOrderItemRequest;
using RefundOrderRequest = contract::RefundOrderRequest;

}  // namespace korvel::models
