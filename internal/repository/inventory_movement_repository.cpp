/*
 * Keeps the ledger of stock movements: it inserts rows singly or in bulk and reads them back by
 * id, order, payment, reference, product and outlet, or filters. Reads that return related records
 * go through one path, which turns the result into entities and then loads each requested relation
 * for all rows together, so the number of loader calls does not grow with the rows. A filtered
 * list picks its count and page statements as a pair with shared parameters, and the separate
 * count uses the same choice. The class has no state; all statements of a call run on the executor
 * it is given.
 */
#include "internal/repository/inventory_movement_repository.h"

#include <unordered_map>
#include <utility>

#include "internal/db/records.h"
#include "internal/entities/entities.h"
#include "internal/repository/list_query.h"
#include "internal/repository/relation_loader.h"
#include "internal/util/strings.h"

namespace korvel::repository {

namespace {

// Sale rows carry minus the units taken out, refund rows plus the units put back.
constexpr db::Statement kUnitsOutByOrderItem{
    "inventory_movements_units_out_by_order_item",
    "SELECT metadata->>'order_item_id', "
    "COALESCE(SUM(-COALESCE(applied_quantity, quantity)), 0) "
    "FROM inventory_movements WHERE order_id = $1 AND movement_type IN ('sale', 'refund') "
    "AND metadata ? 'order_item_id' GROUP BY 1"};

using entities::InventoryMovement;

// Initialised before the statements below that splice it in, so it must stay above them.
const std::string kColumns = db::ColumnList<InventoryMovement>();

// The columns prefixed with the table name, for statements that join other tables.
std::string QualifiedColumns() {
  // The joined products table has an id of its own, so a bare "id" would be ambiguous. Columns
  // come out in the order of the field list, for example "inventory_movements.id,
  // inventory_movements.outlet_id".
  std::string out;
  fields::ForEach(InventoryMovement::Fields(), [&](const auto& field) {
    if (!field.InTable()) return;
    if (!out.empty()) out += ", ";
    out += std::string(InventoryMovement::TableName()) + "." + std::string(field.column);
  });
  return out;
}

const db::ComposedStatement kInsertMovement{"inventory_movements_insert",
                                            db::InsertSql<InventoryMovement>()};

// Many rows in one statement.
const db::ComposedStatement kInsertMovements{"inventory_movements_insert_many",
                                             db::InsertRowsSql<InventoryMovement>()};

const db::ComposedStatement kSelectMovementByID{
    "inventory_movements_select_by_id",
    "SELECT " + kColumns + " FROM inventory_movements WHERE id = $1 LIMIT 1"};

// The list conditions. Every column is the ledger row's own; products are joined for the
// search only, which never matches a row without its product.
constexpr const char* kListConditions =
    " FROM inventory_movements "
    "LEFT JOIN products ON inventory_movements.product_id = products.id "
    "WHERE ($1::uuid IS NULL OR inventory_movements.organization_id = $1::uuid) "
    "AND ($2::uuid IS NULL OR inventory_movements.outlet_id = $2::uuid) "
    "AND ($3::uuid IS NULL OR inventory_movements.product_id = $3::uuid) "
    "AND ($4::uuid IS NULL OR inventory_movements.order_id = $4::uuid) "
    "AND ($5::uuid IS NULL OR inventory_movements.payment_id = $5::uuid) "
    "AND ($6::uuid IS NULL OR inventory_movements.user_id = $6::uuid) "
    "AND ($7::text IS NULL OR inventory_movements.movement_type = $7::text) "
    "AND ($8::text IS NULL OR inventory_movements.reference_type = $8::text) "
    "AND ($9::text IS NULL OR (products.id IS NOT NULL AND (products.name ILIKE $9::text "
    "OR inventory_movements.reason ILIKE $9::text))) "
    "AND ($10::timestamptz IS NULL OR inventory_movements.created_at >= $10::timestamptz) "
    "AND ($11::timestamptz IS NULL OR inventory_movements.created_at <= $11::timestamptz)";

// Built from the same conditions as the page statement, so the total and the pages cannot drift
// apart when a filter is changed.
const db::ComposedStatement kCountMovements{"inventory_movements_count",
                                            std::string("SELECT count(*)") + kListConditions};

// The filters take $1 to $11, so a twelfth filter would move the limit and offset placeholders as
// well. The id settles ties in created_at; without it, rows written at the same moment could
// repeat or go missing between pages.
const db::ComposedStatement kListMovements{
    "inventory_movements_list",
    "SELECT " + QualifiedColumns() + kListConditions +
        " ORDER BY inventory_movements.created_at DESC, inventory_movements.id DESC "
        "LIMIT $12 OFFSET $13"};

// The ledger as it is opened most, the organization's rows or those of one outlet, newest first
// and with no other filter (see ListQuery); without the search no product is joined.
constexpr db::Statement kCountMovementsOfOrganization{
    "inventory_movements_count_of_organization",
    "SELECT count(*) FROM inventory_movements WHERE organization_id = $1"};

// The only filter is $1, which puts limit and offset at $2 and $3.
const db::ComposedStatement kListMovementsOfOrganization{
    "inventory_movements_list_of_organization",
    "SELECT " + kColumns +
        " FROM inventory_movements WHERE organization_id = $1 "
        "ORDER BY created_at DESC, id DESC LIMIT $2 OFFSET $3"};

constexpr db::Statement kCountMovementsOfOutlet{
    "inventory_movements_count_of_outlet",
    "SELECT count(*) FROM inventory_movements WHERE organization_id = $1 AND outlet_id = $2"};

// With two filters, limit and offset move to $3 and $4. The count above has the same condition and
// must change with it.
const db::ComposedStatement kListMovementsOfOutlet{
    "inventory_movements_list_of_outlet",
    "SELECT " + kColumns +
        " FROM inventory_movements WHERE organization_id = $1 AND outlet_id = $2 "
        "ORDER BY created_at DESC, id DESC LIMIT $3 OFFSET $4"};

constexpr db::Statement kCountMovementsByProductAndOutlet{
    "inventory_movements_count_by_product_and_outlet",
    "SELECT count(*) FROM inventory_movements WHERE product_id = $1 AND outlet_id = $2"};

// Shares its condition with the count above; limit and offset are numbered after the two keys.
const db::ComposedStatement kSelectMovementsByProductAndOutlet{
    "inventory_movements_select_by_product_and_outlet",
    "SELECT " + kColumns +
        " FROM inventory_movements WHERE product_id = $1 AND outlet_id = $2 "
        "ORDER BY created_at DESC, id DESC LIMIT $3 OFFSET $4"};

const db::ComposedStatement kSelectMovementsByOrder{
    "inventory_movements_select_by_order",
    "SELECT " + kColumns +
        " FROM inventory_movements WHERE order_id = $1 ORDER BY created_at DESC, id DESC"};

const db::ComposedStatement kSelectMovementsByPayment{
    "inventory_movements_select_by_payment",
    "SELECT " + kColumns +
        " FROM inventory_movements WHERE payment_id = $1 ORDER BY created_at DESC, id DESC"};

// A reference is the pair of type and id, so the same id under another type does not match.
const db::ComposedStatement kSelectMovementsByReference{
    "inventory_movements_select_by_reference",
    "SELECT " + kColumns +
        " FROM inventory_movements WHERE reference_type = $1 AND reference_id = $2 "
        "ORDER BY created_at DESC, id DESC"};

// Which relations a read attaches.
struct Load {
  bool organization = false;
  bool outlet = false;
  bool product = false;  // with the product's Category
  bool order = false;
  bool payment = false;
  bool user = false;
};

// For the reads by order, payment or reference, which return all their rows without paging.
constexpr Load kProductOnly{.product = true};
// Leaves out the organization; only the read of a single movement loads it.
constexpr Load kListRelations{
    .outlet = true, .product = true, .order = true, .payment = true, .user = true};
// Leaves out the outlet too, since all rows of this read belong to the one outlet the caller
// named.
constexpr Load kHistoryRelations{.product = true, .order = true, .payment = true, .user = true};
constexpr Load kAllRelations{.organization = true,
                             .outlet = true,
                             .product = true,
                             .order = true,
                             .payment = true,
                             .user = true};

// The two overloads let AttachOne treat required and nullable key columns alike: a plain uuid
// always gives a value, an optional one may give none.
std::optional<util::Uuid> KeyOf(const util::Uuid& id) { return id; }
std::optional<util::Uuid> KeyOf(const std::optional<util::Uuid>& id) { return id; }

// Loads one relation for every row with one statement: the rows' keys in `key`, the loaded
// records into `target`.
template <class Record, class Key, class Loader, class Target>
Status AttachOne(db::Executor& ex, std::vector<entities::InventoryMovement>& rows,
                 Key entities::InventoryMovement::*key, Loader loader,
                 Target entities::InventoryMovement::*target) {
  // One id is collected per row that has a key, repeats included. Rows with the orders A, none, A
  // pass {A, A} to the loader; the first and third then receive A's record, and the second keeps
  // its target as it was.
  std::vector<util::Uuid> ids;
  ids.reserve(rows.size());
  for (const auto& r : rows) {
    if (auto id = KeyOf(r.*key)) ids.push_back(*id);
  }
  // The loader is called even when no row had a key, so it must accept an empty list.
  auto found = loader(ex, ids);
  if (!found) return Fail(found.error());
  for (auto& r : rows) {
    if (auto id = KeyOf(r.*key)) r.*target = relations::Find<Record>(*found, *id);
  }
  return {};
}

// Runs the requested loads one after another and stops at the first failure, which it returns.
// Relations attached before that stay on the rows, so after an error the rows are only partly
// filled.
Status Attach(db::Executor& ex, std::vector<entities::InventoryMovement>& rows, Load load) {
  using M = entities::InventoryMovement;
  // Starts as success, which is why the first load needs no check of it and the later ones do.
  Status s;
  if (load.organization) {
    s = AttachOne<entities::Organization>(ex, rows, &M::organization_id, relations::Organizations,
                                          &M::Organization);
  }
  if (s && load.outlet) {
    s = AttachOne<entities::Outlet>(ex, rows, &M::outlet_id, relations::Outlets, &M::Outlet);
  }
  if (s && load.product) {
    // Unlike the other relations, products come with a nested record, their category.
    s = AttachOne<entities::Product>(ex, rows, &M::product_id, relations::ProductsWithCategory,
                                     &M::Product);
  }
  if (s && load.order) {
    s = AttachOne<entities::Order>(ex, rows, &M::order_id, relations::Orders, &M::Order);
  }
  if (s && load.payment) {
    s = AttachOne<entities::Payment>(ex, rows, &M::payment_id, relations::Payments, &M::Payment);
  }
  if (s && load.user) {
    s = AttachOne<entities::User>(ex, rows, &M::user_id, relations::Users, &M::User);
  }
  return s;
}

// Takes the outcome of the query unopened, so callers can pass Exec directly and a failed query is
// reported from here. On any error the rows read so far are dropped, so no partly attached list
// gets out.
Result<std::vector<entities::InventoryMovement>> ReadAll(db::Executor& ex,
                                                         const Result<pqxx::result>& rows,
                                                         Load load) {
  KORVEL_TRY(auto out, db::ReadRows<InventoryMovement>(rows));
  KORVEL_CHECK(Attach(ex, out, load));
  return out;
}

// Adds exactly eleven values in the order of the placeholders $1 to $11 of the list conditions.
// Adding, dropping or moving one shifts all those after it.
db::Params FilterParams(const InventoryMovementFilters& f) {
  db::Params p;
  p.Add(f.organization_id);
  p.Add(f.outlet_id);
  p.Add(f.product_id);
  p.Add(f.order_id);
  p.Add(f.payment_id);
  p.Add(f.user_id);
  p.Add(f.movement_type);
  p.Add(f.reference_type);
  // An empty search counts as no search. The null must still be added: without it date_from would
  // land on $9 in place of $10. The one pattern serves both the product name and the reason.
  if (f.search && !f.search->empty()) {
    p.Add(util::LikePattern(*f.search));
  } else {
    p.Add(nullptr);
  }
  p.Add(f.date_from);
  p.Add(f.date_to);
  return p;
}

ListQuery MovementListQuery(const InventoryMovementFilters& f) {
  // True when the organization is set and nothing else is, except possibly the outlet. A new
  // filter has to be listed here too, or the short statements would run without it.
  const bool at_most_outlet = f.organization_id && !f.product_id && !f.order_id && !f.payment_id &&
                              !f.user_id && !f.movement_type && !f.reference_type &&
                              (!f.search || f.search->empty()) && !f.date_from && !f.date_to;
  // The outlet case must come first, because the flag is also true when an outlet is set; in the
  // other order the outlet would be dropped and the whole organization listed. An outlet without
  // an organization goes to the general pair.
  if (at_most_outlet && f.outlet_id) {
    return {kCountMovementsOfOutlet, kListMovementsOfOutlet,
            db::Params::Of(*f.organization_id, *f.outlet_id)};
  }
  if (at_most_outlet) {
    return {kCountMovementsOfOrganization, kListMovementsOfOrganization,
            db::Params::Of(*f.organization_id)};
  }
  return {kCountMovements, kListMovements, FilterParams(f)};
}

}  // namespace

class InventoryMovementRepositoryImpl final : public InventoryMovementRepository {
 public:
  Status Create(db::Executor& ex, entities::InventoryMovement& movement) const override {
    entities::PrepareForInsert(movement);
    // The stored row replaces the caller's object, so it shows what the database holds and not
    // what was sent.
    KORVEL_TRY(movement, db::ReadOne<InventoryMovement>(
                             ex.QueryOne(kInsertMovement, db::InsertParams(movement))));
    return {};
  }

  Status CreateMany(db::Executor& ex,
                    std::vector<entities::InventoryMovement>& movements) const override {
    // Nothing to insert is a success, and no statement is sent.
    if (movements.empty()) return {};
    // Must come before the rows are turned into the parameter, and each movement must have its own
    // id by then, since the stored rows are matched by it below.
    for (auto& movement : movements) entities::PrepareForInsert(movement);
    // All rows travel in a single parameter, so the statement text is the same for two rows or two
    // thousand. Being one statement, it inserts all of them or none.
    KORVEL_TRY(auto stored, db::ReadRows<InventoryMovement>(ex.Exec(
                                kInsertMovements, db::Params::Of(db::InsertRowsParam(movements)))));
    // RETURNING makes no promise about row order: match the stored rows by id.
    std::unordered_map<util::Uuid, InventoryMovement*> by_id;
    // The map points into `stored`, which must not grow or be moved while the map is in use.
    for (auto& row : stored) by_id.emplace(row.id, &row);
    for (auto& movement : movements) {
      auto it = by_id.find(movement.id);
      // By now the insert has run and earlier elements may already be overwritten, so undoing it
      // on this error is up to the caller's transaction.
      if (it == by_id.end()) return Fail(NotFoundError());
      movement = std::move(*it->second);
    }
    return {};
  }

  Result<entities::InventoryMovement> GetByID(db::Executor& ex,
                                              const util::Uuid& id) const override {
    // Reads the bare row; GetWithRelations is the variant that also loads related records.
    return db::ReadOne<InventoryMovement>(ex.QueryOne(kSelectMovementByID, db::Params::Of(id)));
  }

  Result<entities::InventoryMovement> GetWithRelations(db::Executor& ex,
                                                       const util::Uuid& id) const override {
    KORVEL_TRY(auto rows,
               ReadAll(ex, ex.Exec(kSelectMovementByID, db::Params::Of(id)), kAllRelations));
    // The shared path works on lists, where no rows is a normal outcome, so the missing record has
    // to be turned into an error here.
    if (rows.empty()) return Fail(NotFoundError());
    return std::move(rows.front());
  }

  Result<InventoryMovementPage> List(db::Executor& ex, const InventoryMovementFilters& filters,
                                     int64_t limit, int64_t offset) const override {
    ListQuery query = MovementListQuery(filters);
    // Counts with the filter values alone; limit and offset may be added only afterwards, as the
    // count statement has no placeholders for them. These are two statements, so under
    // PostgreSQL's default isolation a movement committed in between can appear in the page but
    // not in the total.
    KORVEL_TRY(const int64_t total,
               db::ReadScalar<int64_t>(ex.QueryOne(query.count, query.params)));
    // This order fits all three page statements, which number the limit directly after their
    // filters: $2, $3 or $12.
    query.params.Add(limit);
    query.params.Add(offset);
    KORVEL_TRY(auto rows, ReadAll(ex, ex.Exec(query.page, query.params), kListRelations));
    return InventoryMovementPage{std::move(rows), total};
  }

  Result<int64_t> Count(db::Executor& ex, const InventoryMovementFilters& filters) const override {
    // Uses the same selection as List, so equal filters are counted by the same statement there
    // and here.
    const ListQuery query = MovementListQuery(filters);
    return db::ReadScalar<int64_t>(ex.QueryOne(query.count, query.params));
  }

  Result<InventoryMovementPage> GetByProductAndOutlet(db::Executor& ex,
                                                      const util::Uuid& product_id,
                                                      const util::Uuid& outlet_id, int64_t limit,
                                                      int64_t offset) const override {
    // The total covers the whole history of the product at the outlet, whatever page is asked for.
    KORVEL_TRY(const int64_t total,
               db::ReadScalar<int64_t>(ex.QueryOne(kCountMovementsByProductAndOutlet,
                                                   db::Params::Of(product_id, outlet_id))));
    KORVEL_TRY(auto rows, ReadAll(ex,
                                  ex.Exec(kSelectMovementsByProductAndOutlet,
                                          db::Params::Of(product_id, outlet_id, limit, offset)),
                                  kHistoryRelations));
    return InventoryMovementPage{std::move(rows), total};
  }

  Result<std::vector<entities::InventoryMovement>> GetByOrderID(
      db::Executor& ex, const util::Uuid& order_id) const override {
    return ReadAll(ex, ex.Exec(kSelectMovementsByOrder, db::Params::Of(order_id)), kProductOnly);
  }

  Result<std::vector<entities::InventoryMovement>> GetByPaymentID(
      db::Executor& ex, const util::Uuid& payment_id) const override {
    return ReadAll(ex, ex.Exec(kSelectMovementsByPayment, db::Params::Of(payment_id)),
                   kProductOnly);
  }

  Result<std::vector<entities::InventoryMovement>> GetByReference(
      db::Executor& ex, const std::string& reference_type,
      const util::Uuid& reference_id) const override {
    return ReadAll(
        ex, ex.Exec(kSelectMovementsByReference, db::Params::Of(reference_type, reference_id)),
        kProductOnly);
  }

  Result<std::unordered_map<std::string, int64_t>> UnitsOutByOrderItem(
      db::Executor& ex, const util::Uuid& order_id) const override {
    KORVEL_TRY(auto rows, ex.Exec(kUnitsOutByOrderItem, db::Params::Of(order_id)));
    std::unordered_map<std::string, int64_t> units;
    // Grouping gives each order item one row, so no entry is overwritten. A sale row of -5 and a
    // refund row of +2 add up to 5 - 2 = 3 units still out; where applied_quantity is set it is
    // summed in place of quantity. Items without such movements are absent from the map, not
    // present with 0.
    for (const auto& row : rows) units[db::GetText(row[0])] = db::GetInt(row[1]);
    return units;
  }
};

// The caller owns the instance; as it has no fields, one can serve any number of executors.
std::unique_ptr<InventoryMovementRepository> NewInventoryMovementRepository() {
  return std::make_unique<InventoryMovementRepositoryImpl>();
}

}  // namespace korvel::repository
