/*
 * Writes, reads and changes the lines of orders in PostgreSQL. The statements stand first as named
 * constants; the class below has no fields and runs them on the executor it is given, so the
 * caller decides which calls share a transaction. Voids and refunds each have a statement for one
 * line and one for many, and the two must compute the same columns: a change to one belongs in the
 * other as well. Updates hand their affected-row count to DoneOne or DoneAll, which turn it into
 * the Status.
 */
#include "internal/repository/order_item_repository.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "internal/db/records.h"
#include "internal/entities/entities.h"
#include "internal/repository/order_relations.h"
#include "internal/repository/statement_outcome.h"
#include "internal/util/strings.h"

namespace korvel::repository {

namespace {

// Must stay above the statements that use it: objects with dynamic initialization in one source
// file are built in the order of their definitions, so a statement placed higher would be composed
// from an unbuilt string.
const std::string kItemColumns = db::ColumnList<entities::OrderItem>();

// All lines of one request in one statement; the database copies the order's organization and
// creation time onto each line.
const db::ComposedStatement kInsertOrderItems{"order_items_insert_many",
                                              db::InsertRowsSql<entities::OrderItem>()};

// Items have no organization of their own: theirs is their order's.
const db::ComposedStatement kSelectOrderItemByID{
    "order_items_select_by_id",
    "SELECT " + kItemColumns +
        " FROM order_items WHERE id = $1 AND EXISTS (SELECT 1 FROM orders o"
        " WHERE o.id = order_items.order_id AND o.organization_id = $2) LIMIT 1"};

// An order of another organization matches no rows, just as an order without lines does, so the
// two cases look the same to the caller.
const db::ComposedStatement kSelectOrderItemsByOrder{
    "order_items_select_by_order",
    "SELECT " + kItemColumns +
        " FROM order_items WHERE order_id = $1 AND EXISTS (SELECT 1 FROM orders o"
        " WHERE o.id = order_items.order_id AND o.organization_id = $2)"};

// Goes together with db::UpdateParams, which Update passes: both are derived from the entity type,
// and the placeholders here count on the order of the parameters there.
const db::ComposedStatement kUpdateOrderItem{"order_items_update",
                                             db::UpdateSql<entities::OrderItem>()};

// Tests the id alone, as the updates below do; whoever calls must already know that the item
// belongs to an order it may change.
constexpr db::Statement kDeleteOrderItem{"order_items_delete",
                                         "DELETE FROM order_items WHERE id = $1"};

// Leaves the refund columns alone, unlike the void statements, which set the status and the refund
// columns together.
constexpr db::Statement kUpdateOrderItemStatus{
    "order_items_update_status",
    "UPDATE order_items SET status = $2, updated_at = $3 WHERE id = $1"};

// The organization is not tested here, so the row may belong to any organization's order.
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

// The amount comes from the caller as $6 instead of being unit_price times the units. With a
// quantity of 5 and 1 unit already refunded, refunding 2 more makes 3, so the line is partially
// refunded; refunding 4 makes 5, so it is fully refunded and the partial flag turns false again.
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

// Gives the number of rows a grouped update should touch. Lines for A, A and B are three lines but
// two items, and kVoidOrderItems and kRefundOrderItems update each item once, so comparing with
// the line count would report a missing row that is not missing.
template <class Line>
size_t DistinctItems(const std::vector<Line>& lines) {
  std::unordered_set<util::Uuid> ids;
  for (const auto& line : lines) ids.insert(line.item_id);
  return ids.size();
}

// The two arrays are read side by side, the first id with the first number and so on, so they must
// be of equal length: unnest pads the shorter one with nulls. The value replaces the stored
// shortfall and is not added to it.
constexpr db::Statement kMarkStockShortfalls{
    "order_items_mark_stock_shortfalls",
    "UPDATE order_items AS i SET stock_shortfall = s.units "
    "FROM unnest($1::uuid[], $2::bigint[]) AS s(id, units) WHERE i.id = s.id"};

}  // namespace

// Has no state, so one object can serve any number of executors; what a call may rely on, such as
// locks or an open transaction, comes from the executor.
class OrderItemRepositoryImpl final : public OrderItemRepository {
 public:
  // One statement writes lines, so that every line carries its order's copies.
  Status Create(db::Executor& ex, entities::OrderItem& item) const override {
    // The work is done on a copy, so a failed insert leaves the caller's item as it was, without
    // the changes of the creation hooks. After a success the item holds the stored row.
    std::vector<entities::OrderItem> one{item};
    if (auto created = CreateMany(ex, one); !created) return created;
    item = std::move(one.front());
    return {};
  }

  // Prepares the items, sends them as one parameter, then overwrites each with its stored row. If
  // the insert fails, the items keep what the hooks set on them.
  Status CreateMany(db::Executor& ex, std::vector<entities::OrderItem>& items) const override {
    if (items.empty()) return {};
    // Has to be finished before the statement is sent: the parameter is built from these values,
    // and the stored rows are later matched by the id each item has after this loop.
    for (auto& item : items) {
      item.BeforeCreate();
      item.ApplyInsertDefaults();
    }
    auto result = ex.Exec(kInsertOrderItems, db::Params::Of(db::InsertRowsParam(items)));
    if (!result) return Fail(result.error());
    auto stored = db::ReadRows<entities::OrderItem>(*result);
    if (!stored) return Fail(stored.error());
    // RETURNING makes no promise about row order: match the stored rows by id.
    std::unordered_map<util::Uuid, entities::OrderItem*> by_id;
    // The map points into `stored`, which must neither grow nor go away until the loop below has
    // moved the rows out.
    for (auto& s : *stored) by_id.emplace(s.id, &s);
    // Walking the caller's vector and not the returned rows keeps the caller's order: items B, A
    // stay B, A even if the database returned A first.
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

  // Reads the lines under the organization test first, then attaches the relations to the whole
  // list at once, so the number of statements does not grow with the number of lines.
  Result<std::vector<entities::OrderItem>> GetByOrderID(
      db::Executor& ex, const util::Uuid& order_id,
      const util::Uuid& organization_id) const override {
    auto rows = ex.Exec(kSelectOrderItemsByOrder, db::Params::Of(order_id, organization_id));
    if (!rows) return Fail(rows.error());
    auto items = db::ReadRows<entities::OrderItem>(*rows);
    if (!items) return items;
    if (auto attached = relations::AttachItemRelations(ex, *items); !attached)
      return Fail(attached.error());
    return items;
  }

  // Tests no organization, so the order ids must come from a read that did. An empty list is
  // answered without a statement.
  Result<std::vector<entities::OrderItem>> GetByOrderIDs(
      db::Executor& ex, const std::vector<util::Uuid>& order_ids) const override {
    if (order_ids.empty()) return std::vector<entities::OrderItem>{};
    return relations::ItemsOfOrders(ex, order_ids);
  }

  // The new time is set on the caller's item before the statement runs and stays there even if the
  // update fails.
  Status Update(db::Executor& ex, entities::OrderItem& item) const override {
    item.updated_at = util::Now();
    return DoneOne(ex.ExecAffected(kUpdateOrderItem, db::UpdateParams(item)));
  }

  // Uses Exec with Done where the updates use ExecAffected with DoneOne, so no affected-row count
  // is handed on.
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

  // The two conditions are joined by OR in one scan of the table, so an item that is both named in
  // `ids` and part of the order still comes back once.
  Result<std::vector<entities::OrderItem>> GetByIDsAndOrderID(
      db::Executor& ex, const std::vector<util::Uuid>& ids,
      const util::Uuid& order_id) const override {
    return db::ReadRows<entities::OrderItem>(
        ex.Exec(kSelectOrderItemsByIDsAndOrder, db::Params::Of(ids, order_id)));
  }

  // The parameter order follows the placeholders: the time is $4 and fills both refunded_at and
  // updated_at, so the two are equal after a void.
  Status VoidOrderItem(db::Executor& ex, const util::Uuid& item_id, int64_t quantity,
                       const std::string& reason, const util::Uuid& user_id) const override {
    return DoneOne(ex.ExecAffected(
        kVoidOrderItem, db::Params::Of(item_id, quantity, reason, util::Now(), user_id)));
  }

  // The amount is the last parameter although it comes before the user in the signature, because
  // the statement reads it as $6.
  Status RefundOrderItem(db::Executor& ex, const util::Uuid& item_id, int64_t quantity,
                         const std::string& reason, double amount,
                         const util::Uuid& user_id) const override {
    return DoneOne(ex.ExecAffected(
        kRefundOrderItem, db::Params::Of(item_id, quantity, reason, util::Now(), user_id, amount)));
  }

  // One reason covers the whole void and travels as a parameter of its own, while a refund carries
  // a reason on each line. With no lines there is nothing to do and the call succeeds.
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

  // Two lines for one item, 1 unit for 1.25 with reason "cold" and then 2 units for 2.50 with
  // reason "late", add 3 units and 3.75 to it and leave "late" as its reason. `pos` carries the
  // order of the lines into the statement, since grouping by id would otherwise lose it.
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

  // The expected row count is the number of pairs, so each item must be named once: a repeated id
  // would still update a single row.
  Status MarkStockShortfalls(
      db::Executor& ex,
      const std::vector<std::pair<util::Uuid, int64_t>>& shortfalls) const override {
    if (shortfalls.empty()) return {};
    std::vector<util::Uuid> ids;
    // Builds a PostgreSQL array literal by hand: shortfalls of 3 and 1 become "{3,1}". The text is
    // longer than the opening brace from the second number on, which is when a comma is due.
    std::string units = "{";
    for (const auto& [id, missing] : shortfalls) {
      ids.push_back(id);
      if (units.size() > 1) units += ",";
      units += std::to_string(missing);
    }
    units += "}";
    return DoneAll(ex.ExecAffected(kMarkStockShortfalls, db::Params::Of(ids, units)),
                   shortfalls.size());
  }
};

std::unique_ptr<OrderItemRepository> NewOrderItemRepository() {
  return std::make_unique<OrderItemRepositoryImpl>();
}

}  // namespace korvel::repository
