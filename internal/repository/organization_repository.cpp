/*
 * Reads and writes the rows of `organizations` through SQL texts built once at start-up. The
 * methods bind their arguments, run a statement on the executor passed in and turn the outcome
 * into entities or a status; the class holds no state of its own. Listing first picks a pair of
 * count and page statements from the filter, then runs both with parameters that must match the
 * numbering in the chosen texts.
 */
#include "internal/repository/organization_repository.h"

#include <utility>

#include "internal/db/records.h"
#include "internal/repository/list_query.h"
#include "internal/repository/organization_repository.h"

namespace korvel::repository {

namespace {

using entities::Organization;

// Must stay above the statements: objects at namespace scope are initialized in their order of
// definition within a file, and the texts below are built from this string.
const std::string kColumns = db::ColumnList<Organization>();

const db::ComposedStatement kInsertOrganization{"organizations_insert",
                                                db::InsertSql<Organization>()};

const db::ComposedStatement kSelectOrganizationByID{
    "organizations_select_by_id",
    "SELECT " + kColumns + " FROM organizations WHERE id = $1 LIMIT 1"};

// Several rows with one email resolve to the oldest, with id breaking ties, so repeated lookups
// agree.
const db::ComposedStatement kSelectOrganizationByEmail{
    "organizations_select_by_email",
    "SELECT " + kColumns + " FROM organizations WHERE email = $1 ORDER BY created_at, id LIMIT 1"};

// Update reads its result from the RETURNING added here; without it there would be no row to hand
// back and no way to tell a missing id from a written one.
const db::ComposedStatement kUpdateOrganization{
    "organizations_update", db::UpdateSql<Organization>() + " RETURNING " + kColumns};

constexpr db::Statement kDeleteOrganization{"organizations_delete",
                                            "DELETE FROM organizations WHERE id = $1"};

// NULL parameters leave their condition out.
const std::string kFilterWhere =
    "WHERE ($1::text IS NULL OR plan_type = $1::text) AND ($2::text IS NULL OR name = $2::text)";

const db::ComposedStatement kCountOrganizations{
    "organizations_count_filtered", "SELECT count(*) FROM organizations " + kFilterWhere};

const db::ComposedStatement kSelectOrganizations{
    "organizations_select_filtered", "SELECT " + kColumns + " FROM organizations " + kFilterWhere +
                                         " ORDER BY created_at, id LIMIT $3 OFFSET $4"};

// The list as it is opened most, with no filter (see ListQuery): the count tests no absent
// filter, and the page walks idx_organizations_created_at_id.
constexpr db::Statement kCountAllOrganizations{"organizations_count",
                                               "SELECT count(*) FROM organizations"};

const db::ComposedStatement kSelectAllOrganizations{
    "organizations_select",
    "SELECT " + kColumns + " FROM organizations ORDER BY created_at, id LIMIT $1 OFFSET $2"};

// The parameters returned cover the filter alone: none for the short statements, $1 and $2 for the
// filtered ones, even when one of the two is NULL.
ListQuery OrganizationListQuery(const OrganizationFilter& filter) {
  if (!filter.plan_type && !filter.name) {
    return {kCountAllOrganizations, kSelectAllOrganizations, db::Params()};
  }
  return {kCountOrganizations, kSelectOrganizations, db::Params::Of(filter.plan_type, filter.name)};
}

}  // namespace

class OrganizationRepositoryImpl final : public OrganizationRepository {
 public:
  Result<Organization> Create(db::Executor& ex, Organization organization) const override {
    organization.BeforeCreate();
    organization.ApplyInsertDefaults();
    return db::ReadOne<Organization>(
        ex.QueryOne(kInsertOrganization, db::InsertParams(organization)));
  }

  Result<Organization> GetByID(db::Executor& ex, const util::Uuid& id) const override {
    return db::ReadOne<Organization>(ex.QueryOne(kSelectOrganizationByID, db::Params::Of(id)));
  }

  Result<Organization> GetByEmail(db::Executor& ex, std::string_view email) const override {
    return db::ReadOne<Organization>(
        ex.QueryOne(kSelectOrganizationByEmail, db::Params::Of(email)));
  }

  Result<Organization> Update(db::Executor& ex, Organization organization) const override {
    organization.updated_at = util::Now();
    return db::ReadOne<Organization>(
        ex.QueryOne(kUpdateOrganization, db::UpdateParams(organization)));
  }

  Status Delete(db::Executor& ex, const util::Uuid& id) const override {
    KORVEL_CHECK(ex.Exec(kDeleteOrganization, db::Params::Of(id)));
    return {};
  }

  Result<OrganizationPage> List(db::Executor& ex, const OrganizationFilter& filter, int64_t limit,
                                int64_t offset) const override {
    ListQuery query = OrganizationListQuery(filter);
    OrganizationPage page;
    KORVEL_TRY(page.total, db::ReadScalar<int64_t>(ex.QueryOne(query.count, query.params)));
    // Added only after the count has run, since PostgreSQL rejects a bind with more parameters
    // than the statement has. With limit 20 and offset 40 they become $1 and $2 of the unfiltered
    // page, or $3 and $4 behind the plan type and name.
    query.params.Add(limit).Add(offset);
    KORVEL_TRY(page.organizations, db::ReadRows<Organization>(ex.Exec(query.page, query.params)));
    return page;
  }
};

std::unique_ptr<OrganizationRepository> NewOrganizationRepository() {
  return std::make_unique<OrganizationRepositoryImpl>();
}

}  // namespace korvel::repository
