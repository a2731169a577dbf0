#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <re2/re2.h>
#include "internal/contract/auth.h"
#include "internal/contract/user.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"
#include "internal/validator/rule_checker.h"

namespace korvel::validator {

// Request checks of the user endpoints. A failure's message is the reason and its `code` the
// error code ("303" missing input, "310" wrong format); the first failed rule wins. Lengths
// count bytes.
class UserValidator {
 public:
  virtual ~UserValidator() = default;
  virtual Status ValidateUserID(const util::Uuid& id) const = 0;
  virtual Status ValidateCreateUserRequest(const contract::CreateUserRequest* req) const = 0;
  virtual Status ValidateUpdateUserRequest(const contract::UpdateUserRequest* req) const = 0;
  virtual Status ValidateChangePasswordRequest(
      const contract::ChangePasswordRequest* req) const = 0;
  virtual Status ValidateListUsersRequest(const contract::ListUsersRequest& req) const = 0;
  virtual Status ValidateUpdateUserOutletRequest(
      const contract::UpdateUserOutletRequest* req) const = 0;
};

// The password rules of the API, also applied where a password is set outside it (the
// platform administrator's command). `field` names the password in the refusal.
// A new account's password (POST /api/v1/users): given, and at least 6 bytes.
Status ValidateAccountPassword(std::string_view field, const std::string& password);
// A password that replaces an account's password (PUT /api/v1/users/:id/password): given,
// and at least 8 bytes.
Status ValidateReplacementPassword(std::string_view field, const std::string& password);

// The bounds of these checks as declared rules, read by the API document only: the checks
// run as written and their texts and codes are the replies'. See RulesFor (rule_checker.h).
const RecordRules& CreateUserRules();
const RecordRules& UpdateUserRules();
const RecordRules& ChangePasswordRules();
// The sign-in body, which the auth handler checks: e-mail and password given.
const RecordRules& LoginRules();

std::unique_ptr<UserValidator> NewUserValidator();

}  // namespace korvel::validator
