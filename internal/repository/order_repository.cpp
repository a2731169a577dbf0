#include "internal/repository/order_repository.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "internal/db/records.h"
#include "internal/entities/entities.h"
#include "internal/repository/list_query.h"
#include "internal/repository/relation_loader.h"
#include "internal/util/strings.h"

namespace korvel::repository {

namespace {

const std::string kOrderColumns = db::ColumnList<entities::Order>();
const std::string kItemColumns = db::ColumnList<entities::OrderItem>();

// Optional filters are written as "parameter is null or condition", so one fixed statement
// serves every combination of them. $1 is the caller's organization and always applies.
#define KORVEL_ORDER_LIST_WHERE                                       \
  " WHERE organization_id = $1"                                       \
  " AND ($2::uuid IS NULL OR organization_id = $2::uuid)"             \
  " AND ($3::uuid IS NULL OR outlet_id = $3::uuid)"                   \
  " AND ($4::uuid IS NULL OR user_id = $4::uuid)"                     \
  " AND ($5::uuid IS NULL OR customer_id = $5::uuid)"                 \
  " AND ($6::text IS NULL OR order_type = $6::text)"                  \
  " AND ($7::text IS NULL OR status = $7::text)"                      \
  " AND ($8::text IS NULL OR payment_status = $8::text)"              \
  " AND ($9::boolean IS NULL OR is_void = $9::boolean)"               \
  " AND ($10::boolean IS NULL OR is_refund = $10::boolean)"           \
  " AND ($11::timestamptz IS NULL OR created_at >= $11::timestamptz)" \
  " AND ($12::timestamptz IS NULL OR created_at <= $12::timestamptz)" \
  " AND ($13::text IS NULL OR order_number ILIKE $13::text)"

// The placeholder of a column in the statements built from the order's column list.
std::string OrderPlaceholder(std::string_view column) {
  int n = 0, found = 0;
  fields::ForEach(entities::Order::Fields(), [&](const auto& field) {
    if (!field.InTable()) return;
    ++n;
    if (field.column == column) found = n;
  });
  return "$" + std::to_string(found) + "::uuid";
}

// An order taken on a register session is written only while the session is open, and it
// holds the session's row in share mode until it commits: a close, which locks the row for
// update, then waits for it and counts it, and an order that comes after the close finds the
// session closed and writes nothing.
const db::ComposedStatement kInsertOrder{
    "orders_insert",
    db::InsertWhereSql<entities::Order>(
        OrderPlaceholder("register_session_id") + " IS NULL OR EXISTS (SELECT 1 " +
        "FROM register_sessions s WHERE s.id = " + OrderPlaceholder("register_session_id") +
        " AND s.organization_id = " + OrderPlaceholder("organization_id") + " AND s.outlet_id = " +
        OrderPlaceholder("outlet_id") + " AND s.status = 'open' " + "FOR SHARE)")};

// The order locked for a payment or a refund, with the register session it is to be recorded
// on: $3 when given, else (with $4) the order's own. The session's row is held in share mode
// until the transaction ends, so that a close waits for the settlement and counts it (see
// kInsertOrder); the session is read before the order is locked.
const db::ComposedStatement kSelectOrderForSettlement{
    "orders_select_for_settlement",
    "SELECT " + db::ColumnList<entities::Order>("o") +
        ", s.id AS session_id, s.status AS session_status, s.outlet_id AS session_outlet_id "
        "FROM orders o LEFT JOIN LATERAL (SELECT id, status, outlet_id FROM register_sessions "
        "WHERE id = COALESCE($3::uuid, CASE WHEN $4::boolean THEN o.register_session_id END) "
        "AND organization_id = o.organization_id FOR SHARE) s ON true "
        "WHERE o.id = $1 AND o.organization_id = $2 FOR UPDATE OF o"};

const db::ComposedStatement kSelectOrderByID{
    "orders_select_by_id",
    "SELECT " + kOrderColumns + " FROM orders WHERE id = $1 AND organization_id = $2 LIMIT 1"};

const db::ComposedStatement kSelectOrderForUpdate{
    "orders_select_for_update",
    "SELECT " + kOrderColumns + " FROM orders WHERE id = $1 AND organization_id = $2 FOR UPDATE"};

const db::ComposedStatement kSelectOrderForUpdateInAnyOrganization{
    "orders_select_for_update_any_organization",
    "SELECT " + kOrderColumns + " FROM orders WHERE id = $1 FOR UPDATE"};

const db::ComposedStatement kSelectOrderByNumber{
    "orders_select_by_number",
    "SELECT " + kOrderColumns +
        " FROM orders WHERE order_number = $1 AND organization_id = $2 ORDER BY id LIMIT 1"};

constexpr db::Statement kCountOrdersByNumber{
    "orders_count_by_number",
    "SELECT count(*) FROM orders WHERE order_number = $1 AND organization_id = $2"};

// $2 is the organization column: the save finds no row when the order belongs to another one.
const db::ComposedStatement kUpdateOrder{
    "orders_update", db::UpdateSql<entities::Order>() + " AND organization_id = $2"};

constexpr db::Statement kDeleteOrder{"orders_delete",
                                     "DELETE FROM orders WHERE id = $1 AND organization_id = $2"};

constexpr db::Statement kUpdateOrderStatus{
    "orders_update_status",
    "UPDATE orders SET status = $3, updated_at = $4 WHERE id = $1 AND organization_id = $2"};

constexpr db::Statement kUpdateOrderStatuses{
    "orders_update_statuses",
    "UPDATE orders SET status = $3, payment_status = $4, updated_at = $5 "
    "WHERE id = $1 AND organization_id = $2"};

constexpr db::Statement kUpdateOrderPaymentStatus{
    "orders_update_payment_status",
    "UPDATE orders SET payment_status = $3, updated_at = $4 "
    "WHERE id = $1 AND organization_id = $2"};

constexpr db::Statement kCountOrders{"orders_count",
                                     "SELECT count(*) FROM orders" KORVEL_ORDER_LIST_WHERE};

// id breaks ties between orders of one instant, so that pages do not overlap.
const db::ComposedStatement kListOrders{
    "orders_list", "SELECT " + kOrderColumns +
                       " FROM orders" KORVEL_ORDER_LIST_WHERE
                       " ORDER BY created_at DESC, id DESC LIMIT $14 OFFSET $15"};

// The list as tills and the back office open it, with no filter but the organization, or but
// the organization and one outlet (see ListQuery): the count tests no absent filter, and the
// newest-first page walks idx_orders_organization_created_at (or
// idx_orders_organization_outlet_created_at) backwards.
constexpr db::Statement kCountOrdersOfOrganization{
    "orders_count_of_organization", "SELECT count(*) FROM orders WHERE organization_id = $1"};

const db::ComposedStatement kListOrdersOfOrganization{
    "orders_list_of_organization", "SELECT " + kOrderColumns +
                                       " FROM orders WHERE organization_id = $1"
                                       " ORDER BY created_at DESC, id DESC LIMIT $2 OFFSET $3"};

constexpr db::Statement kCountOrdersOfOutlet{
    "orders_count_of_outlet",
    "SELECT count(*) FROM orders WHERE organization_id = $1 AND outlet_id = $2"};

const db::ComposedStatement kListOrdersOfOutlet{
    "orders_list_of_outlet", "SELECT " + kOrderColumns +
                                 " FROM orders WHERE organization_id = $1 AND outlet_id = $2"
                                 " ORDER BY created_at DESC, id DESC LIMIT $3 OFFSET $4"};

// One atomic step per counter row: the first call of a month creates the row with 1, every
// later call increments it under the row lock the upsert takes; a call that races the creation
// waits on the unique index and then increments the row the other call created.
constexpr db::Statement kNextOrderSequence{
    "order_sequences_next",
    "INSERT INTO order_sequences (id, organization_id, outlet_id, year, month, sequence_number, "
    "created_at, updated_at) VALUES ($1, $2, $3, $4, $5, 1, $6, $6) "
    "ON CONFLICT (organization_id, outlet_id, year, month) DO UPDATE SET "
    "sequence_number = order_sequences.sequence_number + 1, updated_at = EXCLUDED.updated_at "
    "RETURNING sequence_number"};

// All lines of one request in one statement: the rows travel as one JSON array, a key left out
// of an element is SQL null there. The select list follows the table's column order; the
// database copies the order's organization and creation time onto each line.
const db::ComposedStatement kInsertOrderItems{
    "order_items_insert_many",
    "INSERT INTO order_items (" + kItemColumns +
        ") SELECT id, order_id, product_id, product_variant_id, quantity, unit_price, "
        "total_price, unit_cost, total_cost, refund_amount, refund_quantity, "
        "is_partially_refunded, is_fully_refunded, refund_reason, refunded_at, refunded_by, "
        "COALESCE(modifiers, '[]'::jsonb), notes, COALESCE(metadata, '{}'::jsonb), status, "
        "created_at, updated_at "
        "FROM jsonb_to_recordset($1::jsonb) AS x(pos bigint, id uuid, "
        "order_id uuid, product_id uuid, product_variant_id uuid, quantity bigint, "
        "unit_price numeric, total_price numeric, unit_cost numeric, total_cost numeric, "
        "refund_amount numeric, refund_quantity bigint, is_partially_refunded boolean, "
        "is_fully_refunded boolean, refund_reason text, refunded_at timestamptz, "
        "refunded_by uuid, modifiers jsonb, notes text, metadata jsonb, status text, "
        "created_at timestamptz, updated_at timestamptz) "
        "ORDER BY pos RETURNING " +
        kItemColumns};

// Items have no organization of their own: theirs is their order's.
const db::ComposedStatement kSelectOrderItemByID{
    "order_items_select_by_id",
    "SELECT " + kItemColumns +
        " FROM order_items WHERE id = $1 AND EXISTS (SELECT 1 FROM orders o"
        " WHERE o.id = order_items.order_id AND o.organization_id = $2) LIMIT 1"};

const db::ComposedStatement kSelectOrderItemsByOrder{
    "order_items_select_by_order",
    "SELECT " + kItemColumns +
        " FROM order_items WHERE order_id = $1 AND EXISTS (SELECT 1 FROM orders o"
        " WHERE o.id = order_items.order_id AND o.organization_id = $2)"};

const db::ComposedStatement kSelectOrderItemsByOrders{
    "order_items_select_by_orders",
    "SELECT " + kItemColumns + " FROM order_items WHERE order_id = ANY($1::uuid[])"};

const db::ComposedStatement kUpdateOrderItem{"order_items_update",
                                             db::UpdateSql<entities::OrderItem>()};

constexpr db::Statement kDeleteOrderItem{"order_items_delete",
                                         "DELETE FROM order_items WHERE id = $1"};

constexpr db::Statement kUpdateOrderItemStatus{
    "order_items_update_status",
    "UPDATE order_items SET status = $2, updated_at = $3 WHERE id = $1"};

// The statements of voids, refunds and payments; their caller holds the order's lock.
const db::ComposedStatement kSelectOrderByIDInAnyOrganization{
    "orders_select_by_id_any_organization",
    "SELECT " + kOrderColumns + " FROM orders WHERE id = $1 LIMIT 1"};

constexpr db::Statement kAddOrderRefundAmount{
    "orders_add_refund_amount",
    "UPDATE orders SET refund_amount = COALESCE(refund_amount, 0) + $2::numeric, "
    "updated_at = $3 WHERE id = $1"};

constexpr db::Statement kSetOrderRefundAmount{
    "orders_set_refund_amount",
    "UPDATE orders SET refund_amount = $2, updated_at = $3 WHERE id = $1"};

constexpr db::Statement kUpdateOrderTotals{
    "orders_update_totals",
    "UPDATE orders SET subtotal = $2, total_cost = $3, tax_amount = $4, total_amount = $5, "
    "updated_at = $6 WHERE id = $1"};

constexpr db::Statement kVoidOrderWithStatus{
    "orders_void_with_status",
    "UPDATE orders SET status = $2, is_void = true, void_reason = $3, voided_at = $4, "
    "voided_by = $5, updated_at = $4 WHERE id = $1"};

constexpr db::Statement kVoidOrder{
    "orders_void",
    "UPDATE orders SET is_void = true, void_reason = $2, voided_at = $3, voided_by = $4, "
    "updated_at = $3 WHERE id = $1"};

constexpr db::Statement kRefundOrder{
    "orders_refund",
    "UPDATE orders SET is_refund = true, refund_reason = $2, refunded_at = $3, refunded_by = $4, "
    "updated_at = $3 WHERE id = $1"};

const db::ComposedStatement kSelectOrderItemByIDInAnyOrder{
    "order_items_select_by_id_any_order",
    "SELECT " + kItemColumns + " FROM order_items WHERE id = $1 LIMIT 1"};

// The flags follow from the new refund quantity; the right-hand sides read the stored values.
constexpr db::Statement kVoidOrderItem{
    "order_items_void",
    "UPDATE order_items SET refund_quantity = refund_quantity + $2, "
    "refund_amount = COALESCE(refund_amount, 0) + unit_price * $2, "
    "is_partially_refunded = (refund_quantity + $2 > 0 AND refund_quantity + $2 < quantity), "
    "is_fully_refunded = (refund_quantity + $2 >= quantity), "
    "refund_reason = $3, refunded_at = $4, refunded_by = $5, status = 'cancelled', "
    "updated_at = $4 WHERE id = $1"};

constexpr db::Statement kRefundOrderItem{
    "order_items_refund",
    "UPDATE order_items SET refund_quantity = refund_quantity + $2, "
    "refund_amount = COALESCE(refund_amount, 0) + $6::numeric, "
    "is_partially_refunded = (refund_quantity + $2 > 0 AND refund_quantity + $2 < quantity), "
    "is_fully_refunded = (refund_quantity + $2 >= quantity), "
    "refund_reason = $3, refunded_at = $4, refunded_by = $5, updated_at = $4 WHERE id = $1"};

// The lines of one void or order refund, read at once: the items they name, whatever their
// order, and every item of the voided order (which a void needs to tell whether units are left).
const db::ComposedStatement kSelectOrderItemsByIDsAndOrder{
    "order_items_select_by_ids_and_order",
    "SELECT " + kItemColumns + " FROM order_items WHERE id = ANY($1::uuid[]) OR order_id = $2"};

// Every line of one void: the lines travel as one JSON array and are summed per item first, so
// that an item named on several lines changes once by all of their units, as it would after one
// kVoidOrderItem per line.
constexpr db::Statement kVoidOrderItems{
    "order_items_void_many",
    "UPDATE order_items AS i SET refund_quantity = i.refund_quantity + v.units, "
    "refund_amount = COALESCE(i.refund_amount, 0) + i.unit_price * v.units, "
    "is_partially_refunded = (i.refund_quantity + v.units > 0 "
    "AND i.refund_quantity + v.units < i.quantity), "
    "is_fully_refunded = (i.refund_quantity + v.units >= i.quantity), "
    "refund_reason = $2, refunded_at = $3, refunded_by = $4, status = 'cancelled', "
    "updated_at = $3 "
    "FROM (SELECT id, sum(units)::bigint AS units "
    "FROM jsonb_to_recordset($1::jsonb) AS x(id uuid, units bigint) GROUP BY id) AS v "
    "WHERE i.id = v.id"};

// Every line of one order refund, summed per item as for voids. Each amount is rounded to the
// cent before it is added, as storing it line by line would round it; the reason is that of
// the item's last line.
constexpr db::Statement kRefundOrderItems{
    "order_items_refund_many",
    "UPDATE order_items AS i SET refund_quantity = i.refund_quantity + r.units, "
    "refund_amount = COALESCE(i.refund_amount, 0) + r.amount, "
    "is_partially_refunded = (i.refund_quantity + r.units > 0 "
    "AND i.refund_quantity + r.units < i.quantity), "
    "is_fully_refunded = (i.refund_quantity + r.units >= i.quantity), "
    "refund_reason = r.reason, refunded_at = $2, refunded_by = $3, updated_at = $2 "
    "FROM (SELECT id, sum(units)::bigint AS units, sum(round(amount, 2)) AS amount, "
    "(array_agg(reason ORDER BY pos DESC))[1] AS reason "
    "FROM jsonb_to_recordset($1::jsonb) AS x(pos bigint, id uuid, units bigint, "
    "amount numeric, reason text) GROUP BY id) AS r "
    "WHERE i.id = r.id"};

#undef KORVEL_ORDER_LIST_WHERE

template <class Stmt>
Result<entities::Order> QueryOrder(db::Executor& ex, const Stmt& stmt, const db::Params& params) {
  return db::ReadOne<entities::Order>(ex.QueryOne(stmt, params));
}

// One element of the multi-row insert: the item's columns by name (an absent value is null
// and reads as SQL null) and its position in the request.
nlohmann::ordered_json ItemRowJson(const entities::OrderItem& item, size_t pos) {
  nlohmann::ordered_json row = fields::ToJson(item);
  row["pos"] = pos;
  return row;
}

template <class T>
void CollectIDs(std::vector<util::Uuid>& out, const T& id) {
  if constexpr (std::is_same_v<T, std::optional<util::Uuid>>) {
    if (id) out.push_back(*id);
  } else {
    out.push_back(id);
  }
}

// Attaches Product and ProductVariant to every item: two statements whatever the count.
// Relations a caller already holds (read earlier in the same request), by id; only the ids
// missing here are read.
struct HeldRelations {
  relations::ByID<entities::Outlet> outlets;
  relations::ByID<entities::Product> products;
};

// The rows of `ids` from `held`, reading with `load` only those it lacks.
template <class Record, class Load>
Result<relations::ByID<Record>> HeldOrLoaded(db::Executor& ex, const relations::ByID<Record>* held,
                                             const std::vector<util::Uuid>& ids, Load load) {
  if (held == nullptr) return load(ex, ids);
  relations::ByID<Record> out;
  std::vector<util::Uuid> missing;
  for (const auto& id : ids) {
    if (auto it = held->find(id); it != held->end()) {
      out.emplace(id, it->second);
    } else {
      missing.push_back(id);
    }
  }
  KORVEL_TRY(auto loaded, load(ex, missing));
  out.merge(loaded);
  return out;
}

Status AttachItemRelations(db::Executor& ex, std::vector<entities::OrderItem>& items,
                           const HeldRelations* held = nullptr) {
  std::vector<util::Uuid> product_ids;
  std::vector<util::Uuid> variant_ids;
  for (const auto& item : items) {
    CollectIDs(product_ids, item.product_id);
    CollectIDs(variant_ids, item.product_variant_id);
  }
  auto products = HeldOrLoaded<entities::Product>(ex, held ? &held->products : nullptr, product_ids,
                                                  relations::Products);
  if (!products) return Fail(products.error());
  auto variants = relations::ProductVariants(ex, variant_ids);
  if (!variants) return Fail(variants.error());
  for (auto& item : items) {
    item.Product = relations::Find(*products, item.product_id);
    if (item.product_variant_id) {
      item.ProductVariant = relations::Find(*variants, *item.product_variant_id);
    }
  }
  return {};
}

// Loads the relations of a set of orders with one statement per related table.
Status AttachOrderRelations(db::Executor& ex, std::vector<entities::Order>& orders,
                            bool with_allocations, const HeldRelations* held = nullptr) {
  if (orders.empty()) return {};
  std::vector<util::Uuid> order_ids;
  std::vector<util::Uuid> organization_ids;
  std::vector<util::Uuid> outlet_ids;
  std::vector<util::Uuid> user_ids;
  for (const auto& o : orders) {
    order_ids.push_back(o.id);
    organization_ids.push_back(o.organization_id);
    outlet_ids.push_back(o.outlet_id);
    user_ids.push_back(o.user_id);
  }
  auto organizations = relations::Organizations(ex, organization_ids);
  if (!organizations) return Fail(organizations.error());
  auto outlets = HeldOrLoaded<entities::Outlet>(ex, held ? &held->outlets : nullptr, outlet_ids,
                                                relations::Outlets);
  if (!outlets) return Fail(outlets.error());
  auto users = relations::Users(ex, user_ids);
  if (!users) return Fail(users.error());

  auto item_rows = ex.Exec(kSelectOrderItemsByOrders, db::Params::Of(order_ids));
  if (!item_rows) return Fail(item_rows.error());
  auto items = db::ReadRows<entities::OrderItem>(*item_rows);
  if (!items) return Fail(items.error());
  if (auto attached = AttachItemRelations(ex, *items, held); !attached) return attached;

  auto payments = relations::PaymentsOfOrders(ex, order_ids);
  if (!payments) return Fail(payments.error());
  std::vector<util::Uuid> method_ids;
  std::vector<util::Uuid> payment_ids;
  for (const auto& p : *payments) {
    method_ids.push_back(p.payment_method_id);
    payment_ids.push_back(p.id);
  }
  auto methods = relations::PaymentMethods(ex, method_ids);
  if (!methods) return Fail(methods.error());
  if (with_allocations) {
    auto allocations = relations::AllocationsOfPayments(ex, payment_ids);
    if (!allocations) return Fail(allocations.error());
    std::unordered_map<util::Uuid, std::vector<entities::PaymentOrderItem>> by_payment;
    for (auto& a : *allocations) by_payment[a.payment_id].push_back(std::move(a));
    for (auto& p : *payments) {
      if (auto it = by_payment.find(p.id); it != by_payment.end()) {
        p.PaymentOrderItems = std::move(it->second);
      }
    }
  }

  std::unordered_map<util::Uuid, size_t> index;
  for (size_t i = 0; i < orders.size(); ++i) {
    auto& o = orders[i];
    index.emplace(o.id, i);
    o.Organization = relations::Find(*organizations, o.organization_id);
    o.Outlet = relations::Find(*outlets, o.outlet_id);
    o.User = relations::Find(*users, o.user_id);
    o.OrderItems.clear();
    o.Payments.clear();
  }
  for (auto& item : *items) {
    if (auto it = index.find(item.order_id); it != index.end()) {
      orders[it->second].OrderItems.push_back(std::move(item));
    }
  }
  for (auto& p : *payments) {
    p.PaymentMethod = relations::Find(*methods, p.payment_method_id);
    if (auto it = index.find(p.order_id); it != index.end()) {
      orders[it->second].Payments.push_back(std::move(p));
    }
  }
  return {};
}

db::Params ListParams(const util::Uuid& organization_id, const entities::OrderListFilters& f) {
  db::Params p;
  p.Add(organization_id)
      .Add(f.organization_id)
      .Add(f.outlet_id)
      .Add(f.user_id)
      .Add(f.customer_id)
      .Add(f.order_type)
      .Add(f.status)
      .Add(f.payment_status);
  if (f.is_void) {
    p.Add(*f.is_void);
  } else {
    p.Add(nullptr);
  }
  if (f.is_refund) {
    p.Add(*f.is_refund);
  } else {
    p.Add(nullptr);
  }
  p.Add(f.date_from).Add(f.date_to);
  if (f.search.empty()) {
    p.Add(nullptr);
  } else {
    p.Add(util::LikePattern(f.search));
  }
  return p;
}

// Whether the filters leave out every order of the organization but those of one outlet at
// most; a filter naming the caller's own organization leaves out nothing.
bool FiltersAtMostByOutlet(const util::Uuid& organization_id, const entities::OrderListFilters& f) {
  const bool own_organization = !f.organization_id || *f.organization_id == organization_id;
  return own_organization && !f.user_id && !f.customer_id && !f.order_type && !f.status &&
         !f.payment_status && !f.is_void && !f.is_refund && !f.date_from && !f.date_to &&
         f.search.empty();
}

ListQuery OrderListQuery(const util::Uuid& organization_id, const entities::OrderListFilters& f) {
  if (FiltersAtMostByOutlet(organization_id, f)) {
    if (f.outlet_id) {
      return {kCountOrdersOfOutlet, kListOrdersOfOutlet,
              db::Params::Of(organization_id, *f.outlet_id)};
    }
    return {kCountOrdersOfOrganization, kListOrdersOfOrganization, db::Params::Of(organization_id)};
  }
  return {kCountOrders, kListOrders, ListParams(organization_id, f)};
}

Status Done(const Result<pqxx::result>& r) {
  if (!r) return Fail(r.error());
  return {};
}

Status DoneOne(const Result<int64_t>& affected) {
  if (!affected) return Fail(affected.error());
  if (*affected == 0) return Fail(NotFoundError());
  return {};
}

// A statement over several rows, of which `wanted` distinct ones must change.
Status DoneAll(const Result<int64_t>& affected, size_t wanted) {
  if (!affected) return Fail(affected.error());
  if (*affected < static_cast<int64_t>(wanted)) return Fail(NotFoundError());
  return {};
}

template <class Line>
size_t DistinctItems(const std::vector<Line>& lines) {
  std::unordered_set<util::Uuid> ids;
  for (const auto& line : lines) ids.insert(line.item_id);
  return ids.size();
}

}  // namespace

std::string FormatOrderNumber(int year, int month, int64_t sequence) {
  char buf[48];
  int n = std::snprintf(buf, sizeof buf, "ORD/%04d%02d/%06lld", year, month,
                        static_cast<long long>(sequence));
  return std::string(buf, static_cast<size_t>(n));
}

class OrderRepositoryImpl final : public OrderRepository {
 public:
  Status Create(db::Executor& ex, entities::Order& order) const override {
    order.BeforeCreate();
    order.ApplyInsertDefaults();
    auto stored = QueryOrder(ex, kInsertOrder, db::InsertParams(order));
    if (!stored) return Fail(stored.error());
    order = std::move(*stored);
    return {};
  }

  Result<entities::Order> GetByID(db::Executor& ex, const util::Uuid& id,
                                  const util::Uuid& organization_id) const override {
    return QueryOrder(ex, kSelectOrderByID, db::Params::Of(id, organization_id));
  }

  Result<entities::Order> GetByIDForUpdate(db::Executor& ex, const util::Uuid& id,
                                           const util::Uuid& organization_id) const override {
    return QueryOrder(ex, kSelectOrderForUpdate, db::Params::Of(id, organization_id));
  }

  Result<SettlementOrder> GetForSettlement(db::Executor& ex, const util::Uuid& id,
                                           const util::Uuid& organization_id,
                                           const std::optional<util::Uuid>& session_id,
                                           bool order_session) const override {
    KORVEL_TRY(const auto row,
               ex.QueryOne(kSelectOrderForSettlement,
                           db::Params::Of(id, organization_id, session_id, order_session)));
    SettlementOrder out;
    KORVEL_TRY(out.order, db::ReadRow<entities::Order>(row));
    out.session_asked =
        session_id.has_value() || (order_session && out.order.register_session_id);
    if (!row["session_id"].is_null()) {
      KORVEL_TRY(out.session, db::ReadRow<entities::SessionState>(row));
    }
    return out;
  }

  Result<entities::Order> GetByIDForUpdateInAnyOrganization(db::Executor& ex,
                                                            const util::Uuid& id) const override {
    return QueryOrder(ex, kSelectOrderForUpdateInAnyOrganization, db::Params::Of(id));
  }

  Result<entities::Order> GetWithRelations(db::Executor& ex, const util::Uuid& id,
                                           const util::Uuid& organization_id) const override {
    auto order = GetByID(ex, id, organization_id);
    if (!order) return order;
    std::vector<entities::Order> one;
    one.push_back(std::move(*order));
    if (auto attached = AttachOrderRelations(ex, one, true); !attached) {
      return Fail(attached.error());
    }
    return std::move(one.front());
  }

  Result<entities::Order> AttachRelations(
      db::Executor& ex, entities::Order order, const entities::Outlet& outlet,
      const std::vector<entities::Product>& products) const override {
    HeldRelations held;
    held.outlets.emplace(outlet.id, std::make_shared<entities::Outlet>(outlet));
    for (const auto& product : products) {
      held.products.emplace(product.id, std::make_shared<entities::Product>(product));
    }
    std::vector<entities::Order> one;
    one.push_back(std::move(order));
    KORVEL_CHECK(AttachOrderRelations(ex, one, true, &held));
    return std::move(one.front());
  }

  Status Update(db::Executor& ex, entities::Order& order) const override {
    order.updated_at = util::Now();
    return DoneOne(ex.ExecAffected(kUpdateOrder, db::UpdateParams(order)));
  }

  Status Delete(db::Executor& ex, const util::Uuid& id,
                const util::Uuid& organization_id) const override {
    return Done(ex.Exec(kDeleteOrder, db::Params::Of(id, organization_id)));
  }

  Result<OrderPage> List(db::Executor& ex, const util::Uuid& organization_id,
                         const entities::OrderListFilters& filters, int64_t limit,
                         int64_t offset) const override {
    ListQuery query = OrderListQuery(organization_id, filters);
    auto count = ex.QueryOne(query.count, query.params);
    if (!count) return Fail(count.error());
    OrderPage page;
    page.total_count = db::GetInt((*count)[0]);
    if (page.total_count == 0) return page;
    query.params.Add(limit).Add(offset);
    auto rows = ex.Exec(query.page, query.params);
    if (!rows) return Fail(rows.error());
    auto orders = db::ReadRows<entities::Order>(*rows);
    if (!orders) return Fail(orders.error());
    if (auto attached = AttachOrderRelations(ex, *orders, false); !attached) {
      return Fail(attached.error());
    }
    page.orders = std::move(*orders);
    return page;
  }

  Result<entities::Order> GetByOrderNumber(db::Executor& ex, const util::Uuid& organization_id,
                                           const std::string& order_number) const override {
    return QueryOrder(ex, kSelectOrderByNumber, db::Params::Of(order_number, organization_id));
  }

  Result<bool> ExistsByOrderNumber(db::Executor& ex, const util::Uuid& organization_id,
                                   const std::string& order_number) const override {
    auto row = ex.QueryOne(kCountOrdersByNumber, db::Params::Of(order_number, organization_id));
    if (!row) return Fail(row.error());
    return db::GetInt((*row)[0]) > 0;
  }

  Result<std::string> GetNextOrderNumber(db::Executor& ex, const util::Uuid& organization_id,
                                         const util::Uuid& outlet_id) const override {
    // The month is that of the service's own clock and time zone, read once.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int year = local.tm_year + 1900;
    const int month = local.tm_mon + 1;
    auto row = ex.QueryOne(kNextOrderSequence,
                           db::Params::Of(util::Uuid::NewV4(), organization_id, outlet_id,
                                          int64_t{year}, int64_t{month}, util::Now()));
    if (!row) return Fail(row.error());
    return FormatOrderNumber(year, month, db::GetInt((*row)[0]));
  }

  Status UpdateStatus(db::Executor& ex, const util::Uuid& id, const util::Uuid& organization_id,
                      const std::string& status) const override {
    return DoneOne(ex.ExecAffected(kUpdateOrderStatus,
                                   db::Params::Of(id, organization_id, status, util::Now())));
  }

  Status UpdateStatuses(db::Executor& ex, const util::Uuid& id, const util::Uuid& organization_id,
                        const std::string& status,
                        entities::OrderPaymentStatus payment_status) const override {
    return DoneOne(ex.ExecAffected(
        kUpdateOrderStatuses,
        db::Params::Of(id, organization_id, status, ToText(payment_status), util::Now())));
  }

  Status UpdatePaymentStatus(db::Executor& ex, const util::Uuid& id,
                             const util::Uuid& organization_id,
                             entities::OrderPaymentStatus payment_status) const override {
    return DoneOne(
        ex.ExecAffected(kUpdateOrderPaymentStatus,
                        db::Params::Of(id, organization_id, ToText(payment_status), util::Now())));
  }

  Result<entities::Order> GetByIDInAnyOrganization(db::Executor& ex,
                                                   const util::Uuid& id) const override {
    return QueryOrder(ex, kSelectOrderByIDInAnyOrganization, db::Params::Of(id));
  }

  Status AddRefundAmount(db::Executor& ex, const util::Uuid& id, double amount) const override {
    return DoneOne(ex.ExecAffected(kAddOrderRefundAmount, db::Params::Of(id, amount, util::Now())));
  }

  Status SetRefundAmount(db::Executor& ex, const util::Uuid& id, double amount) const override {
    return DoneOne(ex.ExecAffected(kSetOrderRefundAmount, db::Params::Of(id, amount, util::Now())));
  }

  Status UpdateTotals(db::Executor& ex, const entities::Order& order) const override {
    return DoneOne(ex.ExecAffected(
        kUpdateOrderTotals, db::Params::Of(order.id, order.subtotal, order.total_cost,
                                           order.tax_amount, order.total_amount, util::Now())));
  }

  Status VoidOrderWithStatus(db::Executor& ex, const util::Uuid& id, const std::string& status,
                             const std::string& reason, const util::Uuid& user_id) const override {
    return DoneOne(ex.ExecAffected(kVoidOrderWithStatus,
                                   db::Params::Of(id, status, reason, util::Now(), user_id)));
  }

  Status VoidOrder(db::Executor& ex, const util::Uuid& id, const std::string& reason,
                   const util::Uuid& user_id) const override {
    return DoneOne(ex.ExecAffected(kVoidOrder, db::Params::Of(id, reason, util::Now(), user_id)));
  }

  Status RefundOrder(db::Executor& ex, const util::Uuid& id, const std::string& reason,
                     const util::Uuid& user_id) const override {
    return DoneOne(ex.ExecAffected(kRefundOrder, db::Params::Of(id, reason, util::Now(), user_id)));
  }
};

class OrderItemRepositoryImpl final : public OrderItemRepository {
 public:
  // One statement writes lines, so that every line carries its order's copies.
  Status Create(db::Executor& ex, entities::OrderItem& item) const override {
    std::vector<entities::OrderItem> one{item};
    if (auto created = CreateMany(ex, one); !created) return created;
    item = std::move(one.front());
    return {};
  }

  Status CreateMany(db::Executor& ex, std::vector<entities::OrderItem>& items) const override {
    if (items.empty()) return {};
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (size_t i = 0; i < items.size(); ++i) {
      items[i].BeforeCreate();
      items[i].ApplyInsertDefaults();
      rows.push_back(ItemRowJson(items[i], i));
    }
    auto result = ex.Exec(kInsertOrderItems, db::Params::Of(rows));
    if (!result) return Fail(result.error());
    auto stored = db::ReadRows<entities::OrderItem>(*result);
    if (!stored) return Fail(stored.error());
    // RETURNING makes no promise about row order: match the stored rows by id.
    std::unordered_map<util::Uuid, entities::OrderItem*> by_id;
    for (auto& s : *stored) by_id.emplace(s.id, &s);
    for (auto& item : items) {
      if (auto it = by_id.find(item.id); it != by_id.end()) item = std::move(*it->second);
    }
    return {};
  }

  Result<entities::OrderItem> GetByID(db::Executor& ex, const util::Uuid& id,
                                      const util::Uuid& organization_id) const override {
    return db::ReadOne<entities::OrderItem>(
        ex.QueryOne(kSelectOrderItemByID, db::Params::Of(id, organization_id)));
  }

  Result<std::vector<entities::OrderItem>> GetByOrderID(
      db::Executor& ex, const util::Uuid& order_id,
      const util::Uuid& organization_id) const override {
    auto rows = ex.Exec(kSelectOrderItemsByOrder, db::Params::Of(order_id, organization_id));
    if (!rows) return Fail(rows.error());
    auto items = db::ReadRows<entities::OrderItem>(*rows);
    if (!items) return items;
    if (auto attached = AttachItemRelations(ex, *items); !attached) return Fail(attached.error());
    return items;
  }

  Result<std::vector<entities::OrderItem>> GetByOrderIDs(
      db::Executor& ex, const std::vector<util::Uuid>& order_ids) const override {
    if (order_ids.empty()) return std::vector<entities::OrderItem>{};
    auto rows = ex.Exec(kSelectOrderItemsByOrders, db::Params::Of(order_ids));
    if (!rows) return Fail(rows.error());
    return db::ReadRows<entities::OrderItem>(*rows);
  }

  Status Update(db::Executor& ex, entities::OrderItem& item) const override {
    item.updated_at = util::Now();
    return DoneOne(ex.ExecAffected(kUpdateOrderItem, db::UpdateParams(item)));
  }

  Status Delete(db::Executor& ex, const util::Uuid& id) const override {
    return Done(ex.Exec(kDeleteOrderItem, db::Params::Of(id)));
  }

  Status UpdateStatus(db::Executor& ex, const util::Uuid& id,
                      entities::OrderItemStatus status) const override {
    return DoneOne(
        ex.ExecAffected(kUpdateOrderItemStatus, db::Params::Of(id, ToText(status), util::Now())));
  }

  Result<entities::OrderItem> GetByIDInAnyOrder(db::Executor& ex,
                                                const util::Uuid& id) const override {
    return db::ReadOne<entities::OrderItem>(
        ex.QueryOne(kSelectOrderItemByIDInAnyOrder, db::Params::Of(id)));
  }

  Result<std::vector<entities::OrderItem>> GetByIDsAndOrderID(
      db::Executor& ex, const std::vector<util::Uuid>& ids,
      const util::Uuid& order_id) const override {
    return db::ReadRows<entities::OrderItem>(
        ex.Exec(kSelectOrderItemsByIDsAndOrder, db::Params::Of(ids, order_id)));
  }

  Status VoidOrderItem(db::Executor& ex, const util::Uuid& item_id, int64_t quantity,
                       const std::string& reason, const util::Uuid& user_id) const override {
    return DoneOne(ex.ExecAffected(
        kVoidOrderItem, db::Params::Of(item_id, quantity, reason, util::Now(), user_id)));
  }

  Status RefundOrderItem(db::Executor& ex, const util::Uuid& item_id, int64_t quantity,
                         const std::string& reason, double amount,
                         const util::Uuid& user_id) const override {
    return DoneOne(ex.ExecAffected(
        kRefundOrderItem, db::Params::Of(item_id, quantity, reason, util::Now(), user_id, amount)));
  }

  Status VoidOrderItems(db::Executor& ex, const std::vector<ItemVoid>& lines,
                        const std::string& reason, const util::Uuid& user_id) const override {
    if (lines.empty()) return {};
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& line : lines) {
      rows.push_back({{"id", line.item_id.ToString()}, {"units", line.quantity}});
    }
    return DoneAll(
        ex.ExecAffected(kVoidOrderItems, db::Params::Of(rows, reason, util::Now(), user_id)),
        DistinctItems(lines));
  }

  Status RefundOrderItems(db::Executor& ex, const std::vector<ItemRefund>& lines,
                          const util::Uuid& user_id) const override {
    if (lines.empty()) return {};
    nlohmann::json rows = nlohmann::json::array();
    for (size_t i = 0; i < lines.size(); ++i) {
      const ItemRefund& line = lines[i];
      // The amount travels as the same text a single parameter would carry.
      rows.push_back({{"pos", i},
                      {"id", line.item_id.ToString()},
                      {"units", line.quantity},
                      {"amount", util::FormatNumber(line.amount)},
                      {"reason", line.reason}});
    }
    return DoneAll(ex.ExecAffected(kRefundOrderItems, db::Params::Of(rows, util::Now(), user_id)),
                   DistinctItems(lines));
  }
};

std::unique_ptr<OrderRepository> NewOrderRepository() {
  return std::make_unique<OrderRepositoryImpl>();
}

std::unique_ptr<OrderItemRepository> NewOrderItemRepository() {
  return std::make_unique<OrderItemRepositoryImpl>();
}

}  // namespace korvel::repository
