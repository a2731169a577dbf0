/*
 * Runs the reads and money updates that settlement needs on orders and order_items. Each operation
 * binds its arguments to a fixed statement by position: reads turn rows into entities through
 * FromRow, and writes go through Touch, which reports an update that matched no row as not found.
 * Rows are picked by id alone, with no organization condition and no lock, so the caller settles
 * access and locking beforehand. Sums and item flags are computed inside the UPDATE from the
 * stored values, not from an entity read earlier.
 */
#include "internal/repository/order_settlement_repository.h"

#include <utility>

#include "internal/util/time.h"

namespace korvel::repository {

namespace {

constexpr db::Statement kSelectOrderByID{
    "settlement_order_select_by_id",
    "SELECT "
    "id, organization_id, outlet_id, user_id, customer_id, order_number, table_number, "
    "order_type, status, subtotal, tax_amount, discount_amount, total_amount, total_cost, "
    "payment_status, refund_amount, is_void, is_refund, void_reason, voided_at, voided_by, "
    "refund_reason, refunded_at, refunded_by, metadata, created_at, updated_at FROM orders WHERE "
    "id = $1 LIMIT 1"};

// Names the same columns as kSelectItemByID because both results go through OrderItem::FromRow; a
// column added for the entity belongs in both lists. Without ORDER BY, callers can't rely on the
// sequence of the items.
constexpr db::Statement kSelectItemsByOrderID{
    "settlement_order_items_select_by_order",
    "SELECT "
    "id, order_id, product_id, product_variant_id, quantity, unit_price, total_price, "
    "unit_cost, total_cost, refund_amount, refund_quantity, is_partially_refunded, "
    "is_fully_refunded, refund_reason, refunded_at, refunded_by, modifiers, notes, metadata, "
    "status, created_at, updated_at FROM order_items WHERE order_id = $1"};

constexpr db::Statement kSelectItemByID{
    "settlement_order_item_select_by_id",
    "SELECT "
    "id, order_id, product_id, product_variant_id, quantity, unit_price, total_price, "
    "unit_cost, total_cost, refund_amount, refund_quantity, is_partially_refunded, "
    "is_fully_refunded, refund_reason, refunded_at, refunded_by, modifiers, notes, metadata, "
    "status, created_at, updated_at FROM order_items WHERE id = $1 LIMIT 1"};

// COALESCE is needed because NULL plus a number stays NULL in SQL: adding 12.50 to a NULL amount
// gives 12.50, and adding 5.00 after that gives 17.50. The sum is formed in the database, so two
// concurrent refunds add up instead of one overwriting the other. Running it twice adds the amount
// twice.
constexpr db::Statement kAddOrderRefundAmount{
    "settlement_order_add_refund_amount",
    "UPDATE orders SET refund_amount = COALESCE(refund_amount, 0) + $2::numeric, "
    "updated_at = $3 WHERE id = $1"};

// Replaces the stored amount whatever it was, so repeating it with the same value changes nothing
// but updated_at.
constexpr db::Statement kSetOrderRefundAmount{
    "settlement_order_set_refund_amount",
    "UPDATE orders SET refund_amount = $2, updated_at = $3 WHERE id = $1"};

constexpr db::Statement kUpdateOrderTotals{
    "settlement_order_update_totals",
    "UPDATE orders SET subtotal = $2, total_cost = $3, tax_amount = $4, total_amount = $5, "
    "updated_at = $6 WHERE id = $1"};

// $4 fills both voided_at and updated_at, so the two times are identical. The money columns and
// payment_status stay as they are.
constexpr db::Statement kVoidOrderWithStatus{
    "settlement_order_void_with_status",
    "UPDATE orders SET status = $2, is_void = true, void_reason = $3, voided_at = $4, "
    "voided_by = $5, updated_at = $4 WHERE id = $1"};

// Leaves status alone, which moves each later parameter one place down from kVoidOrderWithStatus:
// the reason is $2 here and $3 there.
constexpr db::Statement kVoidOrder{
    "settlement_order_void",
    "UPDATE orders SET is_void = true, void_reason = $2, voided_at = $3, voided_by = $4, "
    "updated_at = $3 WHERE id = $1"};

// Sets only the refund mark, reason, time and user. The amount goes in separately through
// AddRefundAmount or SetRefundAmount, and the status stays unchanged.
constexpr db::Statement kRefundOrder{
    "settlement_order_refund",
    "UPDATE orders SET is_refund = true, refund_reason = $2, refunded_at = $3, refunded_by = $4, "
    "updated_at = $3 WHERE id = $1"};

// The flags follow from the new refund quantity; the right-hand sides read the stored values.
constexpr db::Statement kVoidOrderItem{
    "settlement_order_item_void",
    "UPDATE order_items SET refund_quantity = refund_quantity + $2, "
    "refund_amount = COALESCE(refund_amount, 0) + unit_price * $2, "
    "is_partially_refunded = (refund_quantity + $2 > 0 AND refund_quantity + $2 < quantity), "
    "is_fully_refunded = (refund_quantity + $2 >= quantity), "
    "refund_reason = $3, refunded_at = $4, refunded_by = $5, status = 'cancelled', "
    "updated_at = $4 WHERE id = $1"};

// Takes the money from $6 instead of unit_price * $2, so the refunded amount need not match the
// price of the units. $1 to $5 mean the same as in kVoidOrderItem, which is why the amount comes
// last. Refunding 1 of 4 untouched units for 7.25 stores quantity 1 and amount 7.25 and sets the
// partial flag, as 1 lies between 0 and 4.
constexpr db::Statement kRefundOrderItem{
    "settlement_order_item_refund",
    "UPDATE order_items SET refund_quantity = refund_quantity + $2, "
    "refund_amount = COALESCE(refund_amount, 0) + $6::numeric, "
    "is_partially_refunded = (refund_quantity + $2 > 0 AND refund_quantity + $2 < quantity), "
    "is_fully_refunded = (refund_quantity + $2 >= quantity), "
    "refund_reason = $3, refunded_at = $4, refunded_by = $5, updated_at = $4 WHERE id = $1"};

// A write that must hit its row: none changed means the row is gone.
Status Touch(db::Executor& ex, const db::Statement& stmt, const db::Params& params) {
  // PostgreSQL counts the rows an UPDATE matches, even if the new values equal the old ones, so a
  // repeated write still passes. A failed statement keeps its own error and isn't turned into not
  // found.
  auto changed = ex.ExecAffected(stmt, params);
  if (!changed) return Fail(changed.error());
  if (*changed == 0) return Fail(NotFoundError());
  return {};
}

// Accepts the query result together with its possible error, which lets GetByID pass QueryOne
// straight in; the row is touched only after the error check.
Result<entities::Order> ReadOrder(const Result<pqxx::row>& row) {
  if (!row) return Fail(row.error());
  return entities::Order::FromRow(*row);
}

}  // namespace

Result<entities::Order> OrderSettlementRepositoryImpl::GetByID(db::Executor& ex,
                                                               const util::Uuid& id) const {
  return ReadOrder(ex.QueryOne(kSelectOrderByID, db::Params::Of(id)));
}

// An order without items, or an unknown order id, gives an empty vector and no error. A single row
// that FromRow rejects fails the whole call, so a caller never sums up a partial list.
Result<std::vector<entities::OrderItem>> OrderSettlementRepositoryImpl::GetItemsByOrderID(
    db::Executor& ex, const util::Uuid& order_id) const {
  auto rows = ex.Exec(kSelectItemsByOrderID, db::Params::Of(order_id));
  if (!rows) return Fail(rows.error());
  std::vector<entities::OrderItem> items;
  items.reserve(rows->size());
  for (const auto& row : *rows) {
    auto item = entities::OrderItem::FromRow(row);
    if (!item) return Fail(item.error());
    items.push_back(std::move(*item));
  }
  return items;
}

Result<entities::OrderItem> OrderSettlementRepositoryImpl::GetItemByID(db::Executor& ex,
                                                                       const util::Uuid& id) const {
  auto row = ex.QueryOne(kSelectItemByID, db::Params::Of(id));
  if (!row) return Fail(row.error());
  return entities::OrderItem::FromRow(*row);
}

Status OrderSettlementRepositoryImpl::AddRefundAmount(db::Executor& ex, const util::Uuid& id,
                                                      double amount) const {
  return Touch(ex, kAddOrderRefundAmount, db::Params::Of(id, amount, util::Now()));
}

Status OrderSettlementRepositoryImpl::SetRefundAmount(db::Executor& ex, const util::Uuid& id,
                                                      double amount) const {
  return Touch(ex, kSetOrderRefundAmount, db::Params::Of(id, amount, util::Now()));
}

// Writes the four figures as they stand in the record, without checking that they add up.
// discount_amount is not among them, and the const record keeps its old updated_at although the
// row gets a new one.
Status OrderSettlementRepositoryImpl::UpdateTotals(db::Executor& ex,
                                                   const entities::Order& order) const {
  return Touch(ex, kUpdateOrderTotals,
               db::Params::Of(order.id, order.subtotal, order.total_cost, order.tax_amount,
                              order.total_amount, util::Now()));
}

Status OrderSettlementRepositoryImpl::VoidOrderWithStatus(db::Executor& ex, const util::Uuid& id,
                                                          const std::string& status,
                                                          const std::string& reason,
                                                          const util::Uuid& user_id) const {
  return Touch(ex, kVoidOrderWithStatus, db::Params::Of(id, status, reason, util::Now(), user_id));
}

Status OrderSettlementRepositoryImpl::VoidOrder(db::Executor& ex, const util::Uuid& id,
                                                const std::string& reason,
                                                const util::Uuid& user_id) const {
  return Touch(ex, kVoidOrder, db::Params::Of(id, reason, util::Now(), user_id));
}

Status OrderSettlementRepositoryImpl::RefundOrder(db::Executor& ex, const util::Uuid& id,
                                                  const std::string& reason,
                                                  const util::Uuid& user_id) const {
  return Touch(ex, kRefundOrder, db::Params::Of(id, reason, util::Now(), user_id));
}

Status OrderSettlementRepositoryImpl::VoidOrderItem(db::Executor& ex, const util::Uuid& item_id,
                                                    int64_t quantity, const std::string& reason,
                                                    const util::Uuid& user_id) const {
  return Touch(ex, kVoidOrderItem, db::Params::Of(item_id, quantity, reason, util::Now(), user_id));
}

Status OrderSettlementRepositoryImpl::RefundOrderItem(db::Executor& ex, const util::Uuid& item_id,
                                                      int64_t quantity, const std::string& reason,
                                                      double amount,
                                                      const util::Uuid& user_id) const {
  // The amount moves behind user_id here, although it precedes it in the signature, because the
  // statement reads it as $6.
  return Touch(ex, kRefundOrderItem,
               db::Params::Of(item_id, quantity, reason, util::Now(), user_id, amount));
}

}  // namespace korvel::repository
