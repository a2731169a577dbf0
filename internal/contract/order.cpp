#include "internal/contract/order.h"

#include <utility>

namespace korvel::contract {

namespace {

// Modifiers are read as any JSON value; here the list-of-objects shape is enforced with a text
// in the JSON reader's own form.
Status CheckModifiers(const std::vector<CreateOrderItemRequest>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& modifiers = items[i].modifiers;
    if (!modifiers) continue;
    bool ok = modifiers->is_array();
    if (ok) {
      for (const auto& m : *modifiers) ok = ok && m.is_object();
    }
    if (!ok) {
      return Fail(Error("json: field \"order_items[" + std::to_string(i) +
                            "].modifiers\" must be an array of objects",
                        ErrorKind::kValidation));
    }
  }
  return {};
}

}  // namespace

Json OrderItemResponse::ToJson() const { return fields::ToJson(*this); }

Json OrderResponse::ToJson() const { return fields::ToJson(*this); }

Json PaymentResponse::ToJson() const { return fields::ToJson(*this); }

Json AddToOrderResponse::ToJson() const { return fields::ToJson(*this); }

Json ListOrdersResponse::ToJson() const { return fields::ToJson(*this); }

Json SetOrderCustomerResponse::ToJson() const { return fields::ToJson(*this); }

Result<CreateOrderRequest> BindCreateOrderRequest(const std::string& body) {
  auto req = fields::Bind<CreateOrderRequest>(body);
  if (!req) return req;
  if (auto s = CheckModifiers(req->order_items); !s) return Fail(s.error());
  return req;
}

Result<AddToOrderRequest> BindAddToOrderRequest(const std::string& body) {
  auto req = fields::Bind<AddToOrderRequest>(body);
  if (!req) return req;
  if (auto s = CheckModifiers(req->order_items); !s) return Fail(s.error());
  return req;
}

Result<UpdateOrderRequest> BindUpdateOrderRequest(const std::string& body) {
  return fields::Bind<UpdateOrderRequest>(body);
}

Result<SetOrderCustomerRequest> BindSetOrderCustomerRequest(const std::string& body) {
  return fields::Bind<SetOrderCustomerRequest>(body);
}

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
