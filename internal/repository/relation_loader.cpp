/*
 * Turns lists of ids into records with one query per table, so that attaching relations to many
 * rows does not cost a query per row. The public functions pick a statement and hand it to Load,
 * which gives a map by id, or to LoadList, which gives the rows as a vector; Load is itself built
 * on LoadList. Both work on the distinct ids and pass the first error up instead of a partial
 * result. ProductsWithCategory chains two such loads.
 */
#include "internal/repository/relation_loader.h"

#include <algorithm>
#include <utility>

#include "internal/db/records.h"

namespace korvel::repository::relations {

namespace {

// Every column of Record's table, for the rows matching `condition` ($1 is a uuid[]).
template <class Record>
db::ComposedStatement RowsWhere(const char* name, const char* condition) {
  // The condition is pasted into the SQL as it stands, so it must be fixed text such as kIDIn; ids
  // travel as the bound $1. The column list comes from Record, so the statement must later be
  // loaded with that same Record type, whose FromRow reads the row.
  return {name, "SELECT " + db::ColumnList<Record>() + " FROM " + Record::TableName() + " WHERE " +
                    condition};
}

// One array parameter keeps the SQL text the same for any number of ids, so a single named
// statement serves them; an IN list would need a new text for every count.
constexpr const char* kIDIn = "id = ANY($1::uuid[])";

// This and the composed statements below are joined at run time during static initialization, so a
// static initializer in another source file must not call these loaders: the order between files
// is not fixed.
const db::ComposedStatement kProductsByIDs =
    RowsWhere<entities::Product>("relations_products_by_ids", kIDIn);
const db::ComposedStatement kCategoriesByIDs =
    RowsWhere<entities::Category>("relations_categories_by_ids", kIDIn);
const db::ComposedStatement kOutletsByIDs =
    RowsWhere<entities::Outlet>("relations_outlets_by_ids", kIDIn);
const db::ComposedStatement kOrganizationsByIDs =
    RowsWhere<entities::Organization>("relations_organizations_by_ids", kIDIn);
const db::ComposedStatement kOrdersByIDs =
    RowsWhere<entities::Order>("relations_orders_by_ids", kIDIn);
const db::ComposedStatement kUsersByIDs =
    RowsWhere<entities::User>("relations_users_by_ids", kIDIn);
const db::ComposedStatement kProductVariantsByIDs =
    RowsWhere<entities::ProductVariant>("relations_product_variants_by_ids", kIDIn);
const db::ComposedStatement kPaymentMethodsByIDs =
    RowsWhere<entities::PaymentMethod>("relations_payment_methods_by_ids", kIDIn);

const db::ComposedStatement kPaymentsByIDs =
    RowsWhere<entities::Payment>("relations_payments_by_ids", kIDIn);
// Matches on the order, not the payment's own id, so one order can give several rows or none. That
// is why PaymentsOfOrders returns a list and not a map by the ids asked for.
const db::ComposedStatement kPaymentsOfOrders =
    RowsWhere<entities::Payment>("relations_payments_of_orders", "order_id = ANY($1::uuid[])");

// Allocations are read by their own row reader.
constexpr db::Statement kAllocationsOfPayments{
    "relations_payment_order_items_of_payments",
    "SELECT id, payment_id, order_item_id, amount, created_at, updated_at "
    "FROM payment_order_items WHERE payment_id = ANY($1::uuid[])"};

// The distinct non-nil ids, sorted.
std::vector<util::Uuid> Distinct(const std::vector<util::Uuid>& ids) {
  std::vector<util::Uuid> wanted;
  wanted.reserve(ids.size());
  for (const auto& id : ids) {
    if (!id.IsNil()) wanted.push_back(id);
  }
  // std::unique drops only neighbouring repeats, so the sort has to come first. For example, the
  // ids B, nil, A, B become B, A, B after the loop, then A, B, B, then A, B.
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  return wanted;
}

template <class Record>
Result<std::vector<Record>> LoadList(db::Executor& ex, const db::Statement& stmt,
                                     const std::vector<util::Uuid>& ids) {
  std::vector<util::Uuid> wanted = Distinct(ids);
  std::vector<Record> out;
  // With nothing left to look up, the answer is an empty list and success, without a round trip to
  // the database.
  if (wanted.empty()) return out;
  KORVEL_TRY(const auto rows, ex.Exec(stmt, db::Params::Of(wanted)));
  out.reserve(rows.size());
  for (const auto& row : rows) {
    // A row that cannot be read fails the whole load, so a caller does not mistake a shortened
    // list for missing rows.
    KORVEL_TRY(auto record, Record::FromRow(row));
    out.push_back(std::move(record));
  }
  return out;
}

template <class Record>
Result<ByID<Record>> Load(db::Executor& ex, const db::Statement& stmt,
                          const std::vector<util::Uuid>& ids) {
  KORVEL_TRY(auto records, LoadList<Record>(ex, stmt, ids));
  ByID<Record> out;
  for (auto& record : records) {
    // Copied out first, because the next line moves the record away and the map would otherwise
    // take its key from a moved-from object.
    auto id = record.id;
    // Records are held by shared pointer, so several rows naming the same id can point at one
    // object; a change made through one of them is seen by the others.
    out.emplace(id, std::make_shared<Record>(std::move(record)));
  }
  return out;
}

}  // namespace

Result<ByID<entities::Product>> Products(db::Executor& ex, const std::vector<util::Uuid>& ids) {
  return Load<entities::Product>(ex, kProductsByIDs, ids);
}

Result<ByID<entities::Category>> Categories(db::Executor& ex, const std::vector<util::Uuid>& ids) {
  return Load<entities::Category>(ex, kCategoriesByIDs, ids);
}

Result<ByID<entities::Outlet>> Outlets(db::Executor& ex, const std::vector<util::Uuid>& ids) {
  return Load<entities::Outlet>(ex, kOutletsByIDs, ids);
}

Result<ByID<entities::Organization>> Organizations(db::Executor& ex,
                                                   const std::vector<util::Uuid>& ids) {
  return Load<entities::Organization>(ex, kOrganizationsByIDs, ids);
}

Result<ByID<entities::Order>> Orders(db::Executor& ex, const std::vector<util::Uuid>& ids) {
  return Load<entities::Order>(ex, kOrdersByIDs, ids);
}

Result<ByID<entities::Payment>> Payments(db::Executor& ex, const std::vector<util::Uuid>& ids) {
  return Load<entities::Payment>(ex, kPaymentsByIDs, ids);
}

Result<ByID<entities::User>> Users(db::Executor& ex, const std::vector<util::Uuid>& ids) {
  return Load<entities::User>(ex, kUsersByIDs, ids);
}

Result<ByID<entities::ProductVariant>> ProductVariants(db::Executor& ex,
                                                       const std::vector<util::Uuid>& ids) {
  return Load<entities::ProductVariant>(ex, kProductVariantsByIDs, ids);
}

Result<ByID<entities::PaymentMethod>> PaymentMethods(db::Executor& ex,
                                                     const std::vector<util::Uuid>& ids) {
  return Load<entities::PaymentMethod>(ex, kPaymentMethodsByIDs, ids);
}

Result<std::vector<entities::Payment>> PaymentsOfOrders(db::Executor& ex,
                                                        const std::vector<util::Uuid>& order_ids) {
  return LoadList<entities::Payment>(ex, kPaymentsOfOrders, order_ids);
}

Result<std::vector<entities::PaymentOrderItem>> AllocationsOfPayments(
    db::Executor& ex, const std::vector<util::Uuid>& payment_ids) {
  return LoadList<entities::PaymentOrderItem>(ex, kAllocationsOfPayments, payment_ids);
}

Result<ByID<entities::Product>> ProductsWithCategory(db::Executor& ex,
                                                     const std::vector<util::Uuid>& ids) {
  KORVEL_TRY(auto products, Products(ex, ids));
  std::vector<util::Uuid> category_ids;
  category_ids.reserve(products.size());
  // Products of one category add its id repeatedly; the load drops the repeats. Three products in
  // categories C, C and D send two ids.
  for (const auto& [id, product] : products) category_ids.push_back(product->category_id);
  KORVEL_TRY(const auto categories, Categories(ex, category_ids));
  // Find gives nullptr for a category that has no row, so readers must check Category before using
  // it. Products of the same category share one Category object.
  for (auto& [id, product] : products) product->Category = Find(categories, product->category_id);
  return products;
}

}  // namespace korvel::repository::relations
