#include "internal/processor/organization_processor.h"

#include <string>
#include <utility>

#include "internal/constants/enums.h"
#include "internal/mappers/organization_mapper.h"
#include "internal/mappers/outlet_mapper.h"
#include "internal/mappers/user_mapper.h"
#include "internal/util/paging.h"
#include "internal/util/password.h"

namespace korvel::processor {

namespace {

constexpr const char* kUserEmailIndex = "uq_users_email";

std::string UserExists(const std::string& email) {
  return "user with email " + email + " already exists";
}

std::string OrganizationExists(const std::string& email) {
  return "organization with email " + email + " already exists";
}

}  // namespace

Result<models::CreateOrganizationResponse> OrganizationProcessorImpl::CreateOrganization(
    const appcontext::ContextInfo& /*ctx*/, const models::CreateOrganizationRequest& req) const {
  if (req.organization_email && !req.organization_email->empty()) {
    auto existing = organizations_.GetByEmail(*req.organization_email);
    if (existing) return Fail(OrganizationExists(*req.organization_email));
    if (!existing.error().IsNotFound()) return Fail(existing.error());
  }
  {
    auto existing = users_.GetByEmail(req.admin_email);
    if (existing) return Fail(UserExists(req.admin_email));
    if (!existing.error().IsNotFound()) return Fail(existing.error());
  }

  models::CreateOrganizationResponse created;
  Status done = db_.RunInTransaction([&](db::Executor& ex) -> Status {
    entities::Organization organization;
    organization.name = req.organization_name;
    organization.email = req.organization_email;
    organization.phone_number = req.organization_phone_number;
    organization.plan_type = req.plan_type;
    auto stored_organization = organizations_.Create(ex, std::move(organization));
    if (!stored_organization) {
      return Fail(Wrap("failed to create organization", stored_organization.error()));
    }

    auto hash = util::password::Hash(req.admin_password);
    if (!hash) return Fail(Wrap("failed to hash password", hash.error()));

    entities::User admin;
    admin.organization_id = stored_organization->id;
    admin.name = req.admin_name;
    admin.email = req.admin_email;
    admin.password_hash = std::move(*hash);
    admin.role = constants::kRoleAdmin;
    admin.is_active = true;  // permissions stay absent: the column default applies
    auto stored_admin = users_.Create(ex, std::move(admin));
    if (!stored_admin) {
      // A concurrent onboarding took the address between the check above and this insert.
      if (stored_admin.error().IsUniqueViolation() &&
          stored_admin.error().constraint == kUserEmailIndex) {
        return Fail(UserExists(req.admin_email));
      }
      return Fail(Wrap("failed to create admin user", stored_admin.error()));
    }

    entities::Outlet outlet;
    outlet.organization_id = stored_organization->id;
    outlet.name = req.outlet_name;
    outlet.address = req.outlet_address;
    outlet.timezone = req.outlet_timezone;
    outlet.currency = req.outlet_currency;
    outlet.tax_rate = 0;
    outlet.is_active = true;
    auto stored_outlet = outlets_.Create(ex, std::move(outlet));
    if (!stored_outlet) return Fail(Wrap("failed to create default outlet", stored_outlet.error()));

    created.organization = mappers::ToOrganizationResponse(*stored_organization);
    created.admin_user = mappers::ToUserResponse(*stored_admin);
    created.default_outlet = mappers::ToOutletResponse(*stored_outlet);
    return {};
  });
  if (!done) return Fail(done.error());
  return created;
}

Result<models::OrganizationList> OrganizationProcessorImpl::ListOrganizations(
    const appcontext::ContextInfo& /*ctx*/, const models::ListOrganizationsRequest& req) const {
  repository::OrganizationFilter filter;
  filter.plan_type = req.plan_type;
  filter.name = req.search;  // the whole name, not a part of it
  const int64_t offset = binding::Paging{req.page, req.limit}.Offset();
  auto page = organizations_.List(filter, req.limit, offset);
  if (!page) return Fail(Wrap("failed to get organizations", page.error()));
  models::OrganizationList out;
  out.total = page->total;
  out.organizations.reserve(page->organizations.size());
  for (const auto& organization : page->organizations) {
    out.organizations.push_back(mappers::ToOrganizationResponse(organization));
  }
  return out;
}

Result<models::OrganizationResponse> OrganizationProcessorImpl::GetOrganizationByID(
    const appcontext::ContextInfo& /*ctx*/, const util::Uuid& id) const {
  auto organization = organizations_.GetByID(id);
  if (!organization) return Fail(Wrap("organization not found", organization.error()));
  return mappers::ToOrganizationResponse(*organization);
}

Result<models::OrganizationResponse> OrganizationProcessorImpl::UpdateOrganization(
    const appcontext::ContextInfo& /*ctx*/, const util::Uuid& id,
    const models::UpdateOrganizationRequest& req) const {
  auto organization = organizations_.GetByID(id);
  if (!organization) return Fail(Wrap("organization not found", organization.error()));

  if (req.email && (!organization->email || *organization->email != *req.email)) {
    auto other = organizations_.GetByEmail(*req.email);
    if (other && other->id != organization->id) return Fail(OrganizationExists(*req.email));
    if (!other && !other.error().IsNotFound()) return Fail(other.error());
  }

  if (req.name) organization->name = *req.name;
  if (req.email) organization->email = *req.email;
  if (req.phone_number) organization->phone_number = *req.phone_number;
  if (req.plan_type) organization->plan_type = *req.plan_type;

  auto saved = organizations_.Update(std::move(*organization));
  if (!saved) return Fail(Wrap("failed to update organization", saved.error()));
  return mappers::ToOrganizationResponse(*saved);
}

Status OrganizationProcessorImpl::DeleteOrganization(const appcontext::ContextInfo& /*ctx*/,
                                                     const util::Uuid& id) const {
  auto organization = organizations_.GetByID(id);
  if (!organization) return Fail(Wrap("organization not found", organization.error()));
  auto deleted = organizations_.Delete(id);
  if (!deleted) return Fail(Wrap("failed to delete organization", deleted.error()));
  return {};
}

}  // namespace korvel::processor
