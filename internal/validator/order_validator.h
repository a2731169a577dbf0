#pragma once

#include <memory>

#include "internal/models/order.h"
#include "internal/util/error.h"
#include "internal/validator/rule_checker.h"

namespace korvel::validator {

// Declared-rule checks of the order requests: the list query and the bodies of payments,
// payment refunds, voids and order refunds. The create, add-items and update routes rely on the
// service's own checks. A failure's message is the checker's text, one line per failing field,
// every failing field at once.
// The declared rules of the order requests (the API document reads them too).
const RecordRules& ListOrdersRules();
const RecordRules& CreatePaymentRules();
const RecordRules& PaymentAllocationRules();
const RecordRules& RefundPaymentRules();
const RecordRules& VoidOrderRules();
const RecordRules& VoidItemRules();
const RecordRules& RefundOrderRules();
const RecordRules& RefundOrderItemRules();

class OrderValidator {
 public:
  virtual ~OrderValidator() = default;
  virtual Status Validate(const models::ListOrdersRequest& req) const = 0;
  virtual Status Validate(const models::CreatePaymentRequest& req) const = 0;
  virtual Status Validate(const models::RefundPaymentRequest& req) const = 0;
  virtual Status Validate(const models::VoidOrderRequest& req) const = 0;
  virtual Status Validate(const models::RefundOrderRequest& req) const = 0;
};

std::unique_ptr<OrderValidator> NewOrderValidator();

}  // namespace korvel::validator
