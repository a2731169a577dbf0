/*
 * Checks order listing, payment, void and refund requests against declared rules. Each rule
 * function builds its set on the first call and returns the same static object afterwards, and the
 * validator keeps references to those sets. A Validate overload opens a RuleChecker on its set,
 * passes the request's values and returns the result of Finish. Lists inside a request go through
 * List, with a second rule set for the elements and a callback that feeds one element at a time.
 */
#include "internal/validator/order_validator.h"

namespace korvel::validator {

namespace {

// An absent list counts as 0, the same as an empty one, so callers pass has_value() next to the
// count to tell the two apart.
template <class T>
size_t CountOf(const std::optional<std::vector<T>>& list) {
  return list ? list->size() : 0;
}

}  // namespace

const RecordRules& ListOrdersRules() {
  using R = models::ListOrdersRequest;
  // A local static is initialised once, even when threads race to the first call, and lives until
  // the program exits. The validator's reference members depend on that lifetime.
  static const RecordRules kRules = RulesFor<R>(
      "ListOrdersRequest",
      {{&R::page, "Page", "required,min=1"}, {&R::limit, "Limit", "required,min=1,max=100"}});
  return kRules;
}

const RecordRules& CreatePaymentRules() {
  using R = models::CreatePaymentRequest;
  // These rules cover the payment itself. The elements behind dive have their own set in
  // PaymentAllocationRules, so a new field of an allocation needs its rule there.
  static const RecordRules kRules =
      RulesFor<R>("CreatePaymentRequest", {{&R::order_id, "required"},
                                           {&R::payment_method_id, "required"},
                                           {&R::amount, "required,min=0,max=99999999.99"},
                                           {&R::split_number, "omitempty,min=1"},
                                           {&R::split_total, "omitempty,min=1"},
                                           {&R::split_description, "omitempty,max=255"},
                                           {&R::payment_order_items, "omitempty,dive"}});
  return kRules;
}

const RecordRules& PaymentAllocationRules() {
  using R = models::CreatePaymentOrderItemRequest;
  static const RecordRules kRules = RulesFor<R>(
      "CreatePaymentOrderItemRequest",
      {{&R::order_item_id, "required"}, {&R::amount, "required,min=0,max=99999999.99"}});
  return kRules;
}

const RecordRules& RefundPaymentRules() {
  using R = models::RefundPaymentRequest;
  static const RecordRules kRules = RulesFor<R>(
      "RefundPaymentRequest",
      {{&R::refund_amount, "required,min=0,max=99999999.99"}, {&R::reason, "omitempty,max=255"}});
  return kRules;
}

const RecordRules& VoidOrderRules() {
  using R = models::VoidOrderRequest;
  // The items rule refers to the type field by the name Type and to its value ITEM. If that value
  // changes, the oneof list and the required_if condition must change together.
  static const RecordRules kRules =
      RulesFor<R>("VoidOrderRequest", {{&R::order_id, "required"},
                                       {&R::reason, "required"},
                                       {&R::type, "required,oneof=ALL ITEM"},
                                       {&R::items, "required_if=Type ITEM,dive"}});
  return kRules;
}

const RecordRules& VoidItemRules() {
  using R = models::VoidItemRequest;
  static const RecordRules kRules =
      RulesFor<R>("VoidItemRequest",
                  {{&R::order_item_id, "required"}, {&R::quantity, "required,min=1,max=1000000"}});
  return kRules;
}

const RecordRules& RefundOrderRules() {
  using R = models::RefundOrderRequest;
  static const RecordRules kRules =
      RulesFor<R>("RefundOrderRequest", {{&R::reason, "omitempty,max=255"},
                                         {&R::refund_amount, "omitempty,min=0,max=99999999.99"},
                                         {&R::order_items, "omitempty,dive"}});
  return kRules;
}

const RecordRules& RefundOrderItemRules() {
  using R = models::RefundOrderItemRequest;
  static const RecordRules kRules =
      RulesFor<R>("RefundOrderItemRequest", {{&R::order_item_id, "required"},
                                             {&R::refund_quantity, "omitempty,min=1,max=1000000"},
                                             {&R::refund_amount, "omitempty,min=0,max=99999999.99"},
                                             {&R::reason, "omitempty,max=255"}});
  return kRules;
}

// The rule sets are parsed when the validator is built, at start.
class OrderValidatorImpl final : public OrderValidator {
 public:
  OrderValidatorImpl()
      : list_(ListOrdersRules()),
        payment_(CreatePaymentRules()),
        allocation_(PaymentAllocationRules()),
        payment_refund_(RefundPaymentRules()),
        void_(VoidOrderRules()),
        void_item_(VoidItemRules()),
        order_refund_(RefundOrderRules()),
        order_refund_item_(RefundOrderItemRules()) {}

  Status Validate(const models::ListOrdersRequest& req) const override {
    RuleChecker c(list_);
    c.Number(&models::ListOrdersRequest::page, req.page)
        .Number(&models::ListOrdersRequest::limit, req.limit);
    return c.Finish();
  }

  Status Validate(const models::CreatePaymentRequest& req) const override {
    RuleChecker c(payment_);
    using R = models::CreatePaymentRequest;
    using Item = models::CreatePaymentOrderItemRequest;
    // An absent split number or total is passed as 0, so the checker cannot tell it from a 0 that
    // was sent. The omitempty in both rules lets that 0 past min=1; a value such as -1 still meets
    // the bound.
    c.Uuid(&R::order_id, req.order_id)
        .Uuid(&R::payment_method_id, req.payment_method_id)
        .Money(&R::amount, req.amount)
        .Number(&R::split_number, req.split_number.value_or(0))
        .Number(&R::split_total, req.split_total.value_or(0))
        .Text(&R::split_description, req.split_description);
    // The callback reads the optional list without testing it, so it depends on being called with
    // indexes below the count. Two allocations give i = 0 and 1; an absent list has count 0 and no
    // valid index.
    c.List(&R::payment_order_items, CountOf(req.payment_order_items),
           req.payment_order_items.has_value(), allocation_, [&](size_t i, RuleChecker& e) {
             const auto& item = (*req.payment_order_items)[i];
             e.Uuid(&Item::order_item_id, item.order_item_id).Money(&Item::amount, item.amount);
           });
    return c.Finish();
  }

  Status Validate(const models::RefundPaymentRequest& req) const override {
    RuleChecker c(payment_refund_);
    using R = models::RefundPaymentRequest;
    c.Money(&R::refund_amount, req.refund_amount).Text(&R::reason, req.reason);
    return c.Finish();
  }

  Status Validate(const models::VoidOrderRequest& req) const override {
    RuleChecker c(void_);
    using R = models::VoidOrderRequest;
    using Item = models::VoidItemRequest;
    c.Uuid(&R::order_id, req.order_id).Text(&R::reason, req.reason).Text(&R::type, req.type);
    // The items are handed over whatever the type is; the link to ITEM lives in the required_if
    // rule, not in this code.
    c.List(
        &R::items, CountOf(req.items), req.items.has_value(), void_item_,
        [&](size_t i, RuleChecker& e) {
          const auto& item = (*req.items)[i];
          e.Uuid(&Item::order_item_id, item.order_item_id).Number(&Item::quantity, item.quantity);
        });
    return c.Finish();
  }

  Status Validate(const models::RefundOrderRequest& req) const override {
    RuleChecker c(order_refund_);
    using R = models::RefundOrderRequest;
    using Item = models::RefundOrderItemRequest;
    // The top-level fields and the items feed the same checker before Finish, so a bad refund
    // amount does not hide a bad item.
    c.Text(&R::reason, req.reason).Money(&R::refund_amount, req.refund_amount);
    c.List(&R::order_items, CountOf(req.order_items), req.order_items.has_value(),
           order_refund_item_, [&](size_t i, RuleChecker& e) {
             const auto& item = (*req.order_items)[i];
             // An absent refund_quantity becomes 0 and relies on omitempty, as the split fields of
             // a payment do. The amount and reason are passed on unconverted.
             e.Uuid(&Item::order_item_id, item.order_item_id)
                 .Number(&Item::refund_quantity, item.refund_quantity.value_or(0))
                 .Money(&Item::refund_amount, item.refund_amount)
                 .Text(&Item::reason, item.reason);
           });
    return c.Finish();
  }

 private:
  // References to the static sets above: the validator owns none of them and copies no rules.
  const RecordRules& list_;
  const RecordRules& payment_;
  const RecordRules& allocation_;
  const RecordRules& payment_refund_;
  const RecordRules& void_;
  const RecordRules& void_item_;
  const RecordRules& order_refund_;
  const RecordRules& order_refund_item_;
};

std::unique_ptr<OrderValidator> NewOrderValidator() {
  return std::make_unique<OrderValidatorImpl>();
}

}  // namespace korvel::validator
