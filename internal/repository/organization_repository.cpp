#include "internal/repository/organization_repository.h"

#include <utility>

namespace korvel::repository {

namespace {

constexpr db::Statement kInsertOrganization{
    "organizations_insert",
    "INSERT INTO organizations (id, name, email, phone_number, plan_type, created_at, "
    "updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7) "
    "RETURNING id, name, email, phone_number, plan_type, created_at, updated_at"};

constexpr db::Statement kSelectOrganizationByID{
    "organizations_select_by_id",
    "SELECT id, name, email, phone_number, plan_type, created_at, updated_at "
    "FROM organizations WHERE id = $1 LIMIT 1"};

constexpr db::Statement kSelectOrganizationByEmail{
    "organizations_select_by_email",
    "SELECT id, name, email, phone_number, plan_type, created_at, updated_at "
    "FROM organizations WHERE email = $1 ORDER BY created_at, id LIMIT 1"};

constexpr db::Statement kUpdateOrganization{
    "organizations_update",
    "UPDATE organizations SET name = $2, email = $3, phone_number = $4, plan_type = $5, "
    "created_at = $6, updated_at = $7 WHERE id = $1 "
    "RETURNING id, name, email, phone_number, plan_type, created_at, updated_at"};

constexpr db::Statement kDeleteOrganization{"organizations_delete",
                                            "DELETE FROM organizations WHERE id = $1"};

// NULL parameters leave their condition out.
constexpr db::Statement kCountOrganizations{"organizations_count_filtered",
                                            "SELECT count(*) FROM organizations "
                                            "WHERE ($1::text IS NULL OR plan_type = $1::text) "
                                            "AND ($2::text IS NULL OR name = $2::text)"};

constexpr db::Statement kSelectOrganizations{
    "organizations_select_filtered",
    "SELECT id, name, email, phone_number, plan_type, created_at, updated_at "
    "FROM organizations "
    "WHERE ($1::text IS NULL OR plan_type = $1::text) "
    "AND ($2::text IS NULL OR name = $2::text) "
    "ORDER BY created_at, id LIMIT $3 OFFSET $4"};

Result<entities::Organization> ReadOne(Result<pqxx::row> row) {
  if (!row) return Fail(row.error());
  return entities::Organization::FromRow(*row);
}

}  // namespace

Result<entities::Organization> OrganizationRepositoryImpl::Create(
    entities::Organization organization) const {
  return Create(db_, std::move(organization));
}

Result<entities::Organization> OrganizationRepositoryImpl::Create(
    db::Executor& ex, entities::Organization organization) const {
  organization.BeforeCreate();
  organization.ApplyInsertDefaults();
  return ReadOne(ex.QueryOne(kInsertOrganization,
                             db::Params::Of(organization.id, organization.name, organization.email,
                                            organization.phone_number, organization.plan_type,
                                            organization.created_at, organization.updated_at)));
}

Result<entities::Organization> OrganizationRepositoryImpl::GetByID(const util::Uuid& id) const {
  return ReadOne(db_.QueryOne(kSelectOrganizationByID, db::Params::Of(id)));
}

Result<entities::Organization> OrganizationRepositoryImpl::GetByEmail(
    std::string_view email) const {
  return ReadOne(db_.QueryOne(kSelectOrganizationByEmail, db::Params::Of(email)));
}

Result<entities::Organization> OrganizationRepositoryImpl::Update(
    entities::Organization organization) const {
  organization.updated_at = util::Now();
  return ReadOne(db_.QueryOne(kUpdateOrganization,
                              db::Params::Of(organization.id, organization.name, organization.email,
                                             organization.phone_number, organization.plan_type,
                                             organization.created_at, organization.updated_at)));
}

Status OrganizationRepositoryImpl::Delete(const util::Uuid& id) const {
  auto done = db_.Exec(kDeleteOrganization, db::Params::Of(id));
  if (!done) return Fail(done.error());
  return {};
}

Result<OrganizationPage> OrganizationRepositoryImpl::List(const OrganizationFilter& filter,
                                                          int64_t limit, int64_t offset) const {
  auto counted = db_.Exec(kCountOrganizations, db::Params::Of(filter.plan_type, filter.name));
  if (!counted) return Fail(counted.error());
  OrganizationPage page;
  page.total = counted->empty() ? 0 : db::GetInt((*counted)[0][0]);

  auto rows =
      db_.Exec(kSelectOrganizations, db::Params::Of(filter.plan_type, filter.name, limit, offset));
  if (!rows) return Fail(rows.error());
  page.organizations.reserve(rows->size());
  for (const auto& row : *rows) {
    auto organization = entities::Organization::FromRow(row);
    if (!organization) return Fail(organization.error());
    page.organizations.push_back(std::move(*organization));
  }
  return page;
}

}  // namespace korvel::repository
