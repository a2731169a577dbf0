#pragma once

#include "internal/validator/user_validator.h"

namespace korvel::validator {

class UserValidatorImpl final : public UserValidator {
 public:
  Status ValidateUserID(const util::Uuid& id) const override;
  Status ValidateCreateUserRequest(const contract::CreateUserRequest* req) const override;
  Status ValidateUpdateUserRequest(const contract::UpdateUserRequest* req) const override;
  Status ValidateChangePasswordRequest(const contract::ChangePasswordRequest* req) const override;
  Status ValidateListUsersRequest(const contract::ListUsersRequest& req) const override;
  Status ValidateUpdateUserOutletRequest(
      const contract::UpdateUserOutletRequest* req) const override;
};

}  // namespace korvel::validator
