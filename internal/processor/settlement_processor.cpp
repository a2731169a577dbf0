/*
 * Settles orders: it takes payments, refunds them, voids orders or single lines, and refunds whole
 * orders. Each operation runs in one transaction that starts with the claim hook, locks the order,
 * checks its state and amounts, writes, and ends with the completion hook. The order lock comes
 * before any other row lock, which keeps concurrent settlements of one order in sequence. State
 * must be judged on rows read under that lock. Amount limits are compared in cents, while the sums
 * themselves are doubles.
 */
#include "internal/processor/settlement_processor.h"

#include <cmath>
#include <string>
#include <unordered_set>
#include <utility>

#include "internal/mappers/order_mapper.h"
#include "internal/util/money.h"

namespace korvel::processor {

namespace {

// Compared with the payment status of orders as well as the status of payments.
constexpr const char* kCompleted = "completed";
constexpr const char* kCancelled = "cancelled";
constexpr const char* kNoReason = "No reason provided";

// First step of each transaction here, ahead of the order lock, so a refused claim ends the
// operation before it changes an order.
Status Claim(db::Executor& tx, const TxHook* hook) { return RunClaim(tx, hook); }

// Last step of each transaction, reached only after all writes succeeded. `payment` is the reply
// of a new payment and null for voids and refunds.
Status Complete(db::Executor& tx, const TxHook* hook, const models::PaymentResponse* payment) {
  return RunComplete(tx, hook, payment);
}

// Locks the order row until the transaction ends, so the checks that follow cannot be overtaken by
// another settlement of the same order. The organization is part of the lookup.
Result<entities::Order> FindOrder(const repository::OrderRepository& orders, db::Executor& tx,
                                  const util::Uuid& id, const util::Uuid& organization_id) {
  auto order = orders.GetByIDForUpdate(tx, id, organization_id);
  if (!order) return Fail(Wrap("order not found", order.error()));
  return order;
}

// Every allocation names a line of the paid order.
Status CheckAllocations(const repository::OrderSettlementRepository& orders, db::Executor& tx,
                        const models::CreatePaymentRequest& req) {
  // Allocations are optional; without them the payment applies to the order as a whole and no
  // lines are read.
  if (!req.payment_order_items || req.payment_order_items->empty()) return {};
  auto items = orders.GetItemsByOrderID(tx, req.order_id);
  if (!items) return Fail(Wrap("order item not found", items.error()));
  // The ids go into a set so that each allocation costs one lookup instead of a scan over the
  // lines.
  std::unordered_set<util::Uuid> ids;
  for (const auto& item : *items) ids.insert(item.id);
  for (const auto& allocation : *req.payment_order_items) {
    if (!ids.contains(allocation.order_item_id)) {
      return Fail("order item does not belong to this order");
    }
  }
  return {};
}

}  // namespace

// Accepts a payment of at most the open balance. The order checks come before the payment
// method's, so a voided order is reported as such even when the method is unknown too.
Result<models::PaymentResponse> SettlementProcessorImpl::CreatePayment(
    const models::CreatePaymentRequest& req, const util::Uuid& organization_id,
    const TxHook* hook) const {
  // Read before the order is locked, so that no connection is held waiting for another; its
  // failure is reported in its turn, after the order's checks.
  auto method = methods_.GetByID(db_, req.payment_method_id);
  // A method of another organization is turned into the not-found error of a missing one.
  if (method && method->organization_id != organization_id) method = Fail(NotFoundError());

  return db_.InTransaction([&](db::Tx& tx) -> Result<models::PaymentResponse> {
    if (auto s = Claim(tx, hook); !s) return Fail(s.error());
    auto order = FindOrder(order_records_, tx, req.order_id, organization_id);
    if (!order) return Fail(order.error());
    if (order->is_void) return Fail("cannot process payment for voided order");
    if (order->payment_status == kCompleted) return Fail("order is already fully paid");
    if (!method) return Fail(Wrap("payment method not found", method.error()));
    auto paid = payments_.GetTotalPaidByOrderID(tx, order->id);
    if (!paid) return Fail(Wrap("failed to get total paid", paid.error()));
    // With a total of 100.00 and 60.00 already paid, 4000 cents are open: 40.00 passes and 40.01
    // is refused. The paid sum is read under the order lock, so two payments cannot both claim the
    // same balance.
    if (util::Cents(order->total_amount) - util::Cents(*paid) < util::Cents(req.amount)) {
      return Fail("payment amount exceeds remaining balance");
    }
    if (auto s = CheckAllocations(orders_, tx, req); !s) return Fail(s.error());
    // Receives the locked order and the sum already paid, so both describe the same moment as the
    // balance check.
    auto created = payments_.CreatePaymentWithInventoryMovement(tx, req, *order, *paid);
    if (!created) return Fail(created.error());
    // Read back inside the transaction: the reply can then never miss a stored payment.
    auto payment = payments_.GetByID(tx, created->id, organization_id);
    if (!payment) return Fail(Wrap("failed to retrieve created payment", payment.error()));
    models::PaymentResponse reply = mappers::PaymentEntityToResponse(*payment);
    // Runs after the reply is built, because the hook is handed that reply inside the same
    // transaction.
    if (auto s = Complete(tx, hook, &reply); !s) return Fail(s.error());
    return reply;
  });
}

Status SettlementProcessorImpl::RefundPayment(const util::Uuid& payment_id, double amount,
                                              const std::string& reason, const util::Uuid& user_id,
                                              const util::Uuid& organization_id,
                                              const TxHook* hook) const {
  // Read without a lock, mainly to learn which order to lock first. Its status and amount may be
  // outdated by then, so the checks below use the row read again under lock.
  auto found = payments_.GetByID(db_, payment_id, organization_id);
  if (!found) return Fail(Wrap("payment not found", found.error()));
  return db_.InTransaction([&](db::Tx& tx) -> Status {
    if (auto s = Claim(tx, hook); !s) return s;
    // The order first, then the payment: the order lock keeps this refund apart from every
    // other change of the order (and from refunds of its other payments, which share its
    // lines' stock), the payment lock from a second refund of the same payment.
    auto order = order_records_.GetByIDForUpdate(tx, found->order_id, organization_id);
    if (!order) return Fail(Wrap("payment not found", order.error()));
    // Takes no organization; ownership was already settled by the first read and the order lookup.
    auto payment = payments_.GetForUpdate(tx, payment_id);
    if (!payment) return Fail(Wrap("payment not found", payment.error()));
    // A second refund that waited for the lock sees the status the first one left behind.
    if (payment->status != kCompleted) return Fail("payment is not completed, cannot refund");
    if (util::Cents(amount) > util::Cents(payment->amount)) {
      return Fail("refund amount cannot exceed payment amount");
    }
    if (auto s = payments_.RefundPaymentWithInventoryMovement(tx, payment_id, amount, reason,
                                                              user_id, *payment);
        !s) {
      return s;
    }
    return Complete(tx, hook, nullptr);
  });
}

// Voids either the whole order or chosen lines. Fully paid orders are refused here and belong to
// RefundOrder, which in turn demands that status.
Status SettlementProcessorImpl::VoidOrder(const models::VoidOrderRequest& req,
                                          const util::Uuid& user_id,
                                          const util::Uuid& organization_id,
                                          const TxHook* hook) const {
  return db_.InTransaction([&](db::Tx& tx) -> Status {
    if (auto s = Claim(tx, hook); !s) return s;
    auto order = FindOrder(order_records_, tx, req.order_id, organization_id);
    if (!order) return Fail(order.error());
    if (order->is_void) return Fail("order is already voided");
    if (order->payment_status == kCompleted) return Fail("cannot void fully paid order");
    // The type is matched exactly, so "all" in lower case is rejected as invalid.
    if (req.type == "ALL") {
      if (auto s = orders_.VoidOrderWithStatus(tx, order->id, kCancelled, req.reason, user_id);
          !s) {
        return Fail(Wrap("failed to void order", s.error()));
      }
    } else if (req.type != "ITEM") {
      return Fail("invalid void type: must be 'ALL' or 'ITEM'");
    } else if (!req.items || req.items->empty()) {
      return Fail("items list is required when voiding specific items");
    } else if (auto s = VoidItems(tx, *order, req, user_id); !s) {
      // Passed on as it is, since VoidItems has already added context to its errors.
      return s;
    }
    return Complete(tx, hook, nullptr);
  });
}

// Expects the order locked by the caller and a non-empty `req.items`, which it dereferences
// without a check. It voids the lines, recomputes the totals, and voids the order itself once no
// units remain.
Status SettlementProcessorImpl::VoidItems(db::Executor& tx, const entities::Order& order,
                                          const models::VoidOrderRequest& req,
                                          const util::Uuid& user_id) const {
  double voided_amount = 0;
  double voided_cost = 0;
  for (size_t i = 0; i < req.items->size(); ++i) {
    const auto& line = (*req.items)[i];
    // Counted from 1 for the messages: index 0 is reported as item 1.
    const std::string position = std::to_string(i + 1);
    auto item = orders_.GetItemByID(tx, line.order_item_id);
    if (!item) return Fail(Wrap("order item not found", item.error()));
    if (item->order_id != order.id) return Fail("order item does not belong to this order");
    // Bounded by the units the line still has, so repeated voids never take more than it held.
    if (line.quantity > item->quantity - item->refund_quantity) {
      return Fail("void quantity cannot exceed original quantity for item " + position);
    }
    if (auto s = orders_.VoidOrderItem(tx, item->id, line.quantity, req.reason, user_id); !s) {
      return Fail(Wrap("failed to void order item " + position, s.error()));
    }
    const auto units = static_cast<double>(line.quantity);
    // fma computes the product and the sum with a single rounding. Two units at 3.50 and one at
    // 4.00 add up to 11.00.
    voided_amount = std::fma(units, item->unit_price, voided_amount);
    voided_cost = std::fma(units, item->unit_cost, voided_cost);
  }

  // The outlet supplies the tax rate, because tax is recalculated from the reduced subtotal and
  // not scaled down.
  auto outlet = outlets_.GetByID(tx, order.outlet_id);
  if (!outlet) return Fail(Wrap("outlet not found", outlet.error()));
  entities::Order totals = order;
  // Example: subtotal 100, voided 20, rate 0.1, discount 5. The subtotal becomes 80, the tax 8 and
  // the total 80 + 8 - 5 = 83. The discount is kept in full.
  totals.subtotal -= voided_amount;
  totals.total_cost -= voided_cost;
  totals.tax_amount = totals.subtotal * outlet->tax_rate;
  totals.total_amount =
      std::fma(outlet->tax_rate, totals.subtotal, totals.subtotal) - totals.discount_amount;
  if (auto s = orders_.UpdateTotals(tx, totals); !s) {
    return Fail(Wrap("failed to update order totals", s.error()));
  }

  // Read again after the voids, because the copies fetched in the loop predate them.
  auto items = orders_.GetItemsByOrderID(tx, order.id);
  if (!items) return Fail(Wrap("failed to get remaining order items", items.error()));
  for (const auto& item : *items) {
    // One remaining unit on any line keeps the order open, with the new totals already saved.
    if (item.quantity - item.refund_quantity > 0) return {};
  }
  if (auto s = orders_.VoidOrderWithStatus(tx, order.id, kCancelled, req.reason, user_id); !s) {
    return Fail(Wrap("failed to void order after all items voided", s.error()));
  }
  return {};
}

// Refunds a fully paid order once: either by one explicit amount or line by line, after which the
// order is marked as refunded.
Status SettlementProcessorImpl::RefundOrder(const util::Uuid& order_id,
                                            const models::RefundOrderRequest& req,
                                            const util::Uuid& user_id,
                                            const util::Uuid& organization_id,
                                            const TxHook* hook) const {
  return db_.InTransaction([&](db::Tx& tx) -> Status {
    if (auto s = Claim(tx, hook); !s) return s;
    auto order = FindOrder(order_records_, tx, order_id, organization_id);
    if (!order) return Fail(order.error());
    if (order->is_refund) return Fail("order is already refunded");
    if (order->payment_status != kCompleted) return Fail("order is not paid, cannot refund");
    // Also the fallback for lines that give no reason of their own.
    const std::string reason = req.reason.value_or(kNoReason);
    double refunded = 0;
    // An explicit amount takes precedence: `order_items` is not looked at then, and no line is
    // refunded individually.
    if (req.refund_amount) {
      if (util::Cents(*req.refund_amount) > util::Cents(order->total_amount)) {
        return Fail("refund amount cannot exceed order total");
      }
      refunded = *req.refund_amount;
    } else if (req.order_items) {
      for (const auto& line : *req.order_items) {
        auto item = orders_.GetItemByID(tx, line.order_item_id);
        if (!item) return Fail(Wrap("order item not found", item.error()));
        if (item->order_id != order->id) return Fail("order item does not belong to this order");
        const int64_t remaining = item->quantity - item->refund_quantity;
        // A missing, zero or negative quantity means all units left. For a line of 5 with 2
        // refunded that is 3.
        const int64_t units =
            line.refund_quantity.value_or(0) > 0 ? *line.refund_quantity : remaining;
        // The lower bound catches a line with nothing left, where the default itself is 0.
        if (units > remaining || units <= 0) {
          return Fail("refund quantity cannot exceed original quantity");
        }
        // Without an explicit amount the line's unit price decides: 3 units at 4.50 give 13.50.
        const double amount =
            line.refund_amount.value_or(static_cast<double>(units) * item->unit_price);
        if (auto s = orders_.RefundOrderItem(tx, item->id, units, line.reason.value_or(reason),
                                             amount, user_id);
            !s) {
          return Fail(Wrap("failed to refund order item", s.error()));
        }
        refunded += amount;
      }
    }
    // Stores the sum gathered above before the order is marked as refunded; both writes share the
    // transaction.
    if (auto s = orders_.SetRefundAmount(tx, order->id, refunded); !s) {
      return Fail(Wrap("failed to update order refund amount", s.error()));
    }
    if (auto s = orders_.RefundOrder(tx, order->id, reason, user_id); !s) {
      return Fail(Wrap("failed to mark order as refunded", s.error()));
    }
    return Complete(tx, hook, nullptr);
  });
}

}  // namespace korvel::processor
