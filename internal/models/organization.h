#pragma once

#include <cstdint>
#include <vector>

#include "internal/contract/organization.h"
#include "internal/models/outlet.h"
#include "internal/models/user.h"

namespace korvel::models {

// The internal organization records are field-for-field copies of the API records, so the API
// types serve both layers.
using CreateOrganizationRequest = contract::CreateOrganizationRequest;
using UpdateOrganizationRequest = contract::UpdateOrganizationRequest;
using ListOrganizationsRequest = contract::ListOrganizationsRequest;
using OrganizationResponse = contract::OrganizationResponse;

// What onboarding created.
struct CreateOrganizationResponse {
  OrganizationResponse organization;
  UserResponse admin_user;
  OutletResponse default_outlet;
};

struct OrganizationList {
  std::vector<OrganizationResponse> organizations;
  int64_t total = 0;
};

}  // namespace korvel::models
