#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/inventory_movement.h"
#include "internal/entities/order.h"
#include "internal/entities/payment.h"
#include "internal/models/order.h"
#include "internal/repository/inventory_movement_repository.h"
#include "internal/repository/inventory_repository.h"
#include "internal/repository/order_repository.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

// A payment a till took while it was offline, handed in later: stored under the till's own id
// and the time of the sale.
struct HandedInPayment {
  util::Uuid id;
  util::Time taken_at;
};

// What a handed-in payment wrote: the payment as stored and, when it completed the order, the
// order's "sale" ledger rows, whose applied_quantity tells what the stock really gave.
struct HandedInSettlement {
  entities::Payment payment;
  std::vector<entities::InventoryMovement> sale_rows;
};

// Statements of the tables payments and payment_order_items, and the two settlement
// transactions that move stock. Every operation runs on the given executor: the pool, or the
// caller's open transaction (the two transactions must be given one).
class PaymentRepository {
 public:
  virtual ~PaymentRepository() = default;

  // Inserts the payment (id and times filled in, stored row read back in place).
  virtual Status Create(db::Executor& ex, entities::Payment& payment) const = 0;
  // The payment with PaymentMethod and PaymentOrderItems, when its order belongs to the
  // organization; otherwise "record not found".
  virtual Result<entities::Payment> GetByID(db::Executor& ex, const util::Uuid& id,
                                            const util::Uuid& organization_id) const = 0;
  // The payment alone, without relations, when its order belongs to the organization.
  virtual Result<entities::Payment> GetRowByID(db::Executor& ex, const util::Uuid& id,
                                               const util::Uuid& organization_id) const = 0;
  // The payment alone, locked until the transaction ends.
  virtual Result<entities::Payment> GetForUpdate(db::Executor& ex, const util::Uuid& id) const = 0;
  // The order's payments with PaymentMethod and PaymentOrderItems.
  virtual Result<std::vector<entities::Payment>> GetByOrderID(db::Executor& ex,
                                                              const util::Uuid& order_id) const = 0;
  // Saves every column of the payment.
  virtual Status Update(db::Executor& ex, entities::Payment& payment) const = 0;
  virtual Status Delete(db::Executor& ex, const util::Uuid& id) const = 0;
  virtual Status UpdateStatus(db::Executor& ex, const util::Uuid& id,
                              entities::PaymentStatus status) const = 0;
  // The sum of the order's "completed" payments; 0 without any.
  virtual Result<double> GetTotalPaidByOrderID(db::Executor& ex,
                                               const util::Uuid& order_id) const = 0;
  // Marks the payment "refunded" with the amount, reason, time, user and the register session
  // the refund is recorded on (none when nullopt).
  virtual Status RefundPayment(db::Executor& ex, const util::Uuid& id, double amount,
                               const std::string& reason, const util::Uuid& user_id,
                               const std::optional<util::Uuid>& session_id) const = 0;

  // The payment transaction, on the caller's transaction `tx` that holds the order's lock:
  // the payment and its allocations, the order's payment status (and status when paid in
  // full) and, on the completing payment, one stock change and one "sale" ledger row per line
  // that still has units. `paid_so_far` is the sum of the completed payments before this one;
  // `session_id` the register session the payment is taken on (none when nullopt).
  // Answers the payment as stored, with its PaymentOrderItems as stored (no PaymentMethod).
  virtual Result<entities::Payment> CreatePaymentWithInventoryMovement(
      db::Executor& tx, const models::CreatePaymentRequest& req, const entities::Order& order,
      double paid_so_far, const std::optional<util::Uuid>& session_id) const = 0;
  // The payment transaction for a handed-in payment, with its id and time; the completing
  // payment's ledger rows are written in one statement, whatever the number of lines.
  virtual Result<HandedInSettlement> CreateHandedInPayment(
      db::Executor& tx, const models::CreatePaymentRequest& req, const entities::Order& order,
      double paid_so_far, const std::optional<util::Uuid>& session_id,
      const HandedInPayment& handed_in) const = 0;
  // The refund transaction, on `tx` holding the order's and the payment's locks (`order` is
  // the payment's order as read under its lock): the payment "refunded", the order's refund
  // amount raised, and the refunded share of the goods that left stock for the order put back
  // with one "refund" ledger row per line; the refund is recorded on `session_id` (none when
  // nullopt).
  virtual Status RefundPaymentWithInventoryMovement(
      db::Executor& tx, const util::Uuid& payment_id, double amount, const std::string& reason,
      const util::Uuid& user_id, const entities::Payment& payment, const entities::Order& order,
      const std::optional<util::Uuid>& session_id) const = 0;
};

std::unique_ptr<PaymentRepository> NewPaymentRepository(
    const OrderRepository& orders, const OrderItemRepository& items,
    const InventoryRepository& inventory, const InventoryMovementRepository& movements);

}  // namespace korvel::repository
