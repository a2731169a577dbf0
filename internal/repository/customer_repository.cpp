#include "internal/repository/customer_repository.h"

#include <utility>

#include "internal/util/strings.h"

namespace korvel::repository {

namespace {

#define KORVEL_CUSTOMER_COLUMNS                                                         \
  "id, organization_id, name, email, phone, address, is_default, is_active, metadata, " \
  "created_at, updated_at"

// Optional filters are written as "parameter is null or condition", so one fixed statement
// serves every combination of them.
#define KORVEL_CUSTOMER_LIST_WHERE                                         \
  " WHERE organization_id = $1"                                            \
  " AND ($2::text IS NULL OR (name ILIKE $2::text OR email ILIKE $2::text" \
  " OR phone ILIKE $2::text))"                                             \
  " AND ($3::boolean IS NULL OR is_active = $3::boolean)"                  \
  " AND ($4::boolean IS NULL OR is_default = $4::boolean)"

#define KORVEL_CUSTOMER_LIST_SELECT \
  "SELECT " KORVEL_CUSTOMER_COLUMNS " FROM customers" KORVEL_CUSTOMER_LIST_WHERE

const db::ComposedStatement kInsertCustomer{"customers_insert",
                                            db::InsertSql<entities::Customer>()};

constexpr db::Statement kSelectCustomerByID{"customers_select_by_id",
                                            "SELECT " KORVEL_CUSTOMER_COLUMNS
                                            " FROM customers WHERE id = $1 LIMIT 1"};

constexpr db::Statement kSelectCustomerByIDAndOrganization{
    "customers_select_by_id_and_organization",
    "SELECT " KORVEL_CUSTOMER_COLUMNS
    " FROM customers WHERE id = $1 AND organization_id = $2 LIMIT 1"};

constexpr db::Statement kSelectCustomerByEmail{
    "customers_select_by_email",
    "SELECT " KORVEL_CUSTOMER_COLUMNS
    " FROM customers WHERE email = $1 AND organization_id = $2 LIMIT 1"};

constexpr db::Statement kSelectDefaultCustomer{
    "customers_select_default",
    "SELECT " KORVEL_CUSTOMER_COLUMNS
    " FROM customers WHERE organization_id = $1 AND is_default = $2 LIMIT 1"};

constexpr db::Statement kCountCustomers{
    "customers_count", "SELECT count(*) FROM customers" KORVEL_CUSTOMER_LIST_WHERE};

// One statement per accepted sort column and direction; id breaks ties so that pages do not
// overlap.
constexpr db::Statement kListCustomersNewestFirst{
    "customers_list_default",
    KORVEL_CUSTOMER_LIST_SELECT " ORDER BY created_at DESC, id DESC LIMIT $5 OFFSET $6"};
constexpr db::Statement kListCustomersNameAsc{"customers_list_name_asc", KORVEL_CUSTOMER_LIST_SELECT
                                              " ORDER BY name ASC, id ASC LIMIT $5 OFFSET $6"};
constexpr db::Statement kListCustomersNameDesc{"customers_list_name_desc",
                                               KORVEL_CUSTOMER_LIST_SELECT
                                               " ORDER BY name DESC, id DESC LIMIT $5 OFFSET $6"};
constexpr db::Statement kListCustomersEmailAsc{"customers_list_email_asc",
                                               KORVEL_CUSTOMER_LIST_SELECT
                                               " ORDER BY email ASC, id ASC LIMIT $5 OFFSET $6"};
constexpr db::Statement kListCustomersEmailDesc{"customers_list_email_desc",
                                                KORVEL_CUSTOMER_LIST_SELECT
                                                " ORDER BY email DESC, id DESC LIMIT $5 OFFSET $6"};
constexpr db::Statement kListCustomersCreatedAsc{
    "customers_list_created_at_asc",
    KORVEL_CUSTOMER_LIST_SELECT " ORDER BY created_at ASC, id ASC LIMIT $5 OFFSET $6"};
constexpr db::Statement kListCustomersCreatedDesc{
    "customers_list_created_at_desc",
    KORVEL_CUSTOMER_LIST_SELECT " ORDER BY created_at DESC, id DESC LIMIT $5 OFFSET $6"};
constexpr db::Statement kListCustomersUpdatedAsc{
    "customers_list_updated_at_asc",
    KORVEL_CUSTOMER_LIST_SELECT " ORDER BY updated_at ASC, id ASC LIMIT $5 OFFSET $6"};
constexpr db::Statement kListCustomersUpdatedDesc{
    "customers_list_updated_at_desc",
    KORVEL_CUSTOMER_LIST_SELECT " ORDER BY updated_at DESC, id DESC LIMIT $5 OFFSET $6"};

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

constexpr db::Statement kClearDefaultCustomer{
    "customers_clear_default",
    "UPDATE customers SET is_default = false, updated_at = $3 "
    "WHERE organization_id = $1 AND is_default = $2"};

constexpr db::Statement kMarkDefaultCustomer{
    "customers_mark_default",
    "UPDATE customers SET is_default = true, updated_at = $3 "
    "WHERE id = $1 AND organization_id = $2"};

#undef KORVEL_CUSTOMER_LIST_SELECT
#undef KORVEL_CUSTOMER_LIST_WHERE
#undef KORVEL_CUSTOMER_COLUMNS

const db::Statement& ListStatement(CustomerSortField field, bool descending) {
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

Status Insert(db::Executor& ex, entities::Customer& customer) {
  customer.BeforeCreate();
  customer.ApplyInsertDefaults();
  KORVEL_TRY(customer, QueryCustomer(ex, kInsertCustomer, db::InsertParams(customer)));
  return {};
}

db::Params FilterParams(const CustomerListParams& p) {
  db::Params params;
  params.Add(p.organization_id);
  if (p.search.empty()) {
    params.Add(nullptr);
  } else {
    params.Add(util::LikePattern(p.search));
  }
  if (p.is_active) {
    params.Add(*p.is_active);
  } else {
    params.Add(nullptr);
  }
  if (p.is_default) {
    params.Add(*p.is_default);
  } else {
    params.Add(nullptr);
  }
  return params;
}

}  // namespace

Status CustomerRepositoryImpl::Create(entities::Customer& customer) const {
  return Insert(db_, customer);
}

Result<entities::Customer> CustomerRepositoryImpl::GetByID(const util::Uuid& id) const {
  return QueryCustomer(db_, kSelectCustomerByID, db::Params::Of(id));
}

Result<entities::Customer> CustomerRepositoryImpl::GetByIDAndOrganization(
    const util::Uuid& id, const util::Uuid& organization_id) const {
  return QueryCustomer(db_, kSelectCustomerByIDAndOrganization,
                       db::Params::Of(id, organization_id));
}

Result<entities::Customer> CustomerRepositoryImpl::GetByEmail(
    const std::string& email, const util::Uuid& organization_id) const {
  return QueryCustomer(db_, kSelectCustomerByEmail, db::Params::Of(email, organization_id));
}

Result<entities::Customer> CustomerRepositoryImpl::GetDefaultCustomer(
    const util::Uuid& organization_id) const {
  return QueryCustomer(db_, kSelectDefaultCustomer, db::Params::Of(organization_id, true));
}

Result<CustomerPage> CustomerRepositoryImpl::List(const CustomerListParams& p) const {
  db::Params filters = FilterParams(p);
  auto count = db_.QueryOne(kCountCustomers, filters);
  if (!count) return Fail(count.error());
  CustomerPage page;
  page.total_count = db::GetInt((*count)[0]);
  db::Params params = filters;
  params.Add(p.limit);
  params.Add(p.offset);
  auto rows = db_.Exec(ListStatement(p.sort_field, p.descending), params);
  if (!rows) return Fail(rows.error());
  page.customers.reserve(rows->size());
  for (const auto& row : *rows) {
    auto customer = entities::Customer::FromRow(row);
    if (!customer) return Fail(customer.error());
    page.customers.push_back(std::move(*customer));
  }
  return page;
}

Status CustomerRepositoryImpl::Update(entities::Customer& customer) const {
  customer.updated_at = util::Now();
  KORVEL_CHECK(db_.Exec(kUpdateCustomer, db::UpdateParams(customer)));
  return {};
}

Status CustomerRepositoryImpl::Delete(const util::Uuid& id) const {
  auto done = db_.Exec(kDeleteCustomer, db::Params::Of(id));
  if (!done) return Fail(done.error());
  return {};
}

Status CustomerRepositoryImpl::SetAsDefault(const util::Uuid& customer_id,
                                            const util::Uuid& organization_id) const {
  return db_.RunInTransaction([&](db::Executor& ex) -> Status {
    if (auto locked = ex.Exec(kLockOrganizationCustomers, db::Params::Of(organization_id));
        !locked) {
      return Fail(locked.error());
    }
    const util::Time now = util::Now();
    if (auto cleared = ex.Exec(kClearDefaultCustomer, db::Params::Of(organization_id, true, now));
        !cleared) {
      return Fail(cleared.error());
    }
    auto marked =
        ex.ExecAffected(kMarkDefaultCustomer, db::Params::Of(customer_id, organization_id, now));
    if (!marked) return Fail(marked.error());
    // The customer was deleted since it was read: roll back rather than leave no default.
    if (*marked == 0) return Fail(NotFoundError());
    return {};
  });
}

Result<entities::Customer> CustomerRepositoryImpl::CreateDefaultCustomer(
    const util::Uuid& organization_id) const {
  return db_.InTransaction([&](db::Tx& tx) -> Result<entities::Customer> {
    if (auto locked = tx.Exec(kLockOrganizationCustomers, db::Params::Of(organization_id));
        !locked) {
      return Fail(locked.error());
    }
    // Another caller may have made a default while this one waited for the lock.
    auto existing =
        QueryCustomer(tx, kSelectDefaultCustomer, db::Params::Of(organization_id, true));
    if (existing) return existing;
    if (!existing.error().IsNotFound()) return Fail(existing.error());
    entities::Customer walk_in;
    walk_in.organization_id = organization_id;
    walk_in.name = "Walk In Customer";
    walk_in.is_default = true;
    walk_in.is_active = true;
    walk_in.metadata = entities::Metadata::Empty();
    if (auto inserted = Insert(tx, walk_in); !inserted) return Fail(inserted.error());
    return walk_in;
  });
}

}  // namespace korvel::repository
