#pragma once

#include <memory>

#include "internal/contract/register.h"
#include "internal/util/error.h"
#include "internal/validator/rule_checker.h"

namespace korvel::validator {

// Request checks of the register and till-access routes. A failure's message is the reason
// and its `code` the error code (register_validation_failed, till_access_validation_failed);
// the first failed rule wins. Lengths count bytes.
class RegisterValidator {
 public:
  virtual ~RegisterValidator() = default;
  virtual Status ValidateCreateRegisterRequest(
      const contract::CreateRegisterRequest& req) const = 0;
  virtual Status ValidateUpdateRegisterRequest(
      const contract::UpdateRegisterRequest& req) const = 0;
  virtual Status ValidateListRegistersRequest(const contract::ListRegistersRequest& req) const = 0;
  virtual Status ValidateTillAccessRequest(const contract::TillAccessRequest& req) const = 0;
};

std::unique_ptr<RegisterValidator> NewRegisterValidator();

// The bounds of the checks above as declared rules, read by the API document only: the checks
// run as written and their texts and codes are the replies'. See RulesFor (rule_checker.h).
const RecordRules& CreateRegisterRules();
const RecordRules& UpdateRegisterRules();
const RecordRules& TillAccessRules();

}  // namespace korvel::validator
