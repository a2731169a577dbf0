/*
 * Stores and queries rows of `outlets`, and can load an outlet together with its orders. Calls
 * bind values to fixed SQL texts and run them on the executor passed in, so a transaction around
 * several calls is the caller's matter. List and Count share one choice of statements, which keeps
 * count and page under the same conditions. That choice also settles how many parameters precede
 * limit and offset, so statement texts and parameter building have to change together.
 */
#include "internal/repository/outlet_repository.h"

#include <utility>

#include "internal/db/records.h"
#include "internal/entities/order.h"
#include "internal/repository/list_query.h"
#include "internal/repository/outlet_repository.h"

namespace korvel::repository {

namespace {

using entities::Outlet;

// Defined ahead of the statements because their texts are built from it during static
// initialization, which runs top to bottom within a file.
const std::string kColumns = db::ColumnList<Outlet>();

// Create reads a row back from this statement and no RETURNING is added here, so that clause has
// to come from InsertSql.
const db::ComposedStatement kInsertOutlet{"outlets_insert", db::InsertSql<Outlet>()};

const db::ComposedStatement kSelectOutletByID{
    "outlets_select_by_id", "SELECT " + kColumns + " FROM outlets WHERE id = $1 LIMIT 1"};

const db::ComposedStatement kSelectOutletsByOrganization{
    "outlets_select_by_organization",
    "SELECT " + kColumns + " FROM outlets WHERE organization_id = $1 ORDER BY created_at, id"};

constexpr db::Statement kCountOutletsByOrganization{
    "outlets_count_by_organization", "SELECT count(*) FROM outlets WHERE organization_id = $1"};

const db::ComposedStatement kSelectOutletsByOrganizationPage{
    "outlets_select_by_organization_page",
    "SELECT " + kColumns +
        " FROM outlets WHERE organization_id = $1 ORDER BY created_at, id LIMIT $2 OFFSET $3"};

const db::ComposedStatement kUpdateOutlet{"outlets_update",
                                          db::UpdateSql<Outlet>() + " RETURNING " + kColumns};

constexpr db::Statement kDeleteOutlet{"outlets_delete", "DELETE FROM outlets WHERE id = $1"};

constexpr db::Statement kUpdateOutletActive{
    "outlets_update_active", "UPDATE outlets SET is_active = $2, updated_at = $3 WHERE id = $1"};

// The list filter, $1..$4 as in FilterParams; NULL parameters leave their condition out.
const std::string kFilterWhere =
    "WHERE ($1::uuid IS NULL OR organization_id = $1::uuid) "
    "AND ($2::text IS NULL OR name = $2::text) "
    "AND ($3::text IS NULL OR currency = $3::text) "
    "AND ($4::boolean IS NULL OR is_active = $4::boolean)";

const db::ComposedStatement kCountOutletsFiltered{"outlets_count_filtered",
                                                  "SELECT count(*) FROM outlets " + kFilterWhere};

const db::ComposedStatement kSelectOutletsFiltered{
    "outlets_select_filtered", "SELECT " + kColumns + " FROM outlets " + kFilterWhere +
                                   " ORDER BY created_at, id LIMIT $5 OFFSET $6"};

const db::ComposedStatement kSelectOrdersByOutlet{
    "outlets_select_orders", "SELECT " + db::ColumnList<entities::Order>() +
                                 " FROM orders WHERE outlet_id = $1 ORDER BY created_at, id"};

// Each of the four positions is filled even when its field is unset; leaving one out would move
// limit into $4 and offset into $5. The casts in kFilterWhere give PostgreSQL a type for a
// parameter in its IS NULL test, where no column supplies one.
db::Params FilterParams(const OutletFilter& f) {
  db::Params p;
  p.Add(f.organization_id).Add(f.name).Add(f.currency);
  if (f.is_active) {
    p.Add(*f.is_active);
  } else {
    p.Add(nullptr);
  }
  return p;
}

// One organization's outlets without further filters take the organization's own statements
// (see ListQuery).
ListQuery OutletListQuery(const OutletFilter& filter) {
  // The optionals are tested for presence, not value: is_active set to false is still a filter and
  // takes the general statements. So does a filter without an organization, which binds $1 as NULL
  // and covers the outlets of all organizations.
  if (filter.organization_id && !filter.name && !filter.currency && !filter.is_active) {
    return {kCountOutletsByOrganization, kSelectOutletsByOrganizationPage,
            db::Params::Of(*filter.organization_id)};
  }
  return {kCountOutletsFiltered, kSelectOutletsFiltered, FilterParams(filter)};
}

}  // namespace

class OutletRepositoryImpl final : public OutletRepository {
 public:
  Result<Outlet> Create(db::Executor& ex, Outlet outlet) const override {
    outlet.BeforeCreate();
    outlet.ApplyInsertDefaults();
    return db::ReadOne<Outlet>(ex.QueryOne(kInsertOutlet, db::InsertParams(outlet)));
  }

  Result<Outlet> GetByID(db::Executor& ex, const util::Uuid& id) const override {
    return db::ReadOne<Outlet>(ex.QueryOne(kSelectOutletByID, db::Params::Of(id)));
  }

  Result<Outlet> GetWithOrders(db::Executor& ex, const util::Uuid& id) const override {
    // A failed lookup or a missing outlet returns here, before the orders are queried. An outlet
    // without orders succeeds with an empty list.
    KORVEL_TRY(Outlet outlet, GetByID(ex, id));
    KORVEL_TRY(outlet.Orders,
               db::ReadRows<entities::Order>(ex.Exec(kSelectOrdersByOutlet, db::Params::Of(id))));
    return outlet;
  }

  Result<std::vector<Outlet>> GetByOrganizationID(
      db::Executor& ex, const util::Uuid& organization_id) const override {
    return db::ReadRows<Outlet>(
        ex.Exec(kSelectOutletsByOrganization, db::Params::Of(organization_id)));
  }

  Result<OutletPage> GetByOrganizationIDWithPagination(db::Executor& ex,
                                                       const util::Uuid& organization_id,
                                                       int64_t limit,
                                                       int64_t offset) const override {
    OutletPage page;
    // count(*) yields one row even for an organization without outlets, so that case gives total 0
    // and an empty page rather than an error.
    KORVEL_TRY(page.total, db::ReadScalar<int64_t>(ex.QueryOne(kCountOutletsByOrganization,
                                                               db::Params::Of(organization_id))));
    KORVEL_TRY(page.outlets,
               db::ReadRows<Outlet>(ex.Exec(kSelectOutletsByOrganizationPage,
                                            db::Params::Of(organization_id, limit, offset))));
    return page;
  }

  Result<Outlet> Update(db::Executor& ex, Outlet outlet) const override {
    // Replaces whatever time the caller passed, and has to come before UpdateParams reads the
    // entity.
    outlet.updated_at = util::Now();
    return db::ReadOne<Outlet>(ex.QueryOne(kUpdateOutlet, db::UpdateParams(outlet)));
  }

  Status Delete(db::Executor& ex, const util::Uuid& id) const override {
    KORVEL_CHECK(ex.Exec(kDeleteOutlet, db::Params::Of(id)));
    return {};
  }

  Status UpdateActiveStatus(db::Executor& ex, const util::Uuid& id, bool active) const override {
    // Touching two columns alone leaves the others as they are in the table, whereas Update would
    // write back all the values of an entity read earlier.
    KORVEL_CHECK(ex.Exec(kUpdateOutletActive, db::Params::Of(id, active, util::Now())));
    return {};
  }

  Result<OutletPage> List(db::Executor& ex, const OutletFilter& filter, int64_t limit,
                          int64_t offset) const override {
    ListQuery query = OutletListQuery(filter);
    OutletPage page;
    KORVEL_TRY(page.total, db::ReadScalar<int64_t>(ex.QueryOne(query.count, query.params)));
    // For an organization alone, limit 20 and offset 40 land in $2 and $3; with a name added they
    // land in $5 and $6, after the organization, the name and two NULLs. Appending them before the
    // count would give it parameters it does not have.
    query.params.Add(limit).Add(offset);
    KORVEL_TRY(page.outlets, db::ReadRows<Outlet>(ex.Exec(query.page, query.params)));
    return page;
  }

  Result<int64_t> Count(db::Executor& ex, const OutletFilter& filter) const override {
    // Uses the same choice as List, so for one filter and unchanged data the result equals
    // OutletPage::total.
    const ListQuery query = OutletListQuery(filter);
    return db::ReadScalar<int64_t>(ex.QueryOne(query.count, query.params));
  }
};

std::unique_ptr<OutletRepository> NewOutletRepository() {
  return std::make_unique<OutletRepositoryImpl>();
}

}  // namespace korvel::repository
