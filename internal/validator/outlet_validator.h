#pragma once

#include <memory>

#include "internal/contract/outlet.h"
#include "internal/util/error.h"
#include "internal/validator/rule_checker.h"

namespace korvel::validator {

// Request checks of the outlet endpoints. A failure's message is the reason and its `code` is
// "310"; the first failed rule wins. Lengths count bytes.
// The declared rules of the outlet record onboarding creates.
const RecordRules& CreateOutletRules();

class OutletValidator {
 public:
  virtual ~OutletValidator() = default;
  virtual Status ValidateListOutletsRequest(const contract::ListOutletsRequest& req) const = 0;
  virtual Status ValidateUpdateOutletRequest(const contract::UpdateOutletRequest& req) const = 0;
  // The record's declared rules first (all failing fields at once, characters counted), then
  // the range and value checks.
  virtual Status ValidateCreateOutletRequest(const contract::CreateOutletRequest& req) const = 0;
};

std::unique_ptr<OutletValidator> NewOutletValidator();

}  // namespace korvel::validator
