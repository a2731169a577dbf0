#pragma once

#include <string>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/order.h"
#include "internal/entities/order_item.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

// The statements on orders and order_items that settlement runs beside OrderRepository (whose
// locked read and status updates it uses): money updates, voids and refunds. Every
// operation runs on the given executor, normally the caller's open transaction.
class OrderSettlementRepository {
 public:
  virtual ~OrderSettlementRepository() = default;

  // The order by id alone, without lock.
  virtual Result<entities::Order> GetByID(db::Executor& ex, const util::Uuid& id) const = 0;
  // The order's items without relations, in database order.
  virtual Result<std::vector<entities::OrderItem>> GetItemsByOrderID(
      db::Executor& ex, const util::Uuid& order_id) const = 0;
  virtual Result<entities::OrderItem> GetItemByID(db::Executor& ex, const util::Uuid& id) const = 0;

  // refund_amount += amount, in one statement.
  virtual Status AddRefundAmount(db::Executor& ex, const util::Uuid& id, double amount) const = 0;
  // refund_amount = amount.
  virtual Status SetRefundAmount(db::Executor& ex, const util::Uuid& id, double amount) const = 0;
  // Writes subtotal, total_cost, tax_amount and total_amount of the record.
  virtual Status UpdateTotals(db::Executor& ex, const entities::Order& order) const = 0;

  virtual Status VoidOrderWithStatus(db::Executor& ex, const util::Uuid& id,
                                     const std::string& status, const std::string& reason,
                                     const util::Uuid& user_id) const = 0;
  virtual Status VoidOrder(db::Executor& ex, const util::Uuid& id, const std::string& reason,
                           const util::Uuid& user_id) const = 0;
  virtual Status RefundOrder(db::Executor& ex, const util::Uuid& id, const std::string& reason,
                             const util::Uuid& user_id) const = 0;
  // Adds `quantity` voided units (at the unit price) to the item's refund columns and marks
  // it "cancelled".
  virtual Status VoidOrderItem(db::Executor& ex, const util::Uuid& item_id, int64_t quantity,
                               const std::string& reason, const util::Uuid& user_id) const = 0;
  // Adds `quantity` refunded units and `amount` to the item's refund columns; the status stays.
  virtual Status RefundOrderItem(db::Executor& ex, const util::Uuid& item_id, int64_t quantity,
                                 const std::string& reason, double amount,
                                 const util::Uuid& user_id) const = 0;
};

class OrderSettlementRepositoryImpl final : public OrderSettlementRepository {
 public:
  Result<entities::Order> GetByID(db::Executor& ex, const util::Uuid& id) const override;
  Result<std::vector<entities::OrderItem>> GetItemsByOrderID(
      db::Executor& ex, const util::Uuid& order_id) const override;
  Result<entities::OrderItem> GetItemByID(db::Executor& ex, const util::Uuid& id) const override;
  Status AddRefundAmount(db::Executor& ex, const util::Uuid& id, double amount) const override;
  Status SetRefundAmount(db::Executor& ex, const util::Uuid& id, double amount) const override;
  Status UpdateTotals(db::Executor& ex, const entities::Order& order) const override;
  Status VoidOrderWithStatus(db::Executor& ex, const util::Uuid& id, const std::string& status,
                             const std::string& reason, const util::Uuid& user_id) const override;
  Status VoidOrder(db::Executor& ex, const util::Uuid& id, const std::string& reason,
                   const util::Uuid& user_id) const override;
  Status RefundOrder(db::Executor& ex, const util::Uuid& id, const std::string& reason,
                     const util::Uuid& user_id) const override;
  Status VoidOrderItem(db::Executor& ex, const util::Uuid& item_id, int64_t quantity,
                       const std::string& reason, const util::Uuid& user_id) const override;
  Status RefundOrderItem(db::Executor& ex, const util::Uuid& item_id, int64_t quantity,
                         const std::string& reason, double amount,
                         const util::Uuid& user_id) const override;
};

}  // namespace korvel::repository
