/*
 * Checks the bodies and queries of the user endpoints and answers with the first rule that fails,
 * so the order of the tests decides which message and code the client sees. Presence is tested
 * before format, and a null body before its fields are read. The two password functions share one
 * helper and differ in their minimum length; they stand outside the class so that other code can
 * apply the same rules. The rule tables describe the bodies separately and are not consulted by
 * the checks.
 */
#include "internal/validator/user_validator.h"

#include "internal/validator/refusal.h"
#include "internal/validator/user_validator.h"

#include "internal/constants/enums.h"
#include "internal/constants/http_errors.h"
#include "internal/util/strings.h"

namespace korvel::validator {

namespace {

constexpr size_t kMinCreatePasswordBytes = 6;
constexpr size_t kMinNewPasswordBytes = 8;
constexpr int64_t kMaxListLimit = 100;

Status ValidatePassword(std::string_view field, const std::string& password, size_t min_bytes) {
  // Copied into a string so that the message can be put together with +.
  const std::string name(field);
  // Blank comes before length, so an empty password is reported as missing input and not as a
  // wrong format.
  if (util::IsBlank(password)) return Refuse(name + " is required", constants::kCodeMissingInput);
  // Counts bytes: with a minimum of 6, five ASCII letters are refused, while three two-byte UTF-8
  // letters pass.
  if (password.size() < min_bytes) {
    return Refuse(name + " must be at least " + std::to_string(min_bytes) + " characters",
                  constants::kCodeBadFormat);
  }
  return {};
}

}  // namespace

Status ValidateAccountPassword(std::string_view field, const std::string& password) {
  return ValidatePassword(field, password, kMinCreatePasswordBytes);
}

Status ValidateReplacementPassword(std::string_view field, const std::string& password) {
  return ValidatePassword(field, password, kMinNewPasswordBytes);
}

const RecordRules& CreateUserRules() {
  using R = contract::CreateUserRequest;
  // The minimum password length and the set of roles are not part of this table;
  // ValidateCreateUserRequest enforces them in code.
  static const RecordRules kRules =
      RulesFor<R>("CreateUserRequest", {{&R::organization_id, "required"},
                                        {&R::email, "required,email"},
                                        {&R::password, "required"},
                                        {&R::role, "required"}});
  return kRules;
}

const RecordRules& UpdateUserRules() {
  using R = contract::UpdateUserRequest;
  static const RecordRules kRules =
      RulesFor<R>("UpdateUserRequest", {{&R::email, "omitempty,email"}});
  return kRules;
}

const RecordRules& ChangePasswordRules() {
  using R = contract::ChangePasswordRequest;
  static const RecordRules kRules =
      RulesFor<R>("ChangePasswordRequest",
                  {{&R::current_password, "required"}, {&R::new_password, "required"}});
  return kRules;
}

const RecordRules& LoginRules() {
  using R = contract::LoginRequest;
  static const RecordRules kRules =
      RulesFor<R>("LoginRequest", {{&R::email, "required"}, {&R::password, "required"}});
  return kRules;
}

// Its one member is a constant pattern, so the const methods change nothing and one instance can
// serve several threads at once.
class UserValidatorImpl final : public UserValidator {
 public:
  Status ValidateUserID(const util::Uuid& id) const override {
    if (id.IsNil()) return Refuse("user_id is required", constants::kCodeMissingInput);
    return {};
  }

  Status ValidateCreateUserRequest(const contract::CreateUserRequest* req) const override {
    using constants::kCodeBadFormat;
    using constants::kCodeMissingInput;
    if (req == nullptr) return Refuse("request body is required", kCodeMissingInput);
    if (req->organization_id.IsNil()) {
      return Refuse("organization_id is required", kCodeMissingInput);
    }
    if (util::IsBlank(req->email)) return Refuse("email is required", kCodeMissingInput);
    if (!MatchesEmail(req->email)) return Refuse("email format is invalid", kCodeBadFormat);
    // The refusal is handed on unchanged, with the field name and the code chosen by the password
    // helper.
    if (auto password = ValidateAccountPassword("password", req->password); !password) {
      return password;
    }
    if (util::IsBlank(req->role)) return Refuse("role is required", kCodeMissingInput);
    if (!constants::IsAssignableRole(req->role)) return Refuse("invalid user role", kCodeBadFormat);
    return {};
  }

  Status ValidateUpdateUserRequest(const contract::UpdateUserRequest* req) const override {
    using constants::kCodeBadFormat;
    using constants::kCodeMissingInput;
    if (req == nullptr) return Refuse("request body is required", kCodeMissingInput);
    // A body without a field to change is refused here, because the checks below skip absent
    // fields and would let it pass.
    if (!req->HasAnyField()) {
      return Refuse("at least one field must be provided for update", kCodeMissingInput);
    }
    if (req->email) {
      // An absent e-mail means no change, but one that is given and blank is an error. It gets the
      // wrong format code, where the create request reports missing input.
      if (util::IsBlank(*req->email)) return Refuse("email cannot be empty", kCodeBadFormat);
      if (!MatchesEmail(*req->email)) return Refuse("email format is invalid", kCodeBadFormat);
    }
    if (req->role) {
      if (util::IsBlank(*req->role)) return Refuse("role cannot be empty", kCodeBadFormat);
      if (!constants::IsAssignableRole(*req->role)) {
        return Refuse("invalid user role", kCodeBadFormat);
      }
    }
    return {};
  }

  Status ValidateChangePasswordRequest(const contract::ChangePasswordRequest* req) const override {
    using constants::kCodeBadFormat;
    using constants::kCodeMissingInput;
    if (req == nullptr) return Refuse("request body is required", kCodeMissingInput);
    // The current password is only tested for presence here; nothing in this method compares it
    // with the account's stored one.
    if (util::IsBlank(req->current_password)) {
      return Refuse("current_password is required", kCodeMissingInput);
    }
    if (auto password = ValidateReplacementPassword("new_password", req->new_password); !password) {
      return password;
    }
    // An exact comparison, so a change of case alone counts as a new password. It runs after the
    // length rule: a new password that is both too short and unchanged is refused for its length.
    if (req->new_password == req->current_password) {
      return Refuse("new password must be different from current password", kCodeBadFormat);
    }
    return {};
  }

  Status ValidateListUsersRequest(const contract::ListUsersRequest& req) const override {
    using constants::kCodeBadFormat;
    if (req.page <= 0) return Refuse("page must be greater than 0", kCodeBadFormat);
    // Zero is refused and not replaced by a default, so the caller has to fill in page and limit
    // beforehand. Limits from 1 to 100 pass.
    if (req.limit <= 0) return Refuse("limit must be greater than 0", kCodeBadFormat);
    if (req.limit > kMaxListLimit) return Refuse("limit cannot exceed 100", kCodeBadFormat);
    if (req.role && !constants::IsAssignableRole(*req.role)) {
      return Refuse("invalid user role filter", kCodeBadFormat);
    }
    return {};
  }

  Status ValidateUpdateUserOutletRequest(
      const contract::UpdateUserOutletRequest* req) const override {
    if (req == nullptr) return Refuse("request body is required", constants::kCodeMissingInput);
    if (req->outlet_id.IsNil())
      return Refuse("outlet_id is required", constants::kCodeMissingInput);
    return {};
  }

 private:
  bool MatchesEmail(const std::string& email) const { return RE2::FullMatch(email, email_); }

  // Compiled once, when the validator is built at start; the whole address must match.
  const RE2 email_{"^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$"};
};

std::unique_ptr<UserValidator> NewUserValidator() { return std::make_unique<UserValidatorImpl>(); }

}  // namespace korvel::validator
