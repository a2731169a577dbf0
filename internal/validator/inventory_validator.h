#pragma once

#include <memory>

#include "internal/contract/inventory.h"
#include "internal/contract/inventory_movement.h"
#include "internal/util/error.h"
#include "internal/validator/rule_checker.h"

namespace korvel::validator {

// Request checks of the stock endpoints. A failure's message is the reason and its `code` the
// error code; the first failed rule wins. Lengths count bytes.
class InventoryValidator {
 public:
  virtual ~InventoryValidator() = default;
  virtual Status ValidateCreateInventoryRequest(
      const contract::CreateInventoryRequest* req) const = 0;
  virtual Status ValidateUpdateInventoryRequest(
      const contract::UpdateInventoryRequest* req) const = 0;
  virtual Status ValidateAdjustInventoryRequest(
      const contract::AdjustInventoryRequest* req) const = 0;
  virtual Status ValidateListInventoryRequest(const contract::ListInventoryRequest* req) const = 0;
  // Ledger list: page from 1, limit 1 to 100, known movement and reference types (code "305").
  virtual Status ValidateListInventoryMovementsRequest(
      const contract::ListInventoryMovementsRequest* req) const = 0;
};

// The bounds of the checks below as declared rules, read by the API document only: the checks
// run as written and their texts and codes are the replies'. See RulesFor (rule_checker.h).
const RecordRules& CreateInventoryRules();
const RecordRules& UpdateInventoryRules();
const RecordRules& AdjustInventoryRules();

std::unique_ptr<InventoryValidator> NewInventoryValidator();

}  // namespace korvel::validator
