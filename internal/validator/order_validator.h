#pragma once

#include "internal/models/order.h"
#include "internal/util/error.h"

namespace korvel::validator {

// Declared-rule checks of the order requests. Only the list runs them; the create, add-items
// and update routes rely on the service's own checks. A failure's message is the checker's text
// (one line per failing field).
class OrderValidator {
 public:
  virtual ~OrderValidator() = default;
  virtual Status Validate(const models::ListOrdersRequest& req) const = 0;
};

class OrderValidatorImpl final : public OrderValidator {
 public:
  Status Validate(const models::ListOrdersRequest& req) const override;
};

}  // namespace korvel::validator
