/*
 * Reads and writes the rows of `customers`, and keeps the switch of an organization's default
 * customer in one piece. Plain lookups and writes bind their values to a fixed statement; List
 * first picks a sort order, then the filtered or unfiltered form of it, and runs the count before
 * the page. SetAsDefault and CreateDefaultCustomer take the same per-organization lock before they
 * touch the default, so they have to run inside a transaction that the caller commits or rolls
 * back. The class holds no state, and errors travel back in the results.
 */
#include "internal/repository/customer_repository.h"

#include <utility>

#include "internal/repository/list_query.h"
#include "internal/util/strings.h"

namespace korvel::repository {

namespace {

// Defined ahead of the list texts and statements below because they copy it while they are
// initialised, which happens in the order of definition within this file.
const std::string kColumns = db::ColumnList<entities::Customer>();

// Optional filters are written as "parameter is null or condition", so one fixed statement
// serves every combination of them.
#define KORVEL_CUSTOMER_LIST_WHERE                                         \
  " WHERE organization_id = $1"                                            \
  " AND ($2::text IS NULL OR (name ILIKE $2::text OR email ILIKE $2::text" \
  " OR phone ILIKE $2::text))"                                             \
  " AND ($3::boolean IS NULL OR is_active = $3::boolean)"                  \
  " AND ($4::boolean IS NULL OR is_default = $4::boolean)"

// The WHERE clause is a macro so that it can join both this run-time string and the literal of the
// constexpr count statement. Sharing it keeps the total and the page on the same rows.
const std::string kListSelect = "SELECT " + kColumns + " FROM customers" KORVEL_CUSTOMER_LIST_WHERE;

// The list as the back office opens it, with no filter but the organization (see ListQuery):
// the count can be answered from an index of the organization, and the newest-first page walks
// idx_customers_organization_created_at_id backwards.
const std::string kListOfOrganizationSelect =
    "SELECT " + kColumns + " FROM customers WHERE organization_id = $1";

constexpr db::Statement kCountCustomersOfOrganization{
    "customers_count_of_organization", "SELECT count(*) FROM customers WHERE organization_id = $1"};

const db::ComposedStatement kInsertCustomer{"customers_insert",
                                            db::InsertSql<entities::Customer>()};

const db::ComposedStatement kSelectCustomerByID{
    "customers_select_by_id", "SELECT " + kColumns + " FROM customers WHERE id = $1 LIMIT 1"};

const db::ComposedStatement kSelectCustomerByIDAndOrganization{
    "customers_select_by_id_and_organization",
    "SELECT " + kColumns + " FROM customers WHERE id = $1 AND organization_id = $2 LIMIT 1"};

const db::ComposedStatement kSelectCustomerByEmail{
    "customers_select_by_email",
    "SELECT " + kColumns + " FROM customers WHERE email = $1 AND organization_id = $2 LIMIT 1"};

const db::ComposedStatement kSelectDefaultCustomer{
    "customers_select_default",
    "SELECT " + kColumns +
        " FROM customers WHERE organization_id = $1 AND is_default = $2 LIMIT 1"};

constexpr db::Statement kCountCustomers{
    "customers_count", "SELECT count(*) FROM customers" KORVEL_CUSTOMER_LIST_WHERE};

#undef KORVEL_CUSTOMER_LIST_WHERE

// One statement per accepted sort column and direction, with filters and without; id breaks ties
// so that pages do not overlap.
struct SortedList {
  // Takes the four filter values as $1 to $4, then limit and offset as $5 and $6.
  db::ComposedStatement filtered;
  // Takes the organization as $1, then limit and offset as $2 and $3.
  db::ComposedStatement of_organization;
};
// A sort order cannot be bound as a parameter, so `order` becomes part of the SQL text and must be
// a fixed string from this file, not caller input. The name "customers_list_name_asc", for
// example, yields that statement and "customers_list_name_asc_of_organization", so the two texts
// do not share a name.
SortedList ListSorted(const std::string& name, const std::string& order) {
  return {{name, kListSelect + " ORDER BY " + order + " LIMIT $5 OFFSET $6"},
          {name + "_of_organization",
           kListOfOrganizationSelect + " ORDER BY " + order + " LIMIT $2 OFFSET $3"}};
}
const SortedList kListCustomersNewestFirst =
    ListSorted("customers_list_default", "created_at DESC, id DESC");
const SortedList kListCustomersNameAsc = ListSorted("customers_list_name_asc", "name ASC, id ASC");
const SortedList kListCustomersNameDesc =
    ListSorted("customers_list_name_desc", "name DESC, id DESC");
const SortedList kListCustomersEmailAsc =
    ListSorted("customers_list_email_asc", "email ASC, id ASC");
const SortedList kListCustomersEmailDesc =
    ListSorted("customers_list_email_desc", "email DESC, id DESC");
const SortedList kListCustomersCreatedAsc =
    ListSorted("customers_list_created_at_asc", "created_at ASC, id ASC");
const SortedList kListCustomersCreatedDesc =
    ListSorted("customers_list_created_at_desc", "created_at DESC, id DESC");
const SortedList kListCustomersUpdatedAsc =
    ListSorted("customers_list_updated_at_asc", "updated_at ASC, id ASC");
const SortedList kListCustomersUpdatedDesc =
    ListSorted("customers_list_updated_at_desc", "updated_at DESC, id DESC");

const db::ComposedStatement kUpdateCustomer{"customers_update",
                                            db::UpdateSql<entities::Customer>()};

constexpr db::Statement kDeleteCustomer{"customers_delete", "DELETE FROM customers WHERE id = $1"};

// Held until the transaction ends. Locking the rows of the organization's customers would not
// be enough: a concurrent call that waited on the old default re-reads only that row, never
// sees the default the other call has just set, and both commits would leave two defaults;
// an organization without any default (or without any customer) would have no row to lock
// at all. One lock per organization serialises the whole read-and-write instead.
constexpr db::Statement kLockOrganizationCustomers{
    "customers_lock_organization", "SELECT pg_advisory_xact_lock(hashtextextended($1::text, 0))"};

// Matching on is_default as well as the organization leaves the other customers' updated_at
// untouched.
constexpr db::Statement kClearDefaultCustomer{
    "customers_clear_default",
    "UPDATE customers SET is_default = false, updated_at = $3 "
    "WHERE organization_id = $1 AND is_default = $2"};

// The organization condition means that a customer id belonging to another organization updates no
// row, which SetAsDefault then reports as not found.
constexpr db::Statement kMarkDefaultCustomer{
    "customers_mark_default",
    "UPDATE customers SET is_default = true, updated_at = $3 "
    "WHERE id = $1 AND organization_id = $2"};

// Without a sort field the result is newest first, whatever `descending` says. A new sort field
// needs its own case here; without one it would fall through to that same order.
const SortedList& ListStatements(CustomerSortField field, bool descending) {
  switch (field) {
    case CustomerSortField::kName:
      return descending ? kListCustomersNameDesc : kListCustomersNameAsc;
    case CustomerSortField::kEmail:
      return descending ? kListCustomersEmailDesc : kListCustomersEmailAsc;
    case CustomerSortField::kCreatedAt:
      return descending ? kListCustomersCreatedDesc : kListCustomersCreatedAsc;
    case CustomerSortField::kUpdatedAt:
      return descending ? kListCustomersUpdatedDesc : kListCustomersUpdatedAsc;
    case CustomerSortField::kNone:
      break;
  }
  return kListCustomersNewestFirst;
}

Result<entities::Customer> QueryCustomer(db::Executor& ex, const db::Statement& stmt,
                                         const db::Params& params) {
  return db::ReadOne<entities::Customer>(ex.QueryOne(stmt, params));
}

// Shared by Create and CreateDefaultCustomer. The two preparing calls must come before
// InsertParams reads the fields, and on success the entity is overwritten with the row the insert
// returns.
Status Insert(db::Executor& ex, entities::Customer& customer) {
  customer.BeforeCreate();
  customer.ApplyInsertDefaults();
  KORVEL_TRY(customer, QueryCustomer(ex, kInsertCustomer, db::InsertParams(customer)));
  return {};
}

// Values go in the order of $1 to $4: organization, search pattern, is_active, is_default. An
// empty search leaves the pattern unset, so it is bound as NULL and matches everything.
db::Params FilterParams(const CustomerListFilter& filter) {
  std::optional<std::string> pattern;
  if (!filter.search.empty()) pattern = util::LikePattern(filter.search);
  db::Params params = db::Params::Of(filter.organization_id, pattern);
  for (const auto& flag : {filter.is_active, filter.is_default}) {
    // Tests whether the flag was given, not whether it is true: is_active = false binds false and
    // lists the inactive customers, while an unset flag binds NULL and lists both kinds.
    if (flag) {
      params.Add(*flag);
    } else {
      params.Add(nullptr);
    }
  }
  return params;
}

// The sort is chosen first because both forms exist for each order. A single filter, even a flag
// set to false, leads to the filtered form.
ListQuery CustomerListQuery(const CustomerListFilter& filter, CustomerOrder order) {
  const SortedList& sorted = ListStatements(order.field, order.descending);
  if (filter.search.empty() && !filter.is_active && !filter.is_default) {
    return {kCountCustomersOfOrganization, sorted.of_organization,
            db::Params::Of(filter.organization_id)};
  }
  return {kCountCustomers, sorted.filtered, FilterParams(filter)};
}

// Held until the transaction ends (see kLockOrganizationCustomers).
Status LockOrganization(db::Executor& tx, const util::Uuid& organization_id) {
  // Waits while another transaction holds the lock of the same organization. The lock is released
  // at commit or rollback, so outside an open transaction it would end with this statement and
  // protect nothing after it. Two organizations whose ids hash alike would merely wait for each
  // other.
  KORVEL_CHECK(tx.Exec(kLockOrganizationCustomers, db::Params::Of(organization_id)));
  return {};
}

}  // namespace

class CustomerRepositoryImpl final : public CustomerRepository {
 public:
  Status Create(db::Executor& ex, entities::Customer& customer) const override {
    return Insert(ex, customer);
  }

  Result<entities::Customer> GetByID(db::Executor& ex, const util::Uuid& id) const override {
    return QueryCustomer(ex, kSelectCustomerByID, db::Params::Of(id));
  }

  Result<entities::Customer> GetByIDAndOrganization(
      db::Executor& ex, const util::Uuid& id, const util::Uuid& organization_id) const override {
    return QueryCustomer(ex, kSelectCustomerByIDAndOrganization,
                         db::Params::Of(id, organization_id));
  }

  Result<entities::Customer> GetByEmail(db::Executor& ex, const std::string& email,
                                        const util::Uuid& organization_id) const override {
    return QueryCustomer(ex, kSelectCustomerByEmail, db::Params::Of(email, organization_id));
  }

  Result<entities::Customer> GetDefaultCustomer(db::Executor& ex,
                                                const util::Uuid& organization_id) const override {
    return QueryCustomer(ex, kSelectDefaultCustomer, db::Params::Of(organization_id, true));
  }

  Result<CustomerPage> List(db::Executor& ex, const CustomerListFilter& filter, CustomerOrder order,
                            int64_t limit, int64_t offset) const override {
    // The query's parameters start with the filter values alone, which is what the count statement
    // expects; limit and offset are appended for the page afterwards, in the order of its last two
    // placeholders.
    ListQuery query = CustomerListQuery(filter, order);
    CustomerPage page;
    KORVEL_TRY(page.total_count, db::ReadScalar<int64_t>(ex.QueryOne(query.count, query.params)));
    query.params.Add(limit);
    query.params.Add(offset);
    KORVEL_TRY(page.customers, db::ReadRows<entities::Customer>(ex.Exec(query.page, query.params)));
    return page;
  }

  Status Update(db::Executor& ex, entities::Customer& customer) const override {
    // Changed before UpdateParams reads the entity, so the row and the caller's object carry the
    // same time.
    customer.updated_at = util::Now();
    KORVEL_CHECK(ex.Exec(kUpdateCustomer, db::UpdateParams(customer)));
    return {};
  }

  Status Delete(db::Executor& ex, const util::Uuid& id) const override {
    KORVEL_CHECK(ex.Exec(kDeleteCustomer, db::Params::Of(id)));
    return {};
  }

  Status SetAsDefault(db::Executor& tx, const util::Uuid& customer_id,
                      const util::Uuid& organization_id) const override {
    // Has to come before the first update, so that a concurrent change of the default is either
    // finished and visible or still waiting.
    KORVEL_CHECK(LockOrganization(tx, organization_id));
    // Taken once, after the wait for the lock, so that the old and the new default carry the same
    // updated_at.
    const util::Time now = util::Now();
    // Clearing must precede marking: run afterwards, it would match the customer just marked and
    // leave the organization without a default. If the customer is already the default, it is
    // cleared here and marked again by the next statement.
    KORVEL_CHECK(tx.Exec(kClearDefaultCustomer, db::Params::Of(organization_id, true, now)));
    // The affected count is needed because an UPDATE that matches no row is not an error in
    // PostgreSQL.
    KORVEL_TRY(
        const int64_t marked,
        tx.ExecAffected(kMarkDefaultCustomer, db::Params::Of(customer_id, organization_id, now)));
    // The customer was deleted since it was read: the caller rolls back rather than leave no
    // default.
    if (marked == 0) return Fail(NotFoundError());
    return {};
  }

  Result<entities::Customer> CreateDefaultCustomer(
      db::Executor& tx, const util::Uuid& organization_id) const override {
    KORVEL_CHECK(LockOrganization(tx, organization_id));
    // Another caller may have made a default while this one waited for the lock.
    auto existing =
        QueryCustomer(tx, kSelectDefaultCustomer, db::Params::Of(organization_id, true));
    // An existing default is returned as it is, so repeated calls do not add further customers.
    if (existing) return existing;
    // Only "not found" leads on to the insert. Treating another error as a missing default could
    // create a second one.
    if (!existing.error().IsNotFound()) return Fail(existing.error());
    entities::Customer walk_in;
    walk_in.organization_id = organization_id;
    walk_in.name = "Walk In Customer";
    walk_in.is_default = true;
    walk_in.is_active = true;
    walk_in.metadata = entities::Metadata::Empty();
    // Insert replaces walk_in with the stored row, so the customer returned below carries the
    // values the database holds.
    KORVEL_CHECK(Insert(tx, walk_in));
    return walk_in;
  }
};

std::unique_ptr<CustomerRepository> NewCustomerRepository() {
  return std::make_unique<CustomerRepositoryImpl>();
}

}  // namespace korvel::repository
