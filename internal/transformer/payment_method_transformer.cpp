/*
 * Passes payment method requests and replies between the layers, changing only the organization of
 * a create request.
 */
#include "internal/transformer/payment_method_transformer.h"

namespace korvel::transformer {

models::CreatePaymentMethodRequest CreatePaymentMethodRequestToModel(
    const contract::CreatePaymentMethodRequest& req, const util::Uuid& organization_id) {
  // Copies the whole body first and then overwrites the organization. The order matters: assigning
  // it before the copy would let the body's value win.
  models::CreatePaymentMethodRequest out = req;
  out.organization_id = organization_id;
  return out;
}

models::UpdatePaymentMethodRequest UpdatePaymentMethodRequestToModel(
    const contract::UpdatePaymentMethodRequest& req) {
  return req;
}

models::ListPaymentMethodsRequest ListPaymentMethodsRequestToModel(
    const contract::ListPaymentMethodsRequest& req) {
  return req;
}

contract::PaymentMethodResponse PaymentMethodResponseToContract(
    const models::PaymentMethodResponse& resp) {
  return resp;
}

contract::ListPaymentMethodsResponse ListPaymentMethodsResponseToContract(
    const models::ListPaymentMethodsResponse& resp) {
  return resp;
}

}  // namespace korvel::transformer
