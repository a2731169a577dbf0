/*
 * Runs the SQL for stock records, one per product and outlet, and turns the rows into entities.
 * Reads bind their parameters by position and, where relations are wanted, load products and
 * outlets with follow-up lookups on the same executor. Stock changes lock the record, create it at
 * 0 when it is missing, and then write the new quantity. That lock lasts only until the
 * transaction ends, so the executor for a stock change has to be an open transaction. Lists pick a
 * general statement or a shorter one for the plain cases, with a count that matches the page.
 */
#include "internal/repository/inventory_repository.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "internal/db/records.h"
#include "internal/entities/entities.h"
#include "internal/repository/list_query.h"
#include "internal/repository/relation_loader.h"
#include "internal/util/strings.h"

namespace korvel::repository {

namespace {

using entities::Inventory;

// Initialized at program start in order of definition, so this has to stay above the composed
// statements that concatenate it.
const std::string kColumns = db::ColumnList<Inventory>();

// The columns prefixed with the table name, for statements that join other tables.
std::string QualifiedColumns() {
  // The joined tables have an id column too, so a bare "id" would be ambiguous in those
  // statements. Fields that are not stored in the table are skipped, and the separator goes before
  // each column but the first: id and quantity give "inventory.id, inventory.quantity".
  std::string out;
  fields::ForEach(Inventory::Fields(), [&](const auto& field) {
    if (!field.InTable()) return;
    if (!out.empty()) out += ", ";
    out += std::string(Inventory::TableName()) + "." + std::string(field.column);
  });
  return out;
}

// One batch: the columns travel as parallel arrays, in column order, and unnest turns them
// into rows.
const db::ComposedStatement kInsertInventoryBatch{
    "inventory_insert_batch",
    "INSERT INTO inventory (" + kColumns +
        ") SELECT * FROM unnest($1::uuid[], $2::uuid[], $3::uuid[], $4::bigint[], $5::bigint[], "
        "$6::timestamptz[])"};

// Has no outlet condition, so one call sets the level on the product's records in all outlets.
constexpr db::Statement kUpdateInventoryReorderLevelByProduct{
    "inventory_update_reorder_level_by_product",
    "UPDATE inventory SET reorder_level = $2, updated_at = $3 WHERE product_id = $1"};

constexpr db::Statement kExistsInventoryByProduct{
    "inventory_exists_by_product", "SELECT EXISTS (SELECT 1 FROM inventory WHERE product_id = $1)"};

const db::ComposedStatement kInsertInventory{"inventory_insert", db::InsertSql<Inventory>()};

const db::ComposedStatement kSelectInventoryByID{
    "inventory_select_by_id", "SELECT " + kColumns + " FROM inventory WHERE id = $1 LIMIT 1"};

const db::ComposedStatement kSelectInventoryByProductAndOutlet{
    "inventory_select_by_product_and_outlet",
    "SELECT " + kColumns + " FROM inventory WHERE product_id = $1 AND outlet_id = $2 LIMIT 1"};

const db::ComposedStatement kSelectInventoryByOutlet{
    "inventory_select_by_outlet",
    "SELECT " + kColumns + " FROM inventory WHERE outlet_id = $1 ORDER BY id"};

const db::ComposedStatement kSelectInventoryByProduct{
    "inventory_select_by_product",
    "SELECT " + kColumns + " FROM inventory WHERE product_id = $1 ORDER BY id"};

// The comparison includes equality: quantity 5 with reorder level 5 is low stock, 6 is not. A
// record at 0 with level 0, as the stock-change rule creates it, is selected too.
const db::ComposedStatement kSelectLowStockByOutlet{
    "inventory_select_low_stock_by_outlet",
    "SELECT " + kColumns +
        " FROM inventory WHERE outlet_id = $1 AND quantity <= reorder_level ORDER BY id"};

const db::ComposedStatement kSelectZeroStockByOutlet{
    "inventory_select_zero_stock_by_outlet",
    "SELECT " + kColumns + " FROM inventory WHERE outlet_id = $1 AND quantity = 0 ORDER BY id"};

// Writes only the flagged columns; the other keeps whatever a concurrent writer left there.
constexpr db::Statement kUpdateInventoryColumns{
    "inventory_update_columns",
    "UPDATE inventory SET "
    "quantity = CASE WHEN $2::boolean THEN $3::bigint ELSE quantity END, "
    "reorder_level = CASE WHEN $4::boolean THEN $5::bigint ELSE reorder_level END, "
    "updated_at = $6 WHERE id = $1"};

constexpr db::Statement kDeleteInventory{"inventory_delete", "DELETE FROM inventory WHERE id = $1"};

// The stock-change rule: lock the record, create it at 0 when missing, write the new quantity.
const db::ComposedStatement kSelectInventoryForUpdate{
    "inventory_select_for_update",
    "SELECT " + kColumns + " FROM inventory WHERE product_id = $1 AND outlet_id = $2 FOR UPDATE"};

// The unique index on (product_id, outlet_id) makes a concurrent first change wait for the
// other transaction and then insert nothing, so one record results.
constexpr db::Statement kInsertInventoryIfMissing{
    "inventory_insert_if_missing",
    "INSERT INTO inventory (id, outlet_id, product_id, quantity, reorder_level, updated_at) "
    "VALUES ($1, $2, $3, 0, 0, $4) ON CONFLICT (product_id, outlet_id) DO NOTHING"};

// The same rule for many products of one outlet at once. The lock follows product-id order, as
// every other stock change does, so concurrent changes never deadlock.
const db::ComposedStatement kSelectInventoryOfProductsForUpdate{
    "inventory_select_of_products_for_update",
    "SELECT " + kColumns +
        " FROM inventory WHERE outlet_id = $1 AND product_id = ANY($2::uuid[]) "
        "ORDER BY product_id FOR UPDATE"};

// The ids ($1) and products ($3) are paired by position, so both arrays need the same length.
// Inserting in product-id order makes concurrent inserts meet in the same order as the locks.
constexpr db::Statement kInsertInventoryOfProductsIfMissing{
    "inventory_insert_of_products_if_missing",
    "INSERT INTO inventory (id, outlet_id, product_id, quantity, reorder_level, updated_at) "
    "SELECT u.id, $2, u.product_id, 0, 0, $4 FROM unnest($1::uuid[], $3::uuid[]) "
    "AS u(id, product_id) ORDER BY u.product_id ON CONFLICT (product_id, outlet_id) DO NOTHING"};

// Each id should appear once in $1: when several source rows match one record, PostgreSQL applies
// just one of them.
constexpr db::Statement kUpdateInventoryQuantities{
    "inventory_update_quantities",
    "UPDATE inventory AS i SET quantity = u.quantity, updated_at = $3 "
    "FROM unnest($1::uuid[], $2::bigint[]) AS u(id, quantity) WHERE i.id = u.id"};

const db::ComposedStatement kUpdateInventoryQuantity{
    "inventory_update_quantity",
    "UPDATE inventory SET quantity = $2, updated_at = $3 WHERE id = $1 RETURNING " + kColumns};

// SUM over no rows is NULL, which COALESCE turns into 0 for an outlet without stock. Otherwise 3
// units at cost 200 and 2 at cost 50 give 700. The inner join leaves out records whose product is
// gone.
constexpr db::Statement kTotalValueByOutlet{
    "inventory_total_value_by_outlet",
    "SELECT COALESCE(SUM(inventory.quantity * products.cost), 0) FROM inventory "
    "JOIN products ON inventory.product_id = products.id WHERE inventory.outlet_id = $1"};

// The list conditions. Records are confined to the organization's outlets; products are
// joined for the search and category conditions, which never match a record without product.
constexpr const char* kListConditions =
    " FROM inventory "
    "JOIN outlets ON outlets.id = inventory.outlet_id "
    "LEFT JOIN products ON products.id = inventory.product_id "
    "WHERE outlets.organization_id = $1 "
    "AND ($2::uuid IS NULL OR inventory.outlet_id = $2::uuid) "
    "AND ($3::uuid IS NULL OR inventory.product_id = $3::uuid) "
    "AND ($4::uuid IS NULL OR products.category_id = $4::uuid) "
    "AND (NOT $5::boolean OR inventory.quantity <= inventory.reorder_level) "
    "AND (NOT $6::boolean OR inventory.quantity = 0) "
    "AND ($7::text IS NULL OR (products.name ILIKE $7::text OR products.sku ILIKE $7::text))";

// Built on the same conditions as the page statement, so the total counts exactly the rows that
// the pages walk through. It uses $1 to $7 only.
const db::ComposedStatement kCountInventory{"inventory_count",
                                            std::string("SELECT count(*)") + kListConditions};

// The record id breaks ties between equal product names, for instance one product in several
// outlets. Without it, rows could move between pages from one query to the next. Records without a
// product have a NULL name and sort last.
const db::ComposedStatement kListInventory{
    "inventory_list", "SELECT " + QualifiedColumns() + kListConditions +
                          " ORDER BY products.name, inventory.id LIMIT $8 OFFSET $9"};

// The stock lists opened most, all of the organization's records or those of one outlet, with
// no other filter (see ListQuery). Their count needs no product: the record's product is a
// left join on its key, which adds no row.
constexpr db::Statement kCountInventoryOfOrganization{
    "inventory_count_of_organization",
    "SELECT count(*) FROM inventory JOIN outlets ON outlets.id = inventory.outlet_id "
    "WHERE outlets.organization_id = $1"};

// Keeps the joins and the ordering of the general list, so choosing this statement changes neither
// the rows nor their order.
const db::ComposedStatement kListInventoryOfOrganization{
    "inventory_list_of_organization",
    "SELECT " + QualifiedColumns() +
        " FROM inventory "
        "JOIN outlets ON outlets.id = inventory.outlet_id "
        "LEFT JOIN products ON products.id = inventory.product_id "
        "WHERE outlets.organization_id = $1 "
        "ORDER BY products.name, inventory.id LIMIT $2 OFFSET $3"};

// The organization is checked even though the outlet is given, so an outlet of another
// organization counts 0.
constexpr db::Statement kCountInventoryOfOutlet{
    "inventory_count_of_outlet",
    "SELECT count(*) FROM inventory JOIN outlets ON outlets.id = inventory.outlet_id "
    "WHERE outlets.organization_id = $1 AND inventory.outlet_id = $2"};

const db::ComposedStatement kListInventoryOfOutlet{
    "inventory_list_of_outlet",
    "SELECT " + QualifiedColumns() +
        " FROM inventory "
        "JOIN outlets ON outlets.id = inventory.outlet_id "
        "LEFT JOIN products ON products.id = inventory.product_id "
        "WHERE outlets.organization_id = $1 AND inventory.outlet_id = $2 "
        "ORDER BY products.name, inventory.id LIMIT $3 OFFSET $4"};

// Attaches Product (with its Category) and/or Outlet to every record.
Status AttachRelations(db::Executor& ex, std::vector<entities::Inventory>& records,
                       bool with_product, bool with_outlet) {
  // Gathers the ids of all records and looks them up in one call, instead of querying once per
  // record. Ids may repeat, as when two records share a product. A failed product lookup returns
  // before the outlets are read.
  if (with_product) {
    std::vector<util::Uuid> ids;
    for (const auto& r : records) ids.push_back(r.product_id);
    auto products = relations::ProductsWithCategory(ex, ids);
    if (!products) return Fail(products.error());
    for (auto& r : records) r.Product = relations::Find(*products, r.product_id);
  }
  if (with_outlet) {
    std::vector<util::Uuid> ids;
    for (const auto& r : records) ids.push_back(r.outlet_id);
    auto outlets = relations::Outlets(ex, ids);
    if (!outlets) return Fail(outlets.error());
    for (auto& r : records) r.Outlet = relations::Find(*outlets, r.outlet_id);
  }
  return {};
}

// Takes the query's outcome unopened, so a caller can pass Exec straight in and a failed query
// comes back as this function's error. The relations are read only after the rows have been
// converted.
Result<std::vector<entities::Inventory>> ReadWithRelations(db::Executor& ex,
                                                           const Result<pqxx::result>& rows,
                                                           bool with_product, bool with_outlet) {
  KORVEL_TRY(auto records, db::ReadRows<Inventory>(rows));
  KORVEL_CHECK(AttachRelations(ex, records, with_product, with_outlet));
  return records;
}

// The order of the calls is the numbering of kListConditions: organization is $1, search is $7. An
// unset optional has to arrive as NULL, which is what switches its condition off.
db::Params FilterParams(const InventoryFilters& f) {
  db::Params p;
  p.Add(f.organization_id);
  p.Add(f.outlet_id);
  p.Add(f.product_id);
  p.Add(f.category_id);
  p.Add(f.low_stock);
  p.Add(f.zero_stock);
  if (f.search && !f.search->empty()) {
    p.Add(util::LikePattern(*f.search));
  } else {
    // The empty slot still has to be bound, because List appends the limit and offset afterwards
    // and they must land on $8 and $9.
    p.Add(nullptr);
  }
  return p;
}

// Returns the count and page statements with the parameters both share. The limit and offset are
// left for the caller to append, so their numbers in each page statement follow the parameter
// count here: $2 and $3 after one, $3 and $4 after two, $8 and $9 after seven.
ListQuery InventoryListQuery(const InventoryFilters& f) {
  // An empty search counts as no search, as it does in FilterParams. A new filter must be added to
  // this test too, or the short statements would silently ignore it.
  const bool at_most_outlet = !f.product_id && !f.category_id && !f.low_stock && !f.zero_stock &&
                              (!f.search || f.search->empty());
  // Has to come before the next test, which also holds when an outlet is set and would then list
  // the whole organization.
  if (at_most_outlet && f.outlet_id) {
    return {kCountInventoryOfOutlet, kListInventoryOfOutlet,
            db::Params::Of(f.organization_id, *f.outlet_id)};
  }
  if (at_most_outlet) {
    return {kCountInventoryOfOrganization, kListInventoryOfOrganization,
            db::Params::Of(f.organization_id)};
  }
  return {kCountInventory, kListInventory, FilterParams(f)};
}

// Steps of the stock-change rule on `ex`; `next` turns the locked quantity into the new one.
// A failed insert of the missing record reads "<insert_failure>: <cause>".
Result<StockChange> ChangeStock(db::Executor& ex, const util::Uuid& product_id,
                                const util::Uuid& outlet_id,
                                const std::function<void(entities::Inventory&)>& next,
                                const std::string& insert_failure) {
  // The row lock is what makes reading, computing and writing one step: a second change to the
  // same record waits here until the first transaction ends. On an executor that commits each
  // statement by itself, the lock would be gone before the update.
  auto row = ex.QueryOne(kSelectInventoryForUpdate, db::Params::Of(product_id, outlet_id));
  if (!row) {
    // Only a missing record leads to the insert; other failures are returned unchanged.
    if (!row.error().IsNotFound()) return Fail(row.error());
    auto inserted =
        ex.Exec(kInsertInventoryIfMissing,
                db::Params::Of(util::Uuid::NewV4(), outlet_id, product_id, util::Now()));
    if (!inserted) return Fail(Wrap(insert_failure, inserted.error()));
    // The insert may have added nothing because another transaction created the record first.
    // Reading again locks whichever record now exists, with its real quantity, rather than
    // assuming 0.
    row = ex.QueryOne(kSelectInventoryForUpdate, db::Params::Of(product_id, outlet_id));
    if (!row) return Fail(row.error());
  }
  KORVEL_TRY(Inventory record, db::ReadRow<Inventory>(*row));
  StockChange change;
  // Taken before `next` runs, since that changes the record in place. A record created just above
  // reports 0 here.
  change.previous_quantity = record.quantity;
  next(record);
  // Only the quantity is taken from what `next` changed; edits it made to other fields are not
  // stored. The row comes back from the database, so the reported new quantity is the stored one.
  // Setting a record of 10 to 4 reports previous 10 and new 4.
  KORVEL_TRY(change.inventory, db::ReadOne<Inventory>(ex.QueryOne(
                                   kUpdateInventoryQuantity,
                                   db::Params::Of(record.id, record.quantity, util::Now()))));
  change.new_quantity = change.inventory.quantity;
  return change;
}

constexpr const char* kCreateRecordFailed = "failed to create inventory record";

// A PostgreSQL array literal of integers: {1,2,3}.
std::string IntArrayLiteral(const std::vector<int64_t>& values) {
  // The comma goes before each value but the first, so an empty vector gives {}, which PostgreSQL
  // reads as an empty array.
  std::string literal = "{";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) literal += ",";
    literal += std::to_string(values[i]);
  }
  return literal + "}";
}

// A PostgreSQL array literal of timestamps: {"2025-03-15T10:00:00Z",...}.
std::string TimeArrayLiteral(const std::vector<util::Time>& values) {
  std::string literal = "{";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) literal += ",";
    literal.push_back('"');
    literal += util::FormatRFC3339(values[i]);
    literal.push_back('"');
  }
  return literal + "}";
}

}  // namespace

namespace {

// The outlet's records of the products, locked, by product id.
Result<std::map<util::Uuid, Inventory>> LockRecordsOfProducts(
    db::Executor& ex, const util::Uuid& outlet_id, const std::vector<util::Uuid>& products) {
  // Products without a record are simply absent from the rows, so the caller finds them by
  // comparing sizes. The locks are held until the transaction ends.
  KORVEL_TRY(auto records, db::ReadRows<Inventory>(ex.Exec(kSelectInventoryOfProductsForUpdate,
                                                           db::Params::Of(outlet_id, products))));
  std::map<util::Uuid, Inventory> out;
  for (auto& record : records) {
    // The key is copied out first, so it does not depend on a record that is being moved from.
    const util::Uuid product_id = record.product_id;
    out.emplace(product_id, std::move(record));
  }
  return out;
}

}  // namespace

class InventoryRepositoryImpl final : public InventoryRepository {
 public:
  // Rows per INSERT of BulkCreate.
  static constexpr size_t kBulkBatchSize = 100;

  // Sends the records in slices: 250 of them go as 0 to 99, 100 to 199 and 200 to 249, and an
  // empty vector sends nothing. Each slice is its own statement, so if a later one fails, the
  // earlier ones are undone only when the executor is a transaction that the caller rolls back.
  Status BulkCreate(db::Executor& ex, std::vector<entities::Inventory>& records) const override {
    for (size_t start = 0; start < records.size(); start += kBulkBatchSize) {
      const size_t end = std::min(records.size(), start + kBulkBatchSize);
      std::vector<util::Uuid> ids, outlet_ids, product_ids;
      std::vector<int64_t> quantities, reorder_levels;
      std::vector<util::Time> updated;
      for (size_t i = start; i < end; ++i) {
        entities::Inventory& record = records[i];
        // Runs before the values are copied into the arrays, so that whatever it sets on the
        // record is also what gets inserted.
        entities::PrepareForInsert(record);
        ids.push_back(record.id);
        outlet_ids.push_back(record.outlet_id);
        product_ids.push_back(record.product_id);
        quantities.push_back(record.quantity);
        reorder_levels.push_back(record.reorder_level);
        updated.push_back(record.updated_at);
      }
      // The arrays must follow the column order of kColumns, because the statement selects the
      // unnested columns by position. A column added to the entity needs its own array here and
      // its own typed parameter in the statement.
      db::Params params = db::Params::Of(ids, outlet_ids, product_ids);
      params.Add(IntArrayLiteral(quantities));
      params.Add(IntArrayLiteral(reorder_levels));
      params.Add(TimeArrayLiteral(updated));
      KORVEL_CHECK(ex.Exec(kInsertInventoryBatch, params));
    }
    return {};
  }

  // Succeeds even when the product has no records, since the number of changed rows is not looked
  // at.
  Status UpdateReorderLevel(db::Executor& ex, const util::Uuid& product_id,
                            int64_t reorder_level) const override {
    KORVEL_CHECK(ex.Exec(kUpdateInventoryReorderLevelByProduct,
                         db::Params::Of(product_id, reorder_level, util::Now())));
    return {};
  }

  // EXISTS answers with one row in either case, so a product without records reads as false and
  // not as a not-found error.
  Result<bool> ExistsByProduct(db::Executor& ex, const util::Uuid& product_id) const override {
    return db::ReadScalar<bool>(ex.QueryOne(kExistsInventoryByProduct, db::Params::Of(product_id)));
  }

  Status Create(db::Executor& ex, entities::Inventory& record) const override {
    entities::PrepareForInsert(record);
    // The caller's record is replaced by the row the insert returned, so it ends up holding the
    // stored values.
    KORVEL_TRY(record,
               db::ReadOne<Inventory>(ex.QueryOne(kInsertInventory, db::InsertParams(record))));
    return {};
  }

  Result<entities::Inventory> GetByID(db::Executor& ex, const util::Uuid& id) const override {
    return db::ReadOne<Inventory>(ex.QueryOne(kSelectInventoryByID, db::Params::Of(id)));
  }

  Result<entities::Inventory> GetWithRelations(db::Executor& ex,
                                               const util::Uuid& id) const override {
    KORVEL_TRY(Inventory record, GetByID(ex, id));
    // Wrapped in a vector of one to go through the same relation loading as the lists.
    std::vector<entities::Inventory> one{std::move(record)};
    KORVEL_CHECK(AttachRelations(ex, one, true, true));
    return std::move(one.front());
  }

  Result<entities::Inventory> GetByProductAndOutlet(db::Executor& ex, const util::Uuid& product_id,
                                                    const util::Uuid& outlet_id) const override {
    return db::ReadOne<Inventory>(
        ex.QueryOne(kSelectInventoryByProductAndOutlet, db::Params::Of(product_id, outlet_id)));
  }

  // Attaches products but leaves Outlet unloaded, as do the low-stock and zero-stock lists.
  // GetByProduct does the reverse.
  Result<std::vector<entities::Inventory>> GetByOutlet(db::Executor& ex,
                                                       const util::Uuid& outlet_id) const override {
    return ReadWithRelations(ex, ex.Exec(kSelectInventoryByOutlet, db::Params::Of(outlet_id)), true,
                             false);
  }

  Result<std::vector<entities::Inventory>> GetByProduct(
      db::Executor& ex, const util::Uuid& product_id) const override {
    return ReadWithRelations(ex, ex.Exec(kSelectInventoryByProduct, db::Params::Of(product_id)),
                             false, true);
  }

  Result<std::vector<entities::Inventory>> GetLowStock(db::Executor& ex,
                                                       const util::Uuid& outlet_id) const override {
    return ReadWithRelations(ex, ex.Exec(kSelectLowStockByOutlet, db::Params::Of(outlet_id)), true,
                             false);
  }

  Result<std::vector<entities::Inventory>> GetZeroStock(
      db::Executor& ex, const util::Uuid& outlet_id) const override {
    return ReadWithRelations(ex, ex.Exec(kSelectZeroStockByOutlet, db::Params::Of(outlet_id)), true,
                             false);
  }

  // Writes the given quantity as an absolute value without reading the stored one, so it suits
  // corrections; changes relative to the current stock belong in AdjustQuantity. With neither
  // column flagged, it still moves updated_at.
  Status Update(db::Executor& ex, entities::Inventory& record,
                InventoryColumns columns) const override {
    record.updated_at = util::Now();
    KORVEL_TRY(const int64_t affected,
               ex.ExecAffected(
                   kUpdateInventoryColumns,
                   db::Params::Of(record.id, columns.quantity, record.quantity,
                                  columns.reorder_level, record.reorder_level, record.updated_at)));
    // The update matches on id alone, so zero affected rows means that the record does not exist.
    if (affected == 0) return Fail(NotFoundError());
    return {};
  }

  // Deleting an id that does not exist succeeds, unlike Update, which reports it as not found.
  Status Delete(db::Executor& ex, const util::Uuid& id) const override {
    KORVEL_CHECK(ex.Exec(kDeleteInventory, db::Params::Of(id)));
    return {};
  }

  // The delta is applied to the quantity read under the lock, not to one the caller saw earlier,
  // so overlapping changes to one record build on each other. A missing record is created first
  // and the delta is then applied to 0.
  Result<StockChange> AdjustQuantity(db::Executor& ex, const util::Uuid& product_id,
                                     const util::Uuid& outlet_id, int64_t delta) const override {
    return ChangeStock(
        ex, product_id, outlet_id, [delta](entities::Inventory& r) { r.UpdateQuantity(delta); },
        kCreateRecordFailed);
  }

  Result<entities::Inventory> SetQuantity(db::Executor& ex, const util::Uuid& product_id,
                                          const util::Uuid& outlet_id,
                                          int64_t quantity) const override {
    // A negative target is stored as 0, so -5 empties the stock instead of failing.
    const int64_t target = quantity < 0 ? 0 : quantity;
    KORVEL_TRY(StockChange change,
               ChangeStock(
                   ex, product_id, outlet_id,
                   [target](entities::Inventory& r) { r.quantity = target; }, kCreateRecordFailed));
    return std::move(change.inventory);
  }

  // Returns one result per entry, in the order given, while each product is locked and written
  // once. For entries A, B, A, two records are locked, and the third result starts from the
  // quantity that the first one left.
  Result<std::vector<StockChange>> AdjustQuantities(
      db::Executor& ex, const util::Uuid& outlet_id,
      const std::vector<std::pair<util::Uuid, int64_t>>& changes) const override {
    std::vector<StockChange> out;
    if (changes.empty()) return out;
    std::vector<util::Uuid> products;
    products.reserve(changes.size());
    for (const auto& change : changes) products.push_back(change.first);
    // Sorting has to come first because unique removes only neighbouring duplicates: A, B, A
    // becomes A, B. The size checks below rely on a list without repeats.
    std::sort(products.begin(), products.end());
    products.erase(std::unique(products.begin(), products.end()), products.end());

    KORVEL_TRY(auto records, LockRecordsOfProducts(ex, outlet_id, products));
    // The map holds at most one record per requested product, so a smaller size means that some
    // are missing.
    if (records.size() < products.size()) {
      std::vector<util::Uuid> ids;
      std::vector<util::Uuid> missing;
      for (const auto& product_id : products) {
        if (records.contains(product_id)) continue;
        ids.push_back(util::Uuid::NewV4());
        missing.push_back(product_id);
      }
      // Both arrays were filled in the same loop, so each new id belongs to the product at its
      // position. An id goes unused when another transaction has already created that record.
      auto inserted = ex.Exec(kInsertInventoryOfProductsIfMissing,
                              db::Params::Of(ids, outlet_id, missing, util::Now()));
      if (!inserted) return Fail(Wrap(kCreateRecordFailed, inserted.error()));
      // Reads the whole set again, so records created here and those created meanwhile by others
      // both arrive locked and with their current quantity.
      KORVEL_TRY(records, LockRecordsOfProducts(ex, outlet_id, products));
      // From here on there is a record for each product, which the at() lookup below needs in
      // order not to throw.
      if (records.size() < products.size()) return Fail(NotFoundError());
    }

    // One timestamp serves all results and the final update, so the returned records carry the
    // updated_at that is stored.
    const util::Time now = util::Now();
    out.reserve(changes.size());
    for (const auto& [product_id, delta] : changes) {
      // A reference, so the new quantity stays in the map for a later entry of the same product
      // and for the final write.
      Inventory& record = records.at(product_id);
      StockChange change;
      change.previous_quantity = record.quantity;
      record.UpdateQuantity(delta);
      record.updated_at = now;
      change.new_quantity = record.quantity;
      // Copied rather than moved, because the map's record is still needed after this entry.
      change.inventory = record;
      out.push_back(std::move(change));
    }
    std::vector<util::Uuid> ids;
    std::vector<int64_t> quantities;
    // Walks the map and not the entries, so each record id is sent once with its final quantity,
    // even if several entries changed it.
    for (const auto& [product_id, record] : records) {
      ids.push_back(record.id);
      quantities.push_back(record.quantity);
    }
    KORVEL_CHECK(
        ex.Exec(kUpdateInventoryQuantities, db::Params::Of(ids, IntArrayLiteral(quantities), now)));
    return out;
  }

  // Runs the full lock, create and write steps for one product at a time and stops at the first
  // failure. Changes already made stay in the caller's transaction until it rolls back. A failed
  // insert names the product: "failed to create inventory record for product <id>: <cause>".
  Status BulkAdjustQuantity(db::Executor& ex, const std::map<util::Uuid, int64_t>& deltas,
                            const util::Uuid& outlet_id) const override {
    // The map is ordered by product id, so concurrent bulk changes lock in the same order.
    for (const auto& [product_id, delta] : deltas) {
      // Before C++20 a lambda may not capture a structured binding, while a plain copy can be
      // captured under any standard.
      const int64_t d = delta;
      KORVEL_CHECK(ChangeStock(
          ex, product_id, outlet_id, [d](entities::Inventory& r) { r.UpdateQuantity(d); },
          std::string(kCreateRecordFailed) + " for product " + product_id.ToString()));
    }
    return {};
  }

  Result<double> GetTotalValueByOutlet(db::Executor& ex,
                                       const util::Uuid& outlet_id) const override {
    return db::ReadScalar<double>(ex.QueryOne(kTotalValueByOutlet, db::Params::Of(outlet_id)));
  }

  // The count runs first, while the parameters hold only the conditions. With an outlet filter
  // alone they are organization and outlet; a limit of 20 and an offset of 40 then become $3 and
  // $4. A page past the end has no records but still carries the total.
  Result<InventoryPage> List(db::Executor& ex, const InventoryFilters& filters, int64_t limit,
                             int64_t offset) const override {
    ListQuery query = InventoryListQuery(filters);
    KORVEL_TRY(const int64_t total,
               db::ReadScalar<int64_t>(ex.QueryOne(query.count, query.params)));
    query.params.Add(limit);
    query.params.Add(offset);
    KORVEL_TRY(auto records, ReadWithRelations(ex, ex.Exec(query.page, query.params), true, true));
    return InventoryPage{std::move(records), total};
  }

  // Chooses its statement the same way as List, so equal filters over unchanged data give the same
  // number as the page's total.
  Result<int64_t> Count(db::Executor& ex, const InventoryFilters& filters) const override {
    const ListQuery query = InventoryListQuery(filters);
    return db::ReadScalar<int64_t>(ex.QueryOne(query.count, query.params));
  }
};

// The caller owns the returned object and sees only the interface.
std::unique_ptr<InventoryRepository> NewInventoryRepository() {
  return std::make_unique<InventoryRepositoryImpl>();
}

}  // namespace korvel::repository
