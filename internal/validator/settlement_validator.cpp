/*
 * Holds the field rules of the settlement bodies as static tables and applies them to incoming
 * requests. A public method builds a RuleChecker over its table, feeds it the request's fields
 * under the names the table uses, and returns Finish(). Elements of a list go through a callback
 * to a checker with a second table, and their failing lines join the parent's. Tables are built on
 * first use and shared by later calls, while a checker lives for one call.
 */
#include "internal/validator/settlement_validator.h"

#include "internal/validator/rule_checker.h"

namespace korvel::validator {

namespace {

// The checker keeps a reference to the table, so it is a function-local static that outlives the
// call. Field names must agree with the checker calls below, because a field without declared
// rules passes. An Amount of 0 already fails required; min=0 is what refuses -5.
const RecordRules& PaymentRules() {
  static const RecordRules rules{"CreatePaymentRequest",
                                 {{"OrderID", "required"},
                                  {"PaymentMethodID", "required"},
                                  {"Amount", "required,min=0"},
                                  {"SplitNumber", "omitempty,min=1"},
                                  {"SplitTotal", "omitempty,min=1"},
                                  {"SplitDescription", "omitempty,max=255"},
                                  {"PaymentOrderItems", "omitempty,dive"}}};
  return rules;
}

const RecordRules& AllocationRules() {
  static const RecordRules rules{"CreatePaymentOrderItemRequest",
                                 {{"OrderItemID", "required"}, {"Amount", "required,min=0"}}};
  return rules;
}

const RecordRules& PaymentRefundRules() {
  static const RecordRules rules{
      "RefundPaymentRequest",
      {{"RefundAmount", "required,min=0"}, {"Reason", "omitempty,max=255"}}};
  return rules;
}

// Items must be given when Type is ITEM; with ALL an absent list passes. The words of oneof are
// compared as written, so "item" is refused.
const RecordRules& VoidRules() {
  static const RecordRules rules{"VoidOrderRequest",
                                 {{"OrderID", "required"},
                                  {"Reason", "required"},
                                  {"Type", "required,oneof=ALL ITEM"},
                                  {"Items", "required_if=Type ITEM,dive"}}};
  return rules;
}

const RecordRules& VoidItemRules() {
  static const RecordRules rules{"VoidItemRequest",
                                 {{"OrderItemID", "required"}, {"Quantity", "required,min=1"}}};
  return rules;
}

// Everything is optional here: an empty body passes, and so does a RefundAmount of 0, which the
// payment refund above refuses.
const RecordRules& OrderRefundRules() {
  static const RecordRules rules{"RefundOrderRequest",
                                 {{"Reason", "omitempty,max=255"},
                                  {"RefundAmount", "omitempty,min=0"},
                                  {"OrderItems", "omitempty,dive"}}};
  return rules;
}

const RecordRules& OrderRefundItemRules() {
  static const RecordRules rules{"RefundOrderItemRequest",
                                 {{"OrderItemID", "required"},
                                  {"RefundQuantity", "omitempty,min=1"},
                                  {"RefundAmount", "omitempty,min=0"},
                                  {"Reason", "omitempty,max=255"}}};
  return rules;
}

// An absent list counts 0, the same as an empty one, so callers pass has_value() beside it to keep
// the two apart.
template <class T>
size_t CountOf(const std::optional<std::vector<T>>& list) {
  return list ? list->size() : 0;
}

}  // namespace

Status SettlementValidatorImpl::ValidateCreatePaymentRequest(
    const contract::CreatePaymentRequest& req) const {
  RuleChecker c(PaymentRules());
  // value_or(0) makes a sent 0 look like an absent split field: omitempty skips both, while -1
  // still fails min=1.
  c.Uuid("OrderID", req.order_id)
      .Uuid("PaymentMethodID", req.payment_method_id)
      .Number("Amount", req.amount)
      .Number("SplitNumber", req.split_number.value_or(0))
      .Number("SplitTotal", req.split_total.value_or(0))
      .Text("SplitDescription", req.split_description);
  c.List("PaymentOrderItems", CountOf(req.payment_order_items), req.payment_order_items.has_value(),
         AllocationRules(), [&](size_t i, RuleChecker& e) {
           // Dereferencing is sound because an absent list has count 0, and then this callback
           // does not run.
           const auto& item = (*req.payment_order_items)[i];
           e.Uuid("OrderItemID", item.order_item_id).Number("Amount", item.amount);
         });
  return c.Finish();
}

Status SettlementValidatorImpl::ValidateRefundPaymentRequest(
    const contract::RefundPaymentRequest& req) const {
  RuleChecker c(PaymentRefundRules());
  c.Number("RefundAmount", req.refund_amount).Text("Reason", req.reason);
  return c.Finish();
}

Status SettlementValidatorImpl::ValidateVoidOrderRequest(
    const contract::VoidOrderRequest& req) const {
  RuleChecker c(VoidRules());
  // Type has to be recorded before Items: required_if reads the stored sibling value, and an
  // unrecorded sibling does not match.
  c.Uuid("OrderID", req.order_id).Text("Reason", req.reason).Text("Type", req.type);
  c.List("Items", CountOf(req.items), req.items.has_value(), VoidItemRules(),
         [&](size_t i, RuleChecker& e) {
           const auto& item = (*req.items)[i];
           e.Uuid("OrderItemID", item.order_item_id).Number("Quantity", item.quantity);
         });
  return c.Finish();
}

Status SettlementValidatorImpl::ValidateRefundOrderRequest(
    const contract::RefundOrderRequest& req) const {
  RuleChecker c(OrderRefundRules());
  c.Text("Reason", req.reason).Number("RefundAmount", req.refund_amount);
  c.List("OrderItems", CountOf(req.order_items), req.order_items.has_value(),
         OrderRefundItemRules(), [&](size_t i, RuleChecker& e) {
           const auto& item = (*req.order_items)[i];
           // A RefundQuantity of -1 in the first element is reported under
           // RefundOrderRequest.OrderItems[0].RefundQuantity; 0 counts as not given.
           e.Uuid("OrderItemID", item.order_item_id)
               .Number("RefundQuantity", item.refund_quantity.value_or(0))
               .Number("RefundAmount", item.refund_amount)
               .Text("Reason", item.reason);
         });
  return c.Finish();
}

}  // namespace korvel::validator
