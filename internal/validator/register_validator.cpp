/*
 * Checks register create, update and list requests and the till-access request, stopping at the
 * first failure. Create and update share CheckName, each with its own wording for a blank name.
 * Register failures go through Invalid and its single code, while till-access failures call Refuse
 * with a code of their own. The declared rules are separate from these tests and have to be kept
 * in step by hand.
 */
#include "internal/validator/register_validator.h"

#include <string>

#include "internal/constants/enums.h"
#include "internal/constants/http_errors.h"
#include "internal/util/strings.h"
#include "internal/validator/refusal.h"

namespace korvel::validator {

namespace {

constexpr size_t kMaxNameBytes = 100;

std::unexpected<Error> Invalid(std::string message) {
  return Refuse(std::move(message), constants::kCodeRegisterValidationFailed);
}

// The caller passes the text for a blank name, since create reports a required field and update an
// emptied one. A name of exactly 100 bytes passes.
Status CheckName(const std::string& name, const char* blank) {
  if (util::IsBlank(name)) return Invalid(blank);
  if (name.size() > kMaxNameBytes) return Invalid("name must be between 1 and 100 characters");
  return {};
}

}  // namespace

const RecordRules& CreateRegisterRules() {
  using R = contract::CreateRegisterRequest;
  static const RecordRules kRules = RulesFor<R>(
      "CreateRegisterRequest", {{&R::outlet_id, "required"}, {&R::name, "required,max=100"}});
  return kRules;
}

const RecordRules& UpdateRegisterRules() {
  using R = contract::UpdateRegisterRequest;
  static const RecordRules kRules =
      RulesFor<R>("UpdateRegisterRequest", {{&R::name, "omitempty,min=1,max=100"}});
  return kRules;
}

const RecordRules& TillAccessRules() {
  using R = contract::TillAccessRequest;
  // Only presence is declared; which roles may be listed is known to the check alone.
  static const RecordRules kRules =
      RulesFor<R>("TillAccessRequest", {{&R::till_staff_roles, "required"}});
  return kRules;
}

class RegisterValidatorImpl final : public RegisterValidator {
 public:
  Status ValidateCreateRegisterRequest(const contract::CreateRegisterRequest& req) const override {
    if (req.outlet_id.IsNil()) return Invalid("outlet_id is required");
    return CheckName(req.name, "name is required");
  }
  Status ValidateUpdateRegisterRequest(const contract::UpdateRegisterRequest& req) const override {
    if (!req.HasAnyField()) return Invalid("at least one field must be provided for update");
    // An absent name passes, because another field has already satisfied the test above.
    if (req.name) return CheckName(*req.name, "name cannot be empty");
    return {};
  }
  Status ValidateListRegistersRequest(const contract::ListRegistersRequest& req) const override {
    if (req.page < 1) return Invalid("page must be at least 1");
    if (req.limit < 1 || req.limit > 100) return Invalid("limit must be between 1 and 100");
    return {};
  }
  Status ValidateTillAccessRequest(const contract::TillAccessRequest& req) const override {
    // Only an absent list is refused. A given empty one runs through the loop below without a
    // failure and is accepted.
    if (!req.till_staff_roles) {
      return Refuse("till_staff_roles is required", constants::kCodeTillAccessValidationFailed);
    }
    for (const auto& role : *req.till_staff_roles) {
      // The comparison is exact, so letter case matters. Repeated roles pass, and the first
      // unknown one ends the check and is quoted in the reply.
      if (role != constants::kRoleCashier && role != constants::kRoleWaiter) {
        return Refuse(
            "invalid till staff role: " + role + " (only cashier and waiter may be listed)",
            constants::kCodeTillAccessValidationFailed);
      }
    }
    return {};
  }
};

std::unique_ptr<RegisterValidator> NewRegisterValidator() {
  return std::make_unique<RegisterValidatorImpl>();
}

}  // namespace korvel::validator
