#pragma once

#include <cstdint>
#include <vector>

#include "internal/contract/organization.h"
#include "internal/entities/organization.h"
#include "internal/entities/outlet.h"
#include "internal/entities/user.h"

namespace korvel::models {

// The internal organization records are the API records, so the API types serve both layers.
using CreateOrganizationRequest = contract::CreateOrganizationRequest;
using UpdateOrganizationRequest = contract::UpdateOrganizationRequest;
using ListOrganizationsRequest = contract::ListOrganizationsRequest;
using OrganizationResponse = contract::OrganizationResponse;

// The stored rows onboarding created.
struct CreateOrganizationResponse {
  entities::Organization organization;
  entities::User admin_user;
  entities::Outlet default_outlet;
};

struct OrganizationList {
  std::vector<OrganizationResponse> organizations;
  int64_t total = 0;
};

}  // namespace korvel::models
