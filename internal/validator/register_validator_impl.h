/*
 * Declares the register and till-access checks as const overrides without data members, so the
 * result of a call depends on its request and not on earlier calls.
 */
#pragma once

#include "internal/validator/register_validator.h"

namespace korvel::validator {

class RegisterValidatorImpl final : public RegisterValidator {
 public:
  Status ValidateCreateRegisterRequest(const contract::CreateRegisterRequest& req) const override;
  Status ValidateUpdateRegisterRequest(const contract::UpdateRegisterRequest& req) const override;
  Status ValidateListRegistersRequest(const contract::ListRegistersRequest& req) const override;
  Status ValidateTillAccessRequest(const contract::TillAccessRequest& req) const override;
};

}  // namespace korvel::validator
