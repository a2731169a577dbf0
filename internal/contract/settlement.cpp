#include "internal/contract/settlement.h"

#include "internal/util/binding.h"

namespace korvel::contract {

Result<CreatePaymentRequest> BindCreatePaymentRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  CreatePaymentRequest req;
  binding::ObjectReader r(*object);
  r.Uuid("order_id", req.order_id)
      .Uuid("payment_method_id", req.payment_method_id)
      .Double("amount", req.amount)
      .String("transaction_id", req.transaction_id)
      .Int("split_number", req.split_number)
      .Int("split_total", req.split_total)
      .String("split_description", req.split_description)
      .ObjectList("payment_order_items", req.payment_order_items,
                  [](binding::ObjectReader& e, CreatePaymentOrderItemRequest& item) {
                    e.Uuid("order_item_id", item.order_item_id).Double("amount", item.amount);
                  })
      .Object("metadata", req.metadata);
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

Result<RefundPaymentRequest> BindRefundPaymentRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  RefundPaymentRequest req;
  binding::ObjectReader r(*object);
  r.Double("refund_amount", req.refund_amount).String("reason", req.reason);
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

Result<VoidOrderRequest> BindVoidOrderRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  VoidOrderRequest req;
  binding::ObjectReader r(*object);
  r.Uuid("order_id", req.order_id)
      .String("reason", req.reason)
      .String("type", req.type)
      .ObjectList("items", req.items, [](binding::ObjectReader& e, VoidItemRequest& item) {
        e.Uuid("order_item_id", item.order_item_id).Int("quantity", item.quantity);
      });
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

Result<RefundOrderRequest> BindRefundOrderRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  RefundOrderRequest req;
  binding::ObjectReader r(*object);
  r.String("reason", req.reason)
      .Double("refund_amount", req.refund_amount)
      .ObjectList("order_items", req.order_items,
                  [](binding::ObjectReader& e, RefundOrderItemRequest& item) {
                    e.Uuid("order_item_id", item.order_item_id)
                        .Int("refund_quantity", item.refund_quantity)
                        .Double("refund_amount", item.refund_amount)
                        .String("reason", item.reason);
                  });
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

}  // namespace korvel::contract
