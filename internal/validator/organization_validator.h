#pragma once

#include "internal/contract/organization.h"
#include "internal/util/error.h"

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

}  // namespace korvel::validator
