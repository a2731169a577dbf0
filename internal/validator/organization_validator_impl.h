#pragma once

#include "internal/validator/organization_validator.h"

namespace korvel::validator {

class OrganizationValidatorImpl final : public OrganizationValidator {
 public:
  Status ValidateCreateOrganizationRequest(
      const contract::CreateOrganizationRequest* req) const override;
  Status ValidateUpdateOrganizationRequest(
      const contract::UpdateOrganizationRequest* req) const override;
  Status ValidateListOrganizationsRequest(
      const contract::ListOrganizationsRequest& req) const override;
};

}  // namespace korvel::validator
