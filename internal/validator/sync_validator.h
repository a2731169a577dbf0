#pragma once

#include <memory>
#include <vector>

#include "internal/contract/sync.h"
#include "internal/util/error.h"
#include "internal/validator/rule_checker.h"

namespace korvel::validator {

// Request checks of POST /sync/orders. The request as a whole: 1 to 100 sales, else
// sync_validation_failed. Each sale on its own: a failure's message is the reason and its code
// sync_invalid_order, the first failed rule of the sale wins; lengths count bytes and amounts
// whole cents, as their columns store them.
class SyncValidator {
 public:
  virtual ~SyncValidator() = default;
  virtual Status ValidateBatch(const std::vector<contract::SyncOrderEntry>& entries) const = 0;
  virtual Status ValidateOrder(const contract::SyncOrderRequest& sale) const = 0;
};

std::unique_ptr<SyncValidator> NewSyncValidator();

// The most sales one request may hand in.
inline constexpr size_t kMaxSyncOrders = 100;

// The bounds of the checks above as declared rules, read by the API document only.
const RecordRules& SyncOrdersRules();
const RecordRules& SyncOrderRules();
const RecordRules& SyncOrderItemRules();
const RecordRules& SyncPaymentRules();

}  // namespace korvel::validator
