/*
 * Reads and writes payments with their allocations, and carries out the two operations that tie a
 * payment to its order and to stock. Taking a payment runs through Settle, which stores the
 * payment, updates the order's status and, on the first completion, takes the goods out of stock.
 * Refunding marks the payment, raises the order's refund amount and then puts a share of the goods
 * back. Both stock paths sort the order's lines by product, change the stock records in one call
 * and write ledger rows from the answer, matched by position. Nothing here begins or commits a
 * transaction, so after an error the caller must roll back whatever earlier steps wrote.
 */
#include "internal/repository/payment_repository.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>

#include "internal/entities/entities.h"
#include "internal/repository/relation_loader.h"
#include "internal/util/money.h"
#include "internal/util/strings.h"
#include "internal/util/time.h"

namespace korvel::repository {

namespace {

using entities::OrderPaymentStatus;
using entities::PaymentStatus;
// The order's own status once it is paid in full.
constexpr const char* kOrderCompleted = "completed";

// All allocations of one payment in one statement. The stored rows come back for the reply, in
// the order they were written.
const db::ComposedStatement kInsertAllocations{"payment_order_items_insert_many",
                                               db::InsertRowsSql<entities::PaymentOrderItem>()};

// Must stay above the statements that splice it in: globals of one source file are initialized in
// the order they are defined, so a later definition would be used before it is built.
const std::string kPaymentColumns = db::ColumnList<entities::Payment>();

// The statement hands the inserted row back, which Create reads into the caller's payment.
const db::ComposedStatement kInsertPayment{"payments_insert", db::InsertSql<entities::Payment>()};

// A payment's organization is its order's.
const db::ComposedStatement kSelectPaymentInOrganization{
    "payments_select_by_id_in_organization",
    "SELECT " + kPaymentColumns +
        " FROM payments WHERE id = $1 AND EXISTS (SELECT 1 FROM orders o"
        " WHERE o.id = payments.order_id AND o.organization_id = $2) LIMIT 1"};

// Matches on the id alone, so checking the organization is up to the caller. The row lock lasts as
// long as the transaction; run outside an open one, it would be gone as soon as the statement
// ends.
const db::ComposedStatement kSelectPaymentForUpdate{
    "payments_select_for_update",
    "SELECT " + kPaymentColumns + " FROM payments WHERE id = $1 FOR UPDATE"};

// There is no ORDER BY, so callers must not rely on the sequence of the payments.
const db::ComposedStatement kSelectPaymentsByOrderID{
    "payments_select_by_order", "SELECT " + kPaymentColumns + " FROM payments WHERE order_id = $1"};

// The database moves the report copy of the organization along should the payment move to
// another order.
const db::ComposedStatement kUpdatePayment{"payments_update", db::UpdateSql<entities::Payment>()};

// Statements with fixed text can be constexpr; those that include a generated column list are
// composed at startup instead.
constexpr db::Statement kDeletePayment{"payments_delete", "DELETE FROM payments WHERE id = $1"};

constexpr db::Statement kUpdatePaymentStatus{
    "payments_update_status", "UPDATE payments SET status = $2, updated_at = $3 WHERE id = $1"};

// A refunded payment keeps counting what was not given back of it.
constexpr db::Statement kTotalPaidByOrder{
    "payments_total_paid_by_order",
    "SELECT COALESCE(SUM(amount - COALESCE(refund_amount, 0)), 0) FROM payments "
    "WHERE order_id = $1 AND status IN ($2, $3)"};

// $4 fills both refunded_at and updated_at, so the two times are equal. The refund amount is
// assigned, not added to the value already in the row.
constexpr db::Statement kRefundPayment{
    "payments_refund",
    "UPDATE payments SET refund_amount = $2, refund_reason = $3, refunded_at = $4, "
    "refunded_by = $5, status = $6, updated_at = $4, refund_register_session_id = $7 "
    "WHERE id = $1"};

Result<entities::Payment> ReadPayment(const Result<pqxx::row>& row) {
  return db::ReadOne<entities::Payment>(row);
}

// Attaches PaymentMethod and PaymentOrderItems: one statement each, whatever the count.
Status AttachRelations(db::Executor& ex, std::vector<entities::Payment>& payments) {
  // Without payments there are no ids to look up, so both statements are spared.
  if (payments.empty()) return {};
  std::vector<util::Uuid> method_ids, payment_ids;
  for (const auto& p : payments) {
    method_ids.push_back(p.payment_method_id);
    payment_ids.push_back(p.id);
  }
  KORVEL_TRY(auto methods, relations::PaymentMethods(ex, method_ids));
  KORVEL_TRY(auto allocations, relations::AllocationsOfPayments(ex, payment_ids));
  // Groups the flat list of allocations by payment, so that each payment finds its own with one
  // lookup instead of a scan of the whole list.
  std::unordered_map<util::Uuid, std::vector<entities::PaymentOrderItem>> by_payment;
  for (auto& allocation : allocations) {
    auto payment_id = allocation.payment_id;
    by_payment[payment_id].push_back(std::move(allocation));
  }
  for (auto& p : payments) {
    p.PaymentMethod = relations::Find(methods, p.payment_method_id);
    // A payment without allocations keeps the list it has. The group is moved out rather than
    // copied, so an id must not occur twice in the payments given: the second one would find the
    // list already emptied.
    if (auto it = by_payment.find(p.id); it != by_payment.end()) {
      p.PaymentOrderItems = std::move(it->second);
    }
  }
  return {};
}

// The items in product order, so that concurrent settlements of different orders lock the
// stock rows they share in the same order and never deadlock.
std::vector<entities::OrderItem> InStockLockOrder(std::vector<entities::OrderItem> items) {
  // The stable sort leaves lines of the same product in the order they were read. Callers must
  // build their change lists from this result, not from the unsorted items, or the lock order is
  // lost.
  std::stable_sort(items.begin(), items.end(),
                   [](const auto& a, const auto& b) { return a.product_id < b.product_id; });
  return items;
}

}  // namespace

// Keeps no state of its own between calls; what one step must know of another travels through
// parameters or the database.
class PaymentRepositoryImpl final : public PaymentRepository {
 public:
  PaymentRepositoryImpl(const OrderRepository& orders, const OrderItemRepository& items,
                        const InventoryRepository& inventory,
                        const InventoryMovementRepository& movements)
      : orders_(orders), items_(items), inventory_(inventory), movements_(movements) {}

  Status Create(db::Executor& ex, entities::Payment& payment) const override {
    // Runs before the parameters are built, since it completes the fields that the insert sends.
    // Settle sets the id and creation time of a handed-in payment before it gets here.
    entities::PrepareForInsert(payment);
    KORVEL_TRY(auto stored, ReadPayment(ex.QueryOne(kInsertPayment, db::InsertParams(payment))));
    // Replaces the whole object with the row as the database holds it, so later steps work with
    // stored values. Settle depends on this for the payment id it puts into allocations and ledger
    // rows.
    payment = std::move(stored);
    return {};
  }

  Result<entities::Payment> GetByID(db::Executor& ex, const util::Uuid& id,
                                    const util::Uuid& organization_id) const override {
    auto payment =
        ReadPayment(ex.QueryOne(kSelectPaymentInOrganization, db::Params::Of(id, organization_id)));
    // A missing payment, one of another organization and a failed query all leave here, before any
    // relation is loaded.
    if (!payment) return payment;
    // Wrapped in a list of one so that the single read shares the loader used for whole lists.
    std::vector<entities::Payment> one{std::move(*payment)};
    KORVEL_CHECK(AttachRelations(ex, one));
    return std::move(one.front());
  }

  Result<entities::Payment> GetRowByID(db::Executor& ex, const util::Uuid& id,
                                       const util::Uuid& organization_id) const override {
    return ReadPayment(
        ex.QueryOne(kSelectPaymentInOrganization, db::Params::Of(id, organization_id)));
  }

  Result<entities::Payment> GetForUpdate(db::Executor& ex, const util::Uuid& id) const override {
    return ReadPayment(ex.QueryOne(kSelectPaymentForUpdate, db::Params::Of(id)));
  }

  Result<std::vector<entities::Payment>> GetByOrderID(db::Executor& ex,
                                                      const util::Uuid& order_id) const override {
    auto payments = db::ReadRows<entities::Payment>(
        ex.Exec(kSelectPaymentsByOrderID, db::Params::Of(order_id)));
    if (!payments) return payments;
    KORVEL_CHECK(AttachRelations(ex, *payments));
    return payments;
  }

  Status Update(db::Executor& ex, entities::Payment& payment) const override {
    // Set on the caller's object before the statement runs, so the object carries the new time
    // even when the update then fails.
    payment.updated_at = util::Now();
    KORVEL_TRY(auto changed, ex.ExecAffected(kUpdatePayment, db::UpdateParams(payment)));
    // No changed row means that the id does not exist, which is reported as an error instead of
    // passing as a silent success.
    if (changed == 0) return Fail(NotFoundError());
    return {};
  }

  // Succeeds as well when no row has this id, because the number of deleted rows is not looked at.
  Status Delete(db::Executor& ex, const util::Uuid& id) const override {
    KORVEL_TRY(auto done, ex.Exec(kDeletePayment, db::Params::Of(id)));
    return {};
  }

  // Like Delete, does not report an id that matches no row.
  Status UpdateStatus(db::Executor& ex, const util::Uuid& id, PaymentStatus status) const override {
    KORVEL_TRY(auto done,
               ex.Exec(kUpdatePaymentStatus, db::Params::Of(id, ToText(status), util::Now())));
    return {};
  }

  // Adds up completed and refunded payments, each less its refund. With 30.00 completed and 20.00
  // refunded by 5.00, the result is 30.00 + 15.00 = 45.00.
  Result<double> GetTotalPaidByOrderID(db::Executor& ex,
                                       const util::Uuid& order_id) const override {
    auto row =
        ex.QueryOne(kTotalPaidByOrder, db::Params::Of(order_id, ToText(PaymentStatus::kCompleted),
                                                      ToText(PaymentStatus::kRefunded)));
    if (!row) return Fail(row.error());
    return db::GetDouble((*row)[0]);
  }

  Status RefundPayment(db::Executor& ex, const util::Uuid& id, double amount,
                       const std::string& reason, const util::Uuid& user_id,
                       const std::optional<util::Uuid>& session_id) const override {
    KORVEL_TRY(auto changed,
               ex.ExecAffected(kRefundPayment,
                               db::Params::Of(id, amount, reason, util::Now(), user_id,
                                              ToText(PaymentStatus::kRefunded), session_id)));
    if (changed == 0) return Fail(NotFoundError());
    return {};
  }

  Result<entities::Payment> CreatePaymentWithInventoryMovement(
      db::Executor& tx, const models::CreatePaymentRequest& req, const entities::Order& order,
      double paid_so_far, const std::optional<util::Uuid>& session_id) const override {
    return Settle(tx, req, order, paid_so_far, session_id, nullptr, nullptr);
  }

  // Settle fills sale_rows through the pointer. They stay empty when this payment does not
  // complete the order, when the order was completed before, or when no line has units left.
  Result<HandedInSettlement> CreateHandedInPayment(
      db::Executor& tx, const models::CreatePaymentRequest& req, const entities::Order& order,
      double paid_so_far, const std::optional<util::Uuid>& session_id,
      const HandedInPayment& handed_in) const override {
    HandedInSettlement out;
    KORVEL_TRY(out.payment,
               Settle(tx, req, order, paid_so_far, session_id, &handed_in, &out.sale_rows));
    return out;
  }

  // payment_id and payment must mean the same payment: the id selects the row to mark, while the
  // object supplies the amount the refund is measured against and the id written to the ledger.
  // The object is not reread after the marking.
  Status RefundPaymentWithInventoryMovement(
      db::Executor& tx, const util::Uuid& payment_id, double amount, const std::string& reason,
      const util::Uuid& user_id, const entities::Payment& payment, const entities::Order& order,
      const std::optional<util::Uuid>& session_id) const override {
    KORVEL_CHECK_WRAP(RefundPayment(tx, payment_id, amount, reason, user_id, session_id),
                      "failed to refund payment");
    KORVEL_CHECK_WRAP(orders_.AddRefundAmount(tx, order.id, amount),
                      "failed to update order refund amount");
    return PutGoodsBack(tx, order, amount, reason, user_id, payment);
  }

 private:
  // The payment transaction; a handed-in payment gives its id and time and gets the sale's
  // ledger rows back, written in one statement.
  Result<entities::Payment> Settle(db::Executor& tx, const models::CreatePaymentRequest& req,
                                   const entities::Order& order, double paid_so_far,
                                   const std::optional<util::Uuid>& session_id,
                                   const HandedInPayment* handed_in,
                                   std::vector<entities::InventoryMovement>* sale_rows) const {
    // The two pointers come as a pair: both null for an ordinary payment, both set for a handed-in
    // one.
    entities::Payment payment;
    if (handed_in != nullptr) {
      payment.id = handed_in->id;
      payment.created_at = handed_in->taken_at;
    }
    payment.register_session_id = session_id;
    payment.order_id = req.order_id;
    payment.payment_method_id = req.payment_method_id;
    payment.amount = req.amount;
    payment.status = PaymentStatus::kCompleted;
    payment.transaction_id = req.transaction_id;
    // A payment that is not part of a split is stored with 0 in both split fields.
    payment.split_number = req.split_number.value_or(0);
    payment.split_total = req.split_total.value_or(0);
    payment.split_description = req.split_description;
    if (req.metadata) payment.metadata = entities::Metadata(*req.metadata);
    KORVEL_CHECK_WRAP(Create(tx, payment), "failed to create payment");

    // A missing list and an empty one are treated alike: no allocation is written, and no insert
    // without rows is sent.
    if (req.payment_order_items && !req.payment_order_items->empty()) {
      // One time for the whole batch. These rows do not pass through PrepareForInsert, so their
      // ids and times have to be set here.
      const util::Time now = util::Now();
      std::vector<entities::PaymentOrderItem> allocations;
      for (const auto& item : *req.payment_order_items) {
        entities::PaymentOrderItem& allocation = allocations.emplace_back();
        allocation.id = util::Uuid::NewV4();
        allocation.payment_id = payment.id;
        allocation.order_item_id = item.order_item_id;
        allocation.amount = item.amount;
        allocation.created_at = allocation.updated_at = now;
      }
      KORVEL_TRY(payment.PaymentOrderItems,
                 db::ReadRows<entities::PaymentOrderItem>(tx.Exec(
                     kInsertAllocations, db::Params::Of(db::InsertRowsParam(allocations)))));
    }

    // Compared in whole cents, so that rounding noise in the doubles cannot leave a fully paid
    // order open. With 30.00 paid, 20.00 now and a total of 50.00, 3000 + 2000 >= 5000 completes
    // it. The first operand is widened so that the sum is computed in the wider type.
    const bool completes =
        static_cast<util::WideCents>(util::Cents(paid_so_far)) + util::Cents(req.amount) >=
        util::Cents(order.total_amount);
    if (completes) {
      // Judged by the order as the caller read it, before the update below. A further payment on
      // an order already completed still stores the payment and the statuses, but must not take
      // the goods out of stock a second time.
      const bool first_completion = order.payment_status != OrderPaymentStatus::kCompleted;
      KORVEL_CHECK_WRAP(orders_.UpdateStatuses(tx, order.id, order.organization_id, kOrderCompleted,
                                               OrderPaymentStatus::kCompleted),
                        "failed to update order payment status");
      if (first_completion) {
        if (auto s = TakeGoodsOutOfStock(tx, order, payment, sale_rows); !s) {
          return Fail(s.error());
        }
      }
    } else {
      // Only the payment status is passed here; the order's own status is left to the completing
      // payment.
      KORVEL_CHECK_WRAP(orders_.UpdatePaymentStatus(tx, order.id, order.organization_id,
                                                    OrderPaymentStatus::kPartiallyPaid),
                        "failed to update order payment status");
    }
    return payment;
  }

  // Each line leaves stock with the units not voided at this moment; a line without any moves
  // nothing and writes no ledger row. With `sale_rows` the ledger rows go in one statement and
  // come back there; without, one insert each, so that a refused row names its product.
  Status TakeGoodsOutOfStock(db::Executor& tx, const entities::Order& order,
                             const entities::Payment& payment,
                             std::vector<entities::InventoryMovement>* sale_rows) const {
    auto items = items_.GetByOrderIDs(tx, {order.id});
    if (!items)
      return Fail(Wrap("failed to get order items for inventory adjustment", items.error()));
    // The two lists grow together: entry i of changes belongs to entry i of moving. Skipped lines
    // must be left out of both, or ledger rows would describe the wrong product.
    std::vector<entities::OrderItem> moving;
    std::vector<std::pair<util::Uuid, int64_t>> changes;
    for (auto& item : InStockLockOrder(std::move(*items))) {
      // A line of 5 with 2 voided moves 3 units and is entered as a change of -3.
      const int64_t units = item.quantity - item.refund_quantity;
      if (units <= 0) continue;
      changes.emplace_back(item.product_id, -units);
      moving.push_back(std::move(item));
    }
    // Every line's stock record is locked and changed at once; the ledger rows follow one by one,
    // so that a refused row names its product.
    KORVEL_TRY_WRAP(const auto stock, inventory_.AdjustQuantities(tx, order.outlet_id, changes),
                    "failed to adjust inventory for the order's products");
    // The stock answers are taken by position, one for each change sent, so two lines of the same
    // product each have their own.
    for (size_t i = 0; i < moving.size(); ++i) {
      const entities::OrderItem& item = moving[i];
      const StockChange& change = stock[i];
      const int64_t units = item.quantity - item.refund_quantity;
      const std::string product = item.product_id.ToString();
      entities::InventoryMovement row;
      row.organization_id = order.organization_id;
      row.outlet_id = order.outlet_id;
      row.product_id = item.product_id;
      row.movement_type = "sale";
      row.quantity = -units;
      // Computed back from the new quantity, so that previous + quantity = new holds within the
      // row even when stock ran short. If 5 units are sold and the record goes from 3 to 0, the
      // row says previous 5, quantity -5, new 0, and the next field holds the real change, 0 - 3 =
      // -3.
      row.previous_quantity = change.new_quantity + units;
      row.new_quantity = change.new_quantity;
      row.applied_quantity = change.new_quantity - change.previous_quantity;
      row.unit_cost = item.unit_cost;
      // The cost stays positive for a positive unit cost, although the quantity of a sale row is
      // negative.
      row.total_cost = static_cast<double>(units) * item.unit_cost;
      row.reference_type = "payment";
      row.reference_id = payment.id;
      row.order_id = order.id;
      row.payment_id = payment.id;
      row.user_id = order.user_id;
      row.reason = "Sale from order payment";
      row.notes = "Order: " + order.order_number + ", Payment: " + payment.id.ToString();
      // Several lines may carry the same product, so the product id alone would not tell which
      // line a ledger row belongs to.
      row.metadata = entities::Metadata(nlohmann::json{{"order_item_id", item.id.ToString()}});
      if (sale_rows != nullptr) {
        sale_rows->push_back(std::move(row));
        continue;
      }
      KORVEL_CHECK_WRAP(movements_.Create(tx, row),
                        "failed to create inventory movement for product " + product);
    }
    // Nothing is left to write: either the rows went in one by one above, or no line had units to
    // move.
    if (sale_rows == nullptr || sale_rows->empty()) return {};
    // If the joint insert fails, it cannot be pinned to one row here, so the message lists the
    // products of all of them.
    std::string products;
    for (const auto& row : *sale_rows) {
      if (!products.empty()) products += ", ";
      products += row.product_id.ToString();
    }
    KORVEL_CHECK_WRAP(movements_.CreateMany(tx, *sale_rows),
                      "failed to create inventory movement for product " + products);
    return {};
  }

  // Each line gets back the refunded share of its units, cut toward zero, but never more than
  // the ledger says really left stock for it in this order (a sale that met a shortfall took
  // only what the stock held) and has not come back yet: a refund of an order that never
  // completed restores nothing.
  Status PutGoodsBack(db::Executor& tx, const entities::Order& order, double amount,
                      const std::string& reason, const util::Uuid& user_id,
                      const entities::Payment& payment) const {
    auto items = items_.GetByOrderIDs(tx, {order.id});
    if (!items)
      return Fail(Wrap("failed to get order items for inventory adjustment", items.error()));
    // Keyed by the text form of the order item's id, the same form the lookup below uses.
    auto units_out = movements_.UnitsOutByOrderItem(tx, order.id);
    if (!units_out) {
      return Fail(Wrap("failed to get order items for inventory adjustment", units_out.error()));
    }
    // The share is measured against this payment's amount, not the order total: 25.00 refunded of
    // a 50.00 payment gives 0.5, whatever the order came to.
    const double ratio = amount / payment.amount;
    std::vector<entities::OrderItem> returning;
    std::vector<std::pair<util::Uuid, int64_t>> changes;
    std::string products;
    for (auto& item : InStockLockOrder(std::move(*items))) {
      auto out = units_out->find(item.id.ToString());
      // A line the ledger does not know has nothing out of stock and so gets nothing back.
      const int64_t left = out == units_out->end() ? 0 : out->second;
      // Bounded in doubles before the conversion: the share of a line is never more than left.
      const double share = std::trunc(ratio * static_cast<double>(item.quantity));
      // A ratio of 0.5 on 5 units gives 2.5, cut to 2; on 1 unit it gives 0 and the line is
      // skipped. The test is written as a negation so that NaN, which 0 divided by 0 yields, is
      // skipped too.
      if (!(share >= 1) || left <= 0) continue;
      // The comparison comes before the cast because converting a double too large for the integer
      // type is undefined. It also covers an infinite share, which becomes what is left. A share
      // of 2 with only 1 unit left returns 1.
      const int64_t units = share >= static_cast<double>(left) ? left : static_cast<int64_t>(share);
      changes.emplace_back(item.product_id, units);
      if (!products.empty()) products += ", ";
      products += item.product_id.ToString();
      returning.push_back(std::move(item));
    }
    // A refund too small to return a whole unit, or with nothing left to return, succeeds without
    // touching stock or ledger.
    if (changes.empty()) return {};
    // Every line's stock record is locked and changed at once; the ledger rows follow one by one,
    // so that a refused row names its product.
    KORVEL_TRY_WRAP(const auto stock, inventory_.AdjustQuantities(tx, order.outlet_id, changes),
                    "failed to restore inventory for product " + products);
    for (size_t i = 0; i < returning.size(); ++i) {
      const entities::OrderItem& item = returning[i];
      // Taken from the change list because the capped number cannot be worked out again from the
      // item alone.
      const int64_t units = changes[i].second;
      const StockChange& change = stock[i];
      const std::string product = item.product_id.ToString();
      entities::InventoryMovement row;
      row.organization_id = order.organization_id;
      row.outlet_id = order.outlet_id;
      row.product_id = item.product_id;
      row.movement_type = "refund";
      row.quantity = units;
      // Here the units were added, so the earlier quantity is the new one less the units: a record
      // that went from 3 to 5 with 2 returned gives previous 3 and applied 2.
      row.previous_quantity = change.new_quantity - units;
      row.new_quantity = change.new_quantity;
      row.applied_quantity = change.new_quantity - change.previous_quantity;
      row.unit_cost = item.unit_cost;
      row.total_cost = item.unit_cost * static_cast<double>(units);
      row.reference_type = "refund";
      row.reference_id = payment.id;
      row.order_id = order.id;
      row.payment_id = payment.id;
      // The user given for the refund, whereas a sale row names the order's user.
      row.user_id = user_id;
      row.reason = "Refund: " + reason;
      row.notes = "Order: " + order.order_number + ", Payment: " + payment.id.ToString() +
                  ", Refund Amount: " + util::Format2f(amount);
      // The ratio is stored next to the units because cutting and capping make it impossible to
      // derive from them.
      row.metadata = entities::Metadata(
          nlohmann::json{{"order_item_id", item.id.ToString()}, {"refund_ratio", ratio}});
      if (auto s = movements_.Create(tx, row); !s) {
        return Fail(
            Wrap("failed to create inventory movement for refund product " + product, s.error()));
      }
    }
    return {};
  }

  // Held by reference and not owned, so the four repositories must outlive this object.
  const OrderRepository& orders_;
  const OrderItemRepository& items_;
  const InventoryRepository& inventory_;
  const InventoryMovementRepository& movements_;
};

// The caller owns the returned repository and must keep the four arguments alive for as long as it
// is used.
std::unique_ptr<PaymentRepository> NewPaymentRepository(
    const OrderRepository& orders, const OrderItemRepository& items,
    const InventoryRepository& inventory, const InventoryMovementRepository& movements) {
  return std::make_unique<PaymentRepositoryImpl>(orders, items, inventory, movements);
}

}  // namespace korvel::repository
