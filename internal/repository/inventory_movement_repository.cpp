#include "internal/repository/inventory_movement_repository.h"

#include <utility>

#include "internal/db/records.h"
#include "internal/repository/relation_loader.h"
#include "internal/util/strings.h"

namespace korvel::repository {

namespace {

// Sale rows carry minus the units taken out, refund rows plus the units put back.
constexpr db::Statement kUnitsOutByOrderItem{
    "inventory_movements_units_out_by_order_item",
    "SELECT metadata->>'order_item_id', "
    "COALESCE(SUM(-quantity), 0) "
    "FROM inventory_movements WHERE order_id = $1 AND movement_type IN ('sale', 'refund') "
    "AND metadata ? 'order_item_id' GROUP BY 1"};

constexpr db::Statement kInsertMovement{
    "inventory_movements_insert",
    "INSERT INTO inventory_movements (id, organization_id, outlet_id, product_id, movement_type, "
    "quantity, previous_quantity, new_quantity, unit_cost, total_cost, reference_type, "
    "reference_id, order_id, payment_id, user_id, reason, notes, metadata, created_at) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, "
    "COALESCE($18::jsonb, '{}'::jsonb), $19) "
    "RETURNING id, organization_id, outlet_id, product_id, movement_type, quantity, "
    "previous_quantity, new_quantity, unit_cost, total_cost, reference_type, reference_id, "
    "order_id, payment_id, user_id, reason, notes, metadata, created_at"};

constexpr db::Statement kSelectMovementByID{
    "inventory_movements_select_by_id",
    "SELECT id, organization_id, outlet_id, product_id, movement_type, quantity, "
    "previous_quantity, new_quantity, unit_cost, total_cost, reference_type, reference_id, "
    "order_id, payment_id, user_id, reason, notes, metadata, created_at "
    "FROM inventory_movements WHERE id = $1 LIMIT 1"};

// The list conditions. Every column is the ledger row's own; products are joined for the
// search only, which never matches a row without its product.
constexpr db::Statement kCountMovements{
    "inventory_movements_count",
    "SELECT count(*) FROM inventory_movements "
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
    "AND ($11::timestamptz IS NULL OR inventory_movements.created_at <= $11::timestamptz)"};

constexpr db::Statement kListMovements{
    "inventory_movements_list",
    "SELECT inventory_movements.id, inventory_movements.organization_id, "
    "inventory_movements.outlet_id, inventory_movements.product_id, "
    "inventory_movements.movement_type, inventory_movements.quantity, "
    "inventory_movements.previous_quantity, inventory_movements.new_quantity, "
    "inventory_movements.unit_cost, inventory_movements.total_cost, "
    "inventory_movements.reference_type, inventory_movements.reference_id, "
    "inventory_movements.order_id, inventory_movements.payment_id, inventory_movements.user_id, "
    "inventory_movements.reason, inventory_movements.notes, inventory_movements.metadata, "
    "inventory_movements.created_at FROM inventory_movements "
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
    "AND ($11::timestamptz IS NULL OR inventory_movements.created_at <= $11::timestamptz) "
    "ORDER BY inventory_movements.created_at DESC, inventory_movements.id DESC "
    "LIMIT $12 OFFSET $13"};

constexpr db::Statement kCountMovementsByProductAndOutlet{
    "inventory_movements_count_by_product_and_outlet",
    "SELECT count(*) FROM inventory_movements WHERE product_id = $1 AND outlet_id = $2"};

constexpr db::Statement kSelectMovementsByProductAndOutlet{
    "inventory_movements_select_by_product_and_outlet",
    "SELECT id, organization_id, outlet_id, product_id, movement_type, quantity, "
    "previous_quantity, new_quantity, unit_cost, total_cost, reference_type, reference_id, "
    "order_id, payment_id, user_id, reason, notes, metadata, created_at "
    "FROM inventory_movements WHERE product_id = $1 AND outlet_id = $2 "
    "ORDER BY created_at DESC, id DESC LIMIT $3 OFFSET $4"};

constexpr db::Statement kSelectMovementsByOrder{
    "inventory_movements_select_by_order",
    "SELECT id, organization_id, outlet_id, product_id, movement_type, quantity, "
    "previous_quantity, new_quantity, unit_cost, total_cost, reference_type, reference_id, "
    "order_id, payment_id, user_id, reason, notes, metadata, created_at "
    "FROM inventory_movements WHERE order_id = $1 ORDER BY created_at DESC, id DESC"};

constexpr db::Statement kSelectMovementsByPayment{
    "inventory_movements_select_by_payment",
    "SELECT id, organization_id, outlet_id, product_id, movement_type, quantity, "
    "previous_quantity, new_quantity, unit_cost, total_cost, reference_type, reference_id, "
    "order_id, payment_id, user_id, reason, notes, metadata, created_at "
    "FROM inventory_movements WHERE payment_id = $1 ORDER BY created_at DESC, id DESC"};

constexpr db::Statement kSelectMovementsByReference{
    "inventory_movements_select_by_reference",
    "SELECT id, organization_id, outlet_id, product_id, movement_type, quantity, "
    "previous_quantity, new_quantity, unit_cost, total_cost, reference_type, reference_id, "
    "order_id, payment_id, user_id, reason, notes, metadata, created_at "
    "FROM inventory_movements WHERE reference_type = $1 AND reference_id = $2 "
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

constexpr Load kProductOnly{.product = true};
constexpr Load kListRelations{
    .outlet = true, .product = true, .order = true, .payment = true, .user = true};
constexpr Load kHistoryRelations{.product = true, .order = true, .payment = true, .user = true};
constexpr Load kAllRelations{.organization = true,
                             .outlet = true,
                             .product = true,
                             .order = true,
                             .payment = true,
                             .user = true};

std::optional<util::Uuid> KeyOf(const util::Uuid& id) { return id; }
std::optional<util::Uuid> KeyOf(const std::optional<util::Uuid>& id) { return id; }

// Loads one relation for every row with one statement: the rows' keys in `key`, the loaded
// records into `target`.
template <class Record, class Key, class Loader, class Target>
Status AttachOne(db::Executor& ex, std::vector<entities::InventoryMovement>& rows,
                 Key entities::InventoryMovement::*key, Loader loader,
                 Target entities::InventoryMovement::*target) {
  std::vector<util::Uuid> ids;
  ids.reserve(rows.size());
  for (const auto& r : rows) {
    if (auto id = KeyOf(r.*key)) ids.push_back(*id);
  }
  auto found = loader(ex, ids);
  if (!found) return Fail(found.error());
  for (auto& r : rows) {
    if (auto id = KeyOf(r.*key)) r.*target = relations::Find<Record>(*found, *id);
  }
  return {};
}

Status Attach(db::Executor& ex, std::vector<entities::InventoryMovement>& rows, Load load) {
  using M = entities::InventoryMovement;
  Status s;
  if (load.organization) {
    s = AttachOne<entities::Organization>(ex, rows, &M::organization_id, relations::Organizations,
                                          &M::Organization);
  }
  if (s && load.outlet) {
    s = AttachOne<entities::Outlet>(ex, rows, &M::outlet_id, relations::Outlets, &M::Outlet);
  }
  if (s && load.product) {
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

Result<std::vector<entities::InventoryMovement>> ReadAll(db::Executor& ex,
                                                         const Result<pqxx::result>& rows,
                                                         Load load) {
  if (!rows) return Fail(rows.error());
  std::vector<entities::InventoryMovement> out;
  out.reserve(rows->size());
  for (const auto& row : *rows) {
    auto movement = entities::InventoryMovement::FromRow(row);
    if (!movement) return Fail(movement.error());
    out.push_back(std::move(*movement));
  }
  if (auto s = Attach(ex, out, load); !s) return Fail(s.error());
  return out;
}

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
  if (f.search && !f.search->empty()) {
    p.Add(util::LikePattern(*f.search));
  } else {
    p.Add(nullptr);
  }
  p.Add(f.date_from);
  p.Add(f.date_to);
  return p;
}

Status Insert(db::Executor& ex, entities::InventoryMovement& m) {
  entities::PrepareForInsert(m);
  auto row = ex.QueryOne(
      kInsertMovement,
      db::Params::Of(m.id, m.organization_id, m.outlet_id, m.product_id, m.movement_type,
                     m.quantity, m.previous_quantity, m.new_quantity, m.unit_cost, m.total_cost,
                     m.reference_type, m.reference_id, m.order_id, m.payment_id, m.user_id,
                     m.reason, m.notes, m.metadata.ToParam(), m.created_at));
  if (!row) return Fail(row.error());
  auto stored = entities::InventoryMovement::FromRow(*row);
  if (!stored) return Fail(stored.error());
  m = std::move(*stored);
  return {};
}

}  // namespace

Status InventoryMovementRepositoryImpl::Create(entities::InventoryMovement& movement) const {
  return Insert(db_, movement);
}

Status InventoryMovementRepositoryImpl::CreateWithTransaction(
    db::Executor& ex, entities::InventoryMovement& movement) const {
  return Insert(ex, movement);
}

Result<entities::InventoryMovement> InventoryMovementRepositoryImpl::GetByID(
    const util::Uuid& id) const {
  auto row = db_.QueryOne(kSelectMovementByID, db::Params::Of(id));
  if (!row) return Fail(row.error());
  return entities::InventoryMovement::FromRow(*row);
}

Result<entities::InventoryMovement> InventoryMovementRepositoryImpl::GetWithRelations(
    const util::Uuid& id) const {
  auto rows = ReadAll(db_, db_.Exec(kSelectMovementByID, db::Params::Of(id)), kAllRelations);
  if (!rows) return Fail(rows.error());
  if (rows->empty()) return Fail(NotFoundError());
  return std::move(rows->front());
}

Result<InventoryMovementPage> InventoryMovementRepositoryImpl::List(
    const InventoryMovementFilters& filters, int64_t limit, int64_t offset) const {
  auto total = Count(filters);
  if (!total) return Fail(total.error());
  db::Params params = FilterParams(filters);
  params.Add(limit);
  params.Add(offset);
  auto rows = ReadAll(db_, db_.Exec(kListMovements, params), kListRelations);
  if (!rows) return Fail(rows.error());
  InventoryMovementPage page;
  page.movements = std::move(*rows);
  page.total = *total;
  return page;
}

Result<int64_t> InventoryMovementRepositoryImpl::Count(
    const InventoryMovementFilters& filters) const {
  return db::ReadScalar<int64_t>(db_.QueryOne(kCountMovements, FilterParams(filters)));
}

Result<InventoryMovementPage> InventoryMovementRepositoryImpl::GetByProductAndOutlet(
    const util::Uuid& product_id, const util::Uuid& outlet_id, int64_t limit,
    int64_t offset) const {
  auto count =
      db_.QueryOne(kCountMovementsByProductAndOutlet, db::Params::Of(product_id, outlet_id));
  if (!count) return Fail(count.error());
  auto rows = ReadAll(db_,
                      db_.Exec(kSelectMovementsByProductAndOutlet,
                               db::Params::Of(product_id, outlet_id, limit, offset)),
                      kHistoryRelations);
  if (!rows) return Fail(rows.error());
  InventoryMovementPage page;
  page.movements = std::move(*rows);
  page.total = db::GetInt((*count)[0]);
  return page;
}

Result<std::vector<entities::InventoryMovement>> InventoryMovementRepositoryImpl::GetByOrderID(
    const util::Uuid& order_id) const {
  return ReadAll(db_, db_.Exec(kSelectMovementsByOrder, db::Params::Of(order_id)), kProductOnly);
}

Result<std::vector<entities::InventoryMovement>> InventoryMovementRepositoryImpl::GetByPaymentID(
    const util::Uuid& payment_id) const {
  return ReadAll(db_, db_.Exec(kSelectMovementsByPayment, db::Params::Of(payment_id)),
                 kProductOnly);
}

Result<std::vector<entities::InventoryMovement>> InventoryMovementRepositoryImpl::GetByReference(
    const std::string& reference_type, const util::Uuid& reference_id) const {
  return ReadAll(
      db_, db_.Exec(kSelectMovementsByReference, db::Params::Of(reference_type, reference_id)),
      kProductOnly);
}

Result<std::unordered_map<std::string, int64_t>>
InventoryMovementRepositoryImpl::UnitsOutByOrderItem(db::Executor& ex,
                                                     const util::Uuid& order_id) const {
  auto rows = ex.Exec(kUnitsOutByOrderItem, db::Params::Of(order_id));
  if (!rows) return Fail(rows.error());
  std::unordered_map<std::string, int64_t> units;
  for (const auto& row : *rows) units[db::GetText(row[0])] = db::GetInt(row[1]);
  return units;
}

}  // namespace korvel::repository
