/*
 * Checks organization requests by hand-written tests that run in a fixed order and return at the
 * first failure. A refusal carries a message and a code that separates missing input from a wrong
 * format; an empty Status means the request passed. The rule functions describe the same records
 * in declared form, but the validator class does not consult them. Its state is two compiled
 * patterns, set at construction and read by the const methods.
 */
#include "internal/validator/organization_validator.h"

#include "internal/validator/organization_validator.h"
#include "internal/validator/refusal.h"

#include <string>

#include "internal/constants/enums.h"
#include "internal/constants/http_errors.h"
#include "internal/util/strings.h"

namespace korvel::validator {

namespace {

using constants::kCodeBadFormat;
using constants::kCodeMissingInput;

// Compared with std::string::size(), so a name of 128 two-byte characters measures 256 and is
// refused.
constexpr size_t kMaxNameBytes = 255;
constexpr size_t kMinPasswordBytes = 6;
constexpr size_t kCurrencyBytes = 3;

}  // namespace

// A bound changed here does not reach the checks, which compare against the constants above and
// the two patterns.
const RecordRules& CreateOrganizationRules() {
  using R = contract::CreateOrganizationRequest;
  static const RecordRules kRules =
      RulesFor<R>("CreateOrganizationRequest", {{&R::organization_name, "required,max=255"},
                                                {&R::plan_type, "required"},
                                                {&R::admin_name, "required,max=255"},
                                                {&R::admin_email, "required,email"},
                                                {&R::admin_password, "required"},
                                                {&R::outlet_name, "required,max=255"},
                                                {&R::outlet_currency, "required,max=3"}});
  return kRules;
}

const RecordRules& UpdateOrganizationRules() {
  using R = contract::UpdateOrganizationRequest;
  static const RecordRules kRules =
      RulesFor<R>("UpdateOrganizationRequest",
                  {{&R::name, "omitempty,min=1,max=255"}, {&R::email, "omitempty,email"}});
  return kRules;
}

class OrganizationValidatorImpl final : public OrganizationValidator {
 public:
  // The order of the tests decides which reply a client gets when several fields are wrong, so
  // moving a block changes visible behaviour. For required fields the blank test comes before the
  // format test, which gives an empty value the missing-input code rather than the format code.
  Status ValidateCreateOrganizationRequest(
      const contract::CreateOrganizationRequest* req) const override {
    if (req == nullptr) return Refuse("request body is required", kCodeMissingInput);

    if (util::IsBlank(req->organization_name)) {
      return Refuse("organization_name is required", kCodeMissingInput);
    }
    if (req->organization_name.size() > kMaxNameBytes) {
      return Refuse("organization_name must be between 1 and 255 characters", kCodeBadFormat);
    }
    // Optional contact fields: an absent or blank value skips the pattern, so sending "" is
    // accepted. The presence test must stay first, because the later operands dereference the
    // optional.
    if (req->organization_email && !util::IsBlank(*req->organization_email) &&
        !MatchesEmail(*req->organization_email)) {
      return Refuse("organization_email format is invalid", kCodeBadFormat);
    }
    if (req->organization_phone_number && !util::IsBlank(*req->organization_phone_number) &&
        !MatchesPhone(*req->organization_phone_number)) {
      return Refuse("organization_phone_number format is invalid", kCodeBadFormat);
    }
    if (util::IsBlank(req->plan_type)) return Refuse("plan_type is required", kCodeMissingInput);
    if (!constants::IsValidPlanType(req->plan_type)) {
      return Refuse("invalid plan_type", kCodeBadFormat);
    }
    if (util::IsBlank(req->admin_name)) return Refuse("admin_name is required", kCodeMissingInput);
    if (req->admin_name.size() > kMaxNameBytes) {
      return Refuse("admin_name must be between 1 and 255 characters", kCodeBadFormat);
    }
    if (util::IsBlank(req->admin_email))
      return Refuse("admin_email is required", kCodeMissingInput);
    if (!MatchesEmail(req->admin_email)) {
      return Refuse("admin_email format is invalid", kCodeBadFormat);
    }
    // Blank is tested before length because six spaces would satisfy the length test; they are
    // refused here as missing.
    if (util::IsBlank(req->admin_password)) {
      return Refuse("admin_password is required", kCodeMissingInput);
    }
    if (req->admin_password.size() < kMinPasswordBytes) {
      return Refuse("admin_password must be at least 6 characters", kCodeBadFormat);
    }
    if (util::IsBlank(req->outlet_name))
      return Refuse("outlet_name is required", kCodeMissingInput);
    if (req->outlet_name.size() > kMaxNameBytes) {
      return Refuse("outlet_name must be between 1 and 255 characters", kCodeBadFormat);
    }
    if (util::IsBlank(req->outlet_currency)) {
      return Refuse("outlet_currency is required", kCodeMissingInput);
    }
    // The size is taken without trimming, so "USD" passes while "USD" followed by a space has 4
    // bytes and is refused.
    if (req->outlet_currency.size() != kCurrencyBytes) {
      return Refuse("outlet_currency must be exactly 3 characters", kCodeBadFormat);
    }
    return {};
  }

  // Absent fields are left alone, but at least one must be present. A name, email or plan type
  // that is present and blank gets the format code, since the field was sent; the missing-input
  // code is kept for a null body or a request with no fields.
  Status ValidateUpdateOrganizationRequest(
      const contract::UpdateOrganizationRequest* req) const override {
    if (req == nullptr) return Refuse("request body is required", kCodeMissingInput);
    if (!req->HasAnyField()) {
      return Refuse("at least one field must be provided for update", kCodeMissingInput);
    }
    if (req->name) {
      if (util::IsBlank(*req->name)) return Refuse("name cannot be empty", kCodeBadFormat);
      if (req->name->size() > kMaxNameBytes) {
        return Refuse("name must be between 1 and 255 characters", kCodeBadFormat);
      }
    }
    if (req->email) {
      if (util::IsBlank(*req->email)) return Refuse("email cannot be empty", kCodeBadFormat);
      if (!MatchesEmail(*req->email)) return Refuse("email format is invalid", kCodeBadFormat);
    }
    // Unlike the name and email above, a blank phone number is accepted here and skips the
    // pattern.
    if (req->phone_number && !util::IsBlank(*req->phone_number) &&
        !MatchesPhone(*req->phone_number)) {
      return Refuse("phone_number format is invalid", kCodeBadFormat);
    }
    if (req->plan_type) {
      if (util::IsBlank(*req->plan_type))
        return Refuse("plan_type cannot be empty", kCodeBadFormat);
      if (!constants::IsValidPlanType(*req->plan_type)) {
        return Refuse("invalid plan_type", kCodeBadFormat);
      }
    }
    return {};
  }

  // Takes a reference, so there is no null case. Both ends of the limit are allowed: 1 and 100
  // pass, 0 and 101 are refused.
  Status ValidateListOrganizationsRequest(
      const contract::ListOrganizationsRequest& req) const override {
    if (req.page < 1) return Refuse("page must be at least 1", kCodeBadFormat);
    if (req.limit < 1 || req.limit > 100) {
      return Refuse("limit must be between 1 and 100", kCodeBadFormat);
    }
    // There is no blank exception for the filter: if plan_type is present, even an empty string
    // goes to IsValidPlanType.
    if (req.plan_type && !constants::IsValidPlanType(*req.plan_type)) {
      return Refuse("invalid plan_type", kCodeBadFormat);
    }
    return {};
  }

 private:
  bool MatchesEmail(const std::string& email) const { return RE2::FullMatch(email, email_); }
  bool MatchesPhone(const std::string& phone) const { return RE2::FullMatch(phone, phone_); }

  // Compiled once, when the validator is built at start; the whole text must match.
  const RE2 email_{"^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$"};
  // An optional plus, a non-zero digit, then 1 to 14 digits.
  const RE2 phone_{"^\\+?[1-9][0-9]{1,14}$"};
};

std::unique_ptr<OrganizationValidator> NewOrganizationValidator() {
  return std::make_unique<OrganizationValidatorImpl>();
}

}  // namespace korvel::validator
