#pragma once

#include "internal/validator/outlet_validator.h"
#include "internal/validator/rule_checker.h"

namespace korvel::validator {

class OutletValidatorImpl final : public OutletValidator {
 public:
  // Parses every rule set of the domain, so that a malformed rule stops the start rather than
  // the first request.
  OutletValidatorImpl();
  Status ValidateListOutletsRequest(const contract::ListOutletsRequest& req) const override;
  Status ValidateUpdateOutletRequest(const contract::UpdateOutletRequest& req) const override;
  Status ValidateCreateOutletRequest(const contract::CreateOutletRequest& req) const override;

 private:
  const RecordRules& create_rules_;
};

}  // namespace korvel::validator
