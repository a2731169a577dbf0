#include "internal/validator/outlet_validator.h"

#include <string>

#include "internal/constants/enums.h"
#include "internal/constants/http_errors.h"
#include "internal/validator/rule_checker.h"

namespace korvel::validator {

namespace {

std::unexpected<Error> Invalid(std::string message) {
  Error err(std::move(message), ErrorKind::kValidation);
  err.code = constants::kCodeBadFormat;
  return std::unexpected<Error>(std::move(err));
}

const RecordRules& CreateOutletRules() {
  static const RecordRules kRules{
      "CreateOutletRequest",
      {{"OrganizationID", "required"},
       {"Name", "required,min=1,max=255"},
       {"Address", "required,min=1,max=500"},
       {"PhoneNumber", "omitempty,e164"},
       {"BusinessType", "required,oneof=restaurant cafe bar fastfood retail"},
       {"Currency", "required,len=3"},
       {"TaxRate", "min=0,max=1"}}};
  return kRules;
}

bool TaxRateInRange(double rate) { return rate >= 0 && rate <= 1; }

}  // namespace

OutletValidatorImpl::OutletValidatorImpl() { CreateOutletRules(); }

Status OutletValidatorImpl::ValidateListOutletsRequest(
    const contract::ListOutletsRequest& req) const {
  if (req.page <= 0) return Invalid("page must be greater than 0");
  if (req.limit <= 0) return Invalid("limit must be greater than 0");
  if (req.limit > 100) return Invalid("limit cannot exceed 100");
  if (req.business_type && !constants::IsValidBusinessType(*req.business_type)) {
    return Invalid("invalid business type");
  }
  return {};
}

Status OutletValidatorImpl::ValidateUpdateOutletRequest(
    const contract::UpdateOutletRequest& req) const {
  if (req.name && (req.name->empty() || req.name->size() > 255)) {
    return Invalid("name must be between 1 and 255 characters");
  }
  if (req.address && (req.address->empty() || req.address->size() > 500)) {
    return Invalid("address must be between 1 and 500 characters");
  }
  if (req.phone_number && !IsValidE164(*req.phone_number)) {
    return Invalid("invalid phone number format");
  }
  if (req.tax_rate && !TaxRateInRange(*req.tax_rate)) {
    return Invalid("tax rate must be between 0 and 1");
  }
  return {};
}

Status OutletValidatorImpl::ValidateCreateOutletRequest(
    const contract::CreateOutletRequest& req) const {
  RuleChecker checker(CreateOutletRules());
  checker.Uuid("OrganizationID", req.organization_id)
      .Text("Name", req.name)
      .Text("Address", req.address)
      .Text("PhoneNumber", req.phone_number)
      .Text("BusinessType", req.business_type)
      .Text("Currency", req.currency)
      .Number("TaxRate", req.tax_rate);
  if (auto declared = checker.Finish(); !declared) return Invalid(declared.error().message);
  if (!TaxRateInRange(req.tax_rate)) return Invalid("tax rate must be between 0 and 1");
  if (!constants::IsValidBusinessType(req.business_type)) return Invalid("invalid business type");
  if (req.currency.size() != 3) return Invalid("currency must be 3 characters");
  return {};
}

}  // namespace korvel::validator
