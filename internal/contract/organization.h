/*
 * Carries the data of organization onboarding, update and listing between JSON or the query string
 * and the service. Bodies are bound by fields::Bind from each record's Fields() table, and replies
 * are written from theirs by fields::ToJson. The onboarding reply joins the records of an
 * organization, a user and an outlet, which is why the user and outlet contracts are included
 * here.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "internal/constants/enums.h"
#include "internal/contract/outlet.h"
#include "internal/contract/user.h"
#include "internal/entities/organization.h"
#include "internal/util/error.h"
#include "internal/util/fields.h"
#include "internal/util/reply_types.h"

namespace korvel::contract {

// Onboarding: a new organization with its first admin user and its default outlet.
struct CreateOrganizationRequest {
  std::string organization_name;
  std::optional<std::string> organization_email;
  std::optional<std::string> organization_phone_number;
  // Required here but optional in UpdateOrganizationRequest; both tables hold it to
  // constants::kPlanTypes, so a new plan is added to that list and not in this header.
  std::string plan_type;
  std::string admin_name;
  std::string admin_email;
  std::string admin_password;
  std::string outlet_name;
  std::optional<std::string> outlet_address;
  std::optional<std::string> outlet_timezone;
  // Plain, while the outlet's address and timezone are optional: an onboarding body may leave
  // those two out, but the currency has no absent state.
  std::string outlet_currency;

  static constexpr auto Fields() {
    using R = CreateOrganizationRequest;
    return std::tuple{
        fields::Key("organization_name", &R::organization_name),
        fields::Key("organization_email", &R::organization_email),
        fields::Key("organization_phone_number", &R::organization_phone_number),
        fields::Key("plan_type", &R::plan_type).OneOf(constants::kPlanTypes),
        fields::Key("admin_name", &R::admin_name),
        fields::Key("admin_email", &R::admin_email),
        fields::Key("admin_password", &R::admin_password),
        fields::Key("outlet_name", &R::outlet_name),
        fields::Key("outlet_address", &R::outlet_address),
        fields::Key("outlet_timezone", &R::outlet_timezone),
        fields::Key("outlet_currency", &R::outlet_currency),
    };
  }
};

// Binds the onboarding body; the failure text is the binder's.
inline Result<CreateOrganizationRequest> BindCreateOrganizationRequest(const std::string& body) {
  return fields::Bind<CreateOrganizationRequest>(body);
}

// Every key is optional; only the given ones change.
struct UpdateOrganizationRequest {
  std::optional<std::string> name;
  std::optional<std::string> email;
  std::optional<std::string> phone_number;
  std::optional<std::string> plan_type;

  static constexpr auto Fields() {
    using R = UpdateOrganizationRequest;
    return std::tuple{fields::Key("name", &R::name), fields::Key("email", &R::email),
                      fields::Key("phone_number", &R::phone_number),
                      fields::Key("plan_type", &R::plan_type).OneOf(constants::kPlanTypes)};
  }
  // Tells an update with something to change from an empty one: {} gives false, {"name":"A"} gives
  // true. It works on the record as a whole, so a new optional key needs its entry in Fields().
  bool HasAnyField() const { return fields::AnyGiven(*this); }
};

inline Result<UpdateOrganizationRequest> BindUpdateOrganizationRequest(const std::string& body) {
  return fields::Bind<UpdateOrganizationRequest>(body);
}

// Built from the query string of GET /organizations.
struct ListOrganizationsRequest {
  // The defaults serve a query without paging: first page, ten organizations. The record has no
  // Fields() table, so fields::Bind cannot fill it and the handler must set the members itself.
  int64_t page = 1;
  int64_t limit = 10;
  std::optional<std::string> search;
  std::optional<std::string> plan_type;
};

// An organization is shown as its stored row.
using OrganizationResponse = entities::Organization;

// What onboarding created, in one reply. The three parts are nested objects, each with the keys of
// its own record.
struct CreateOrganizationResponse {
  OrganizationResponse organization;
  UserResponse admin_user;
  OutletResponse default_outlet;

  static constexpr auto Fields() {
    using R = CreateOrganizationResponse;
    return std::tuple{fields::Key("organization", &R::organization),
                      fields::Key("admin_user", &R::admin_user),
                      fields::Key("default_outlet", &R::default_outlet)};
  }
  Json ToJson() const { return fields::ToJson(*this); }
};

struct ListOrganizationsResponse {
  std::vector<OrganizationResponse> organizations;
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  // Set by the code that builds the page; it is not derived here from total_count and limit.
  int64_t total_pages = 0;

  static constexpr auto Fields() {
    using R = ListOrganizationsResponse;
    return std::tuple{
        fields::Key("organizations", &R::organizations),
        fields::Key("total_count", &R::total_count),
        fields::Key("page", &R::page),
        fields::Key("limit", &R::limit),
        fields::Key("total_pages", &R::total_pages),
    };
  }
  Json ToJson() const { return fields::ToJson(*this); }
};

}  // namespace korvel::contract
