/*
 * Binds the settlement bodies for payments, payment refunds, order voids and order refunds; each
 * function only picks the record type, whose field table in the header determines the keys.
 */
#include "internal/contract/settlement.h"

namespace korvel::contract {

Result<CreatePaymentRequest> BindCreatePaymentRequest(const std::string& body) {
  return fields::Bind<CreatePaymentRequest>(body);
}

Result<RefundPaymentRequest> BindRefundPaymentRequest(const std::string& body) {
  return fields::Bind<RefundPaymentRequest>(body);
}

Result<VoidOrderRequest> BindVoidOrderRequest(const std::string& body) {
  return fields::Bind<VoidOrderRequest>(body);
}

Result<RefundOrderRequest> BindRefundOrderRequest(const std::string& body) {
  return fields::Bind<RefundOrderRequest>(body);
}

}  // namespace korvel::contract
