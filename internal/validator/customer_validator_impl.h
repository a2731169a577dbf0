#pragma once

#include "internal/validator/customer_validator.h"
#include "internal/validator/rule_checker.h"

namespace korvel::validator {

class CustomerValidatorImpl final : public CustomerValidator {
 public:
  // Parses every rule set of the domain, so that a malformed rule stops the start rather than
  // the first request.
  CustomerValidatorImpl();
  Status ValidateCreateCustomerRequest(contract::CreateCustomerRequest& req) const override;
  Status ValidateUpdateCustomerRequest(contract::UpdateCustomerRequest& req) const override;
  Status ValidateListCustomersRequest(contract::ListCustomersRequest& req) const override;
  Status ValidateSetDefaultCustomerRequest(contract::SetDefaultCustomerRequest& req) const override;

 private:
  const RecordRules& create_rules_;
  const RecordRules& update_rules_;
  const RecordRules& list_rules_;
  const RecordRules& set_default_rules_;
};

}  // namespace korvel::validator
