/*
 * Checks outlet requests in two styles. Listing and updating use direct tests that stop at the
 * first failure, while creation first runs the declared rules through a RuleChecker and then
 * repeats some limits as direct tests. Failures from both styles leave through Refuse with the
 * same format code, so callers see one kind of error.
 */
#include "internal/validator/outlet_validator.h"

#include "internal/validator/outlet_validator.h"
#include "internal/validator/refusal.h"

#include <string>

#include "internal/constants/enums.h"
#include "internal/constants/http_errors.h"
#include "internal/validator/rule_checker.h"

namespace korvel::validator {

namespace {

// Both ends are included, so 0 and 1 pass and 1.01 fails. NaN fails too, because its comparisons
// are false.
bool TaxRateInRange(double rate) { return rate >= 0 && rate <= 1; }

}  // namespace

const RecordRules& CreateOutletRules() {
  using R = contract::CreateOutletRequest;
  static const RecordRules kRules = RulesFor<R>(
      "CreateOutletRequest",
      {{&R::organization_id, "OrganizationID", "required"},
       {&R::name, "Name", "required,min=1,max=255"},
       {&R::address, "Address", "required,min=1,max=500"},
       {&R::phone_number, "PhoneNumber", "omitempty,e164"},
       {&R::business_type, "BusinessType", "required,oneof=restaurant cafe bar fastfood retail"},
       {&R::currency, "Currency", "required,len=3"},
       {&R::tax_rate, "TaxRate", "min=0,max=1"}});
  return kRules;
}

class OutletValidatorImpl final : public OutletValidator {
 public:
  // Parses every rule set of the domain, so that a malformed rule stops the start rather than
  // the first request.
  OutletValidatorImpl() : create_rules_(CreateOutletRules()) {}

  Status ValidateListOutletsRequest(const contract::ListOutletsRequest& req) const override {
    if (req.page <= 0) return Refuse("page must be greater than 0", constants::kCodeBadFormat);
    if (req.limit <= 0) return Refuse("limit must be greater than 0", constants::kCodeBadFormat);
    // The limit is tested from both sides with separate messages: 0 is refused above, 101 here,
    // and 100 passes.
    if (req.limit > 100) return Refuse("limit cannot exceed 100", constants::kCodeBadFormat);
    if (req.business_type && !constants::IsValidBusinessType(*req.business_type)) {
      return Refuse("invalid business type", constants::kCodeBadFormat);
    }
    return {};
  }

  // Absent fields are skipped, so a request with none of these four set passes. A field that is
  // present must be valid, and an empty name or address is refused.
  Status ValidateUpdateOutletRequest(const contract::UpdateOutletRequest& req) const override {
    if (req.name && (req.name->empty() || req.name->size() > 255)) {
      return Refuse("name must be between 1 and 255 characters", constants::kCodeBadFormat);
    }
    if (req.address && (req.address->empty() || req.address->size() > 500)) {
      return Refuse("address must be between 1 and 500 characters", constants::kCodeBadFormat);
    }
    if (req.phone_number && !IsValidE164(*req.phone_number)) {
      return Refuse("invalid phone number format", constants::kCodeBadFormat);
    }
    if (req.tax_rate && !TaxRateInRange(*req.tax_rate)) {
      return Refuse("tax rate must be between 0 and 1", constants::kCodeBadFormat);
    }
    return {};
  }

  Status ValidateCreateOutletRequest(const contract::CreateOutletRequest& req) const override {
    RuleChecker checker(create_rules_);
    using R = contract::CreateOutletRequest;
    checker.Uuid(&R::organization_id, req.organization_id)
        .Text(&R::name, req.name)
        .Text(&R::address, req.address)
        .Text(&R::phone_number, req.phone_number)
        .Text(&R::business_type, req.business_type)
        .Text(&R::currency, req.currency)
        .Number(&R::tax_rate, req.tax_rate);
    // Finish gathers the failing fields into one message, which is passed on under the format
    // code. The direct tests below run once the declared rules hold.
    if (auto declared = checker.Finish(); !declared)
      return Refuse(declared.error().message, constants::kCodeBadFormat);
    if (!TaxRateInRange(req.tax_rate))
      return Refuse("tax rate must be between 0 and 1", constants::kCodeBadFormat);
    // A business type must pass both the oneof list in CreateOutletRules and this function, so a
    // new type has to be added to both.
    if (!constants::IsValidBusinessType(req.business_type))
      return Refuse("invalid business type", constants::kCodeBadFormat);
    // Counts bytes where the declared len=3 counts characters: three euro signs are 3 characters
    // but 9 bytes, and are refused here.
    if (req.currency.size() != 3)
      return Refuse("currency must be 3 characters", constants::kCodeBadFormat);
    return {};
  }

 private:
  // Refers to the static set in CreateOutletRules, which outlives the validator.
  const RecordRules& create_rules_;
};

std::unique_ptr<OutletValidator> NewOutletValidator() {
  return std::make_unique<OutletValidatorImpl>();
}

}  // namespace korvel::validator
