#include "internal/validator/order_validator_impl.h"

namespace korvel::validator {

namespace {

template <class T>
size_t CountOf(const std::optional<std::vector<T>>& list) {
  return list ? list->size() : 0;
}

}  // namespace

OrderValidatorImpl::OrderValidatorImpl()
    : list_{"ListOrdersRequest", {{"Page", "required,min=1"}, {"Limit", "required,min=1,max=100"}}},
      payment_{"CreatePaymentRequest",
               {{"OrderID", "required"},
                {"PaymentMethodID", "required"},
                {"Amount", "required,min=0,max=99999999.99"},
                {"SplitNumber", "omitempty,min=1"},
                {"SplitTotal", "omitempty,min=1"},
                {"SplitDescription", "omitempty,max=255"},
                {"PaymentOrderItems", "omitempty,dive"}},
               FieldNamesOf<models::CreatePaymentRequest>()},
      allocation_{"CreatePaymentOrderItemRequest",
                  {{"OrderItemID", "required"}, {"Amount", "required,min=0,max=99999999.99"}},
                  FieldNamesOf<models::CreatePaymentOrderItemRequest>()},
      payment_refund_{
          "RefundPaymentRequest",
          {{"RefundAmount", "required,min=0,max=99999999.99"}, {"Reason", "omitempty,max=255"}},
          FieldNamesOf<models::RefundPaymentRequest>()},
      void_{"VoidOrderRequest",
            {{"OrderID", "required"},
             {"Reason", "required"},
             {"Type", "required,oneof=ALL ITEM"},
             {"Items", "required_if=Type ITEM,dive"}},
            FieldNamesOf<models::VoidOrderRequest>()},
      void_item_{"VoidItemRequest",
                 {{"OrderItemID", "required"}, {"Quantity", "required,min=1,max=1000000"}},
                 FieldNamesOf<models::VoidItemRequest>()},
      order_refund_{"RefundOrderRequest",
                    {{"Reason", "omitempty,max=255"},
                     {"RefundAmount", "omitempty,min=0,max=99999999.99"},
                     {"OrderItems", "omitempty,dive"}},
                    FieldNamesOf<models::RefundOrderRequest>()},
      order_refund_item_{"RefundOrderItemRequest",
                         {{"OrderItemID", "required"},
                          {"RefundQuantity", "omitempty,min=1,max=1000000"},
                          {"RefundAmount", "omitempty,min=0,max=99999999.99"},
                          {"Reason", "omitempty,max=255"}},
                         FieldNamesOf<models::RefundOrderItemRequest>()} {}

Status OrderValidatorImpl::Validate(const models::ListOrdersRequest& req) const {
  RuleChecker c(list_);
  c.Number("Page", req.page).Number("Limit", req.limit);
  return c.Finish();
}

Status OrderValidatorImpl::Validate(const models::CreatePaymentRequest& req) const {
  RuleChecker c(payment_);
  c.Uuid("OrderID", req.order_id)
      .Uuid("PaymentMethodID", req.payment_method_id)
      .Money("Amount", req.amount)
      .Number("SplitNumber", req.split_number.value_or(0))
      .Number("SplitTotal", req.split_total.value_or(0))
      .Text("SplitDescription", req.split_description);
  c.List("PaymentOrderItems", CountOf(req.payment_order_items), req.payment_order_items.has_value(),
         allocation_, [&](size_t i, RuleChecker& e) {
           const auto& item = (*req.payment_order_items)[i];
           e.Uuid("OrderItemID", item.order_item_id).Money("Amount", item.amount);
         });
  return c.Finish();
}

Status OrderValidatorImpl::Validate(const models::RefundPaymentRequest& req) const {
  RuleChecker c(payment_refund_);
  c.Money("RefundAmount", req.refund_amount).Text("Reason", req.reason);
  return c.Finish();
}

Status OrderValidatorImpl::Validate(const models::VoidOrderRequest& req) const {
  RuleChecker c(void_);
  c.Uuid("OrderID", req.order_id).Text("Reason", req.reason).Text("Type", req.type);
  c.List("Items", CountOf(req.items), req.items.has_value(), void_item_,
         [&](size_t i, RuleChecker& e) {
           const auto& item = (*req.items)[i];
           e.Uuid("OrderItemID", item.order_item_id).Number("Quantity", item.quantity);
         });
  return c.Finish();
}

Status OrderValidatorImpl::Validate(const models::RefundOrderRequest& req) const {
  RuleChecker c(order_refund_);
  c.Text("Reason", req.reason).Money("RefundAmount", req.refund_amount);
  c.List("OrderItems", CountOf(req.order_items), req.order_items.has_value(), order_refund_item_,
         [&](size_t i, RuleChecker& e) {
           const auto& item = (*req.order_items)[i];
           e.Uuid("OrderItemID", item.order_item_id)
               .Number("RefundQuantity", item.refund_quantity.value_or(0))
               .Money("RefundAmount", item.refund_amount)
               .Text("Reason", item.reason);
         });
  return c.Finish();
}

}  // namespace korvel::validator
