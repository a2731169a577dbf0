#pragma once

#include <memory>

#include <re2/re2.h>
#include <string>
#include "internal/contract/organization.h"
#include "internal/util/error.h"
#include "internal/validator/rule_checker.h"

namespace korvel::validator {

// Request checks of the organization endpoints. A failure's message is the reason and its
// `code` the error code ("303" missing input, "310" wrong format); the first failed rule wins.
// "Empty" means empty after trimming surrounding white space; lengths count bytes.
class OrganizationValidator {
 public:
  virtual ~OrganizationValidator() = default;
  virtual Status ValidateCreateOrganizationRequest(
      const contract::CreateOrganizationRequest* req) const = 0;
  virtual Status ValidateUpdateOrganizationRequest(
      const contract::UpdateOrganizationRequest* req) const = 0;
  virtual Status ValidateListOrganizationsRequest(
      const contract::ListOrganizationsRequest& req) const = 0;
};

// The bounds of the checks below as declared rules, read by the API document only: the checks
// run as written and their texts and codes are the replies'. See RulesFor (rule_checker.h).
const RecordRules& CreateOrganizationRules();
const RecordRules& UpdateOrganizationRules();

std::unique_ptr<OrganizationValidator> NewOrganizationValidator();

}  // namespace korvel::validator
