#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/contract/outlet.h"
#include "internal/http/envelope.h"
#include "internal/contract/user.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// Onboarding: a new organization with its first admin user and its default outlet.
struct CreateOrganizationRequest {
  std::string organization_name;
  std::optional<std::string> organization_email;
  std::optional<std::string> organization_phone_number;
  std::string plan_type;
  std::string admin_name;
  std::string admin_email;
  std::string admin_password;
  std::string outlet_name;
  std::optional<std::string> outlet_address;
  std::optional<std::string> outlet_timezone;
  std::string outlet_currency;
};

// Binds the onboarding body; the failure text is the binder's.
Result<CreateOrganizationRequest> BindCreateOrganizationRequest(const std::string& body);

// Every key is optional; only the given ones change.
struct UpdateOrganizationRequest {
  std::optional<std::string> name;
  std::optional<std::string> email;
  std::optional<std::string> phone_number;
  std::optional<std::string> plan_type;

  bool HasAnyField() const { return name || email || phone_number || plan_type; }
};

Result<UpdateOrganizationRequest> BindUpdateOrganizationRequest(const std::string& body);

struct ListOrganizationsRequest {
  int64_t page = 1;
  int64_t limit = 10;
  std::optional<std::string> search;
  std::optional<std::string> plan_type;
};

struct OrganizationResponse {
  util::Uuid id;
  std::string name;
  std::optional<std::string> email;
  std::optional<std::string> phone_number;
  std::string plan_type;
  util::Time created_at{};
  util::Time updated_at{};

  Json ToJson() const;
};

struct CreateOrganizationResponse {
  OrganizationResponse organization;
  UserResponse admin_user;
  OutletResponse default_outlet;

  Json ToJson() const;
};

struct ListOrganizationsResponse {
  std::vector<OrganizationResponse> organizations;
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  int64_t total_pages = 0;

  Json ToJson() const;
};

}  // namespace korvel::contract
