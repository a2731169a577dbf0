/*
 * Declares the session request checks as four const overrides with no data members, so an object
 * of this class carries nothing over from one request to the next.
 */
#pragma once

#include "internal/validator/register_session_validator.h"

namespace korvel::validator {

class RegisterSessionValidatorImpl final : public RegisterSessionValidator {
 public:
  Status ValidateOpenRequest(const contract::OpenRegisterSessionRequest& req) const override;
  Status ValidateCashMovementRequest(const contract::CreateCashMovementRequest& req) const override;
  Status ValidateCloseRequest(const contract::CloseRegisterSessionRequest& req) const override;
  Status ValidateListRequest(const contract::ListRegisterSessionsRequest& req) const override;
};

}  // namespace korvel::validator
