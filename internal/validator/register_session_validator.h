#pragma once

#include <memory>

#include "internal/contract/register_session.h"
#include "internal/util/error.h"
#include "internal/validator/rule_checker.h"

namespace korvel::validator {

// Request checks of the register session routes. A failure's message is the reason and its
// `code` register_validation_failed; the first failed rule wins. Amounts are checked in whole
// cents, as their columns store them; lengths count bytes.
class RegisterSessionValidator {
 public:
  virtual ~RegisterSessionValidator() = default;
  virtual Status ValidateOpenRequest(const contract::OpenRegisterSessionRequest& req) const = 0;
  virtual Status ValidateCashMovementRequest(
      const contract::CreateCashMovementRequest& req) const = 0;
  virtual Status ValidateCloseRequest(const contract::CloseRegisterSessionRequest& req) const = 0;
  virtual Status ValidateListRequest(const contract::ListRegisterSessionsRequest& req) const = 0;
};

std::unique_ptr<RegisterSessionValidator> NewRegisterSessionValidator();

// The bounds of the checks above as declared rules, read by the API document only.
const RecordRules& OpenRegisterSessionRules();
const RecordRules& CashMovementRules();
const RecordRules& CloseRegisterSessionRules();

}  // namespace korvel::validator
