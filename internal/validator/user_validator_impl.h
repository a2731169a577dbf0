/*
 * Gives the user checks their concrete class, with the RE2 pattern as a member, so code that needs
 * just the interface does not have to include RE2.
 */
#pragma once

#include <re2/re2.h>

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

 private:
  bool MatchesEmail(const std::string& email) const { return RE2::FullMatch(email, email_); }

  // Compiled once, when the validator is built at start; the whole address must match.
  const RE2 email_{"^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$"};
};

}  // namespace korvel::validator
