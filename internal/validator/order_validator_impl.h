/*
 * Declares an order validator with one const Validate overload per request type, working on rule
 * sets held by reference. The sets must outlive the validator.
 */
#pragma once

#include "internal/validator/order_validator.h"
#include "internal/validator/rule_checker.h"

namespace korvel::validator {

// The rule sets are parsed when the validator is built, at start.
class OrderValidatorImpl final : public OrderValidator {
 public:
  OrderValidatorImpl();

  Status Validate(const models::ListOrdersRequest& req) const override;
  Status Validate(const models::CreatePaymentRequest& req) const override;
  Status Validate(const models::RefundPaymentRequest& req) const override;
  Status Validate(const models::VoidOrderRequest& req) const override;
  Status Validate(const models::RefundOrderRequest& req) const override;

 private:
  // Five sets match the overloads; allocation_, void_item_ and order_refund_item_ are for list
  // elements. Reference members also make the class non-assignable.
  const RecordRules& list_;
  const RecordRules& payment_;
  const RecordRules& allocation_;
  const RecordRules& payment_refund_;
  const RecordRules& void_;
  const RecordRules& void_item_;
  const RecordRules& order_refund_;
  const RecordRules& order_refund_item_;
};

}  // namespace korvel::validator
