/*
 * Manages the payment methods of organizations: single-row writes and lookups, lists per
 * organization, and a check whether a name is taken. List and Count take statement and parameters
 * from one function, which uses shorter texts when nothing but the organization is given. Create
 * replaces the caller's object with the stored row, while Update only refreshes its time. The
 * lists are ordered by created_at and then id, which gives rows of equal time a fixed place across
 * pages.
 */
#include "internal/repository/payment_method_repository.h"

#include <utility>

#include "internal/db/records.h"
#include "internal/repository/list_query.h"
#include "internal/util/strings.h"

namespace korvel::repository {

namespace {

const std::string kColumns = db::ColumnList<entities::PaymentMethod>();

// A method created without a configuration stores the JSON document null, not the column
// default; it reads back as no configuration (see StoredParams).
const db::ComposedStatement kInsertPaymentMethod{"payment_methods_insert",
                                                 db::InsertSql<entities::PaymentMethod>()};

const db::ComposedStatement kSelectPaymentMethodByID{
    "payment_methods_select_by_id",
    "SELECT " + kColumns + " FROM payment_methods WHERE id = $1 LIMIT 1"};

const db::ComposedStatement kSelectPaymentMethodsByOrganization{
    "payment_methods_select_by_organization",
    "SELECT " + kColumns +
        " FROM payment_methods WHERE organization_id = $1 ORDER BY created_at, id"};

const db::ComposedStatement kSelectActivePaymentMethodsByOrganization{
    "payment_methods_select_active_by_organization",
    "SELECT " + kColumns +
        " FROM payment_methods WHERE organization_id = $1 AND is_active = $2 "
        "ORDER BY created_at, id"};

// A given configuration is written as it is; the absent one is stored as the JSON null.
const db::ComposedStatement kUpdatePaymentMethod{"payment_methods_update",
                                                 db::UpdateSql<entities::PaymentMethod>()};

constexpr db::Statement kDeletePaymentMethod{"payment_methods_delete",
                                             "DELETE FROM payment_methods WHERE id = $1"};

// The optional filters are written as "parameter is null or condition" so that one fixed
// statement serves every combination.
#define KORVEL_PAYMENT_METHOD_LIST_WHERE                  \
  "WHERE organization_id = $1 "                           \
  "AND ($2::text IS NULL OR type = $2::text) "            \
  "AND ($3::boolean IS NULL OR is_active = $3::boolean) " \
  "AND ($4::text IS NULL OR (name ILIKE $4::text OR processor ILIKE $4::text)) "

// The condition is a macro rather than a std::string so that it joins the literal at compile time,
// as a constexpr Statement needs. Its trailing space separates it from the ORDER BY of the page
// statement.
constexpr db::Statement kCountPaymentMethods{
    "payment_methods_count",
    "SELECT count(*) FROM payment_methods " KORVEL_PAYMENT_METHOD_LIST_WHERE};

const db::ComposedStatement kListPaymentMethods{
    "payment_methods_list", "SELECT " + kColumns +
                                " FROM payment_methods " KORVEL_PAYMENT_METHOD_LIST_WHERE
                                "ORDER BY created_at, id LIMIT $5 OFFSET $6"};

#undef KORVEL_PAYMENT_METHOD_LIST_WHERE

// The list as the back office opens it, with no filter but the organization (see ListQuery):
// the count can be answered from an index of the organization, and the page walks
// idx_payment_methods_organization_created_at_id in its order.
constexpr db::Statement kCountPaymentMethodsOfOrganization{
    "payment_methods_count_of_organization",
    "SELECT count(*) FROM payment_methods WHERE organization_id = $1"};

const db::ComposedStatement kListPaymentMethodsOfOrganization{
    "payment_methods_list_of_organization",
    "SELECT " + kColumns +
        " FROM payment_methods WHERE organization_id = $1 ORDER BY created_at, id "
        "LIMIT $2 OFFSET $3"};

// Answers with one boolean row even when nothing matches. The NULL test on $3 is needed because
// comparing id with NULL is never true and would hide every row when no id is excluded.
constexpr db::Statement kExistsPaymentMethodByName{
    "payment_methods_exists_by_name",
    "SELECT EXISTS (SELECT 1 FROM payment_methods WHERE organization_id = $1 AND name = $2 "
    "AND ($3::uuid IS NULL OR id <> $3::uuid))"};

// Every column as stored: an absent configuration binds the JSON document null (never SQL
// NULL), so the insert's COALESCE to the column default never applies.
db::Params StoredParams(const entities::PaymentMethod& method) { return db::UpdateParams(method); }

// Fills $1 to $4 in order, with NULL for an unset filter so that later positions do not shift. For
// organization X and type T alone the result is X, T, NULL, NULL.
db::Params FilterParams(const PaymentMethodFilters& f) {
  std::optional<std::string> pattern;
  // An empty search counts as none and leaves $4 NULL. Otherwise one pattern is tried against both
  // name and processor, and a hit in either keeps the row.
  if (f.search && !f.search->empty()) pattern = util::LikePattern(*f.search);
  db::Params p = db::Params::Of(f.organization_id, f.type);
  if (f.is_active) {
    p.Add(*f.is_active);
  } else {
    p.Add(nullptr);
  }
  p.Add(pattern);
  return p;
}

ListQuery PaymentMethodListQuery(const PaymentMethodFilters& f) {
  // Agrees with FilterParams that an empty search is no search. is_active set to false does count
  // as a filter. The organization is bound on both paths, so no list crosses organizations.
  if (!f.type && !f.is_active && (!f.search || f.search->empty())) {
    return {kCountPaymentMethodsOfOrganization, kListPaymentMethodsOfOrganization,
            db::Params::Of(f.organization_id)};
  }
  return {kCountPaymentMethods, kListPaymentMethods, FilterParams(f)};
}

// Takes the query's Result unopened and leaves a failed statement to ReadRows, which spares the
// list methods a check of their own.
Result<std::vector<entities::PaymentMethod>> ReadMethods(const Result<pqxx::result>& rows) {
  return db::ReadRows<entities::PaymentMethod>(rows);
}

}  // namespace

class PaymentMethodRepositoryImpl final : public PaymentMethodRepository {
 public:
  Status Create(db::Executor& ex, entities::PaymentMethod& method) const override {
    method.BeforeCreate();
    method.ApplyInsertDefaults();
    // The parameters are built from `method` before the returned row is assigned to it, so one
    // object can serve as input and output.
    KORVEL_TRY(method, db::ReadOne<entities::PaymentMethod>(
                           ex.QueryOne(kInsertPaymentMethod, StoredParams(method))));
    return {};
  }

  Result<entities::PaymentMethod> GetByID(db::Executor& ex, const util::Uuid& id) const override {
    return db::ReadOne<entities::PaymentMethod>(
        ex.QueryOne(kSelectPaymentMethodByID, db::Params::Of(id)));
  }

  Result<std::vector<entities::PaymentMethod>> GetByOrganizationID(
      db::Executor& ex, const util::Uuid& organization_id) const override {
    return ReadMethods(
        ex.Exec(kSelectPaymentMethodsByOrganization, db::Params::Of(organization_id)));
  }

  Result<std::vector<entities::PaymentMethod>> GetActiveByOrganizationID(
      db::Executor& ex, const util::Uuid& organization_id) const override {
    return ReadMethods(
        ex.Exec(kSelectActivePaymentMethodsByOrganization, db::Params::Of(organization_id, true)));
  }

  Status Update(db::Executor& ex, entities::PaymentMethod& method) const override {
    // The caller's object changes before the statement runs, so it carries the new time even when
    // the update fails.
    method.updated_at = util::Now();
    KORVEL_CHECK(ex.Exec(kUpdatePaymentMethod, StoredParams(method)));
    return {};
  }

  Status Delete(db::Executor& ex, const util::Uuid& id) const override {
    KORVEL_CHECK(ex.Exec(kDeletePaymentMethod, db::Params::Of(id)));
    return {};
  }

  Result<std::pair<std::vector<entities::PaymentMethod>, int64_t>> List(
      db::Executor& ex, const PaymentMethodFilters& filters, int64_t limit,
      int64_t offset) const override {
    ListQuery query = PaymentMethodListQuery(filters);
    KORVEL_TRY(const int64_t total,
               db::ReadScalar<int64_t>(ex.QueryOne(query.count, query.params)));
    // The count is done with the parameters by now. With limit 20 and offset 40, a plain list of
    // organization X binds X, 20, 40, and one filtered by type T binds X, T, NULL, NULL, 20, 40.
    query.params.Add(limit);
    query.params.Add(offset);
    KORVEL_TRY(auto methods, ReadMethods(ex.Exec(query.page, query.params)));
    // The total ignores limit and offset: an offset past the last row gives an empty vector beside
    // the full number of matches.
    return std::make_pair(std::move(methods), total);
  }

  Result<int64_t> Count(db::Executor& ex, const PaymentMethodFilters& filters) const override {
    const ListQuery query = PaymentMethodListQuery(filters);
    return db::ReadScalar<int64_t>(ex.QueryOne(query.count, query.params));
  }

  // For a method M named "Cash", asking for "Cash" without an excluded id gives true; with M's id
  // excluded it gives false unless another method of the organization has that name. This lets a
  // method keep its own name when it is edited.
  Result<bool> ExistsByName(db::Executor& ex, const util::Uuid& organization_id,
                            const std::string& name,
                            const std::optional<util::Uuid>& excluded_id) const override {
    return db::ReadScalar<bool>(ex.QueryOne(kExistsPaymentMethodByName,
                                            db::Params::Of(organization_id, name, excluded_id)));
  }
};

// The caller owns the object. It has no members, so one instance can be used with different
// executors.
std::unique_ptr<PaymentMethodRepository> NewPaymentMethodRepository() {
  return std::make_unique<PaymentMethodRepositoryImpl>();
}

}  // namespace korvel::repository
