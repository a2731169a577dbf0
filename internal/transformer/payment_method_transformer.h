/*
 * Declares the conversions between API and internal payment method records. Creation takes the
 * organization as a separate argument, while the update and list conversions take only the
 * request, so their callers must supply any further scope themselves.
 */
#pragma once

#include "internal/contract/payment_method.h"
#include "internal/models/payment_method.h"
#include "internal/util/uuid.h"

namespace korvel::transformer {

// The internal create request; the caller's organization replaces the body's one.
models::CreatePaymentMethodRequest CreatePaymentMethodRequestToModel(
    const contract::CreatePaymentMethodRequest& req, const util::Uuid& organization_id);
models::UpdatePaymentMethodRequest UpdatePaymentMethodRequestToModel(
    const contract::UpdatePaymentMethodRequest& req);
models::ListPaymentMethodsRequest ListPaymentMethodsRequestToModel(
    const contract::ListPaymentMethodsRequest& req);
contract::PaymentMethodResponse PaymentMethodResponseToContract(
    const models::PaymentMethodResponse& resp);
contract::ListPaymentMethodsResponse ListPaymentMethodsResponseToContract(
    const models::ListPaymentMethodsResponse& resp);

}  // namespace korvel::transformer
