#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/order_item.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

// Units taken back from one item by one line of a void.
struct ItemVoid {
  util::Uuid item_id;
  int64_t quantity = 0;
};

// One line of an order refund: units and amount given back on one item, with the line's reason.
struct ItemRefund {
  util::Uuid item_id;
  int64_t quantity = 0;
  double amount = 0;
  std::string reason;
};

// Statements over "order_items". Items carry no organization of their own: the reads that take
// an organization id go through the item's order.
class OrderItemRepository {
 public:
  virtual ~OrderItemRepository() = default;

  virtual Status Create(db::Executor& ex, entities::OrderItem& item) const = 0;
  // Inserts all items in one statement (creation hooks run on each); the stored rows are read
  // back into `items`, in the same order.
  virtual Status CreateMany(db::Executor& ex, std::vector<entities::OrderItem>& items) const = 0;
  virtual Result<entities::OrderItem> GetByID(db::Executor& ex, const util::Uuid& id,
                                              const util::Uuid& organization_id) const = 0;
  // The items of the order with Product and ProductVariant, in database order.
  virtual Result<std::vector<entities::OrderItem>> GetByOrderID(
      db::Executor& ex, const util::Uuid& order_id, const util::Uuid& organization_id) const = 0;
  // The items of many orders in one statement, without relations.
  virtual Result<std::vector<entities::OrderItem>> GetByOrderIDs(
      db::Executor& ex, const std::vector<util::Uuid>& order_ids) const = 0;
  virtual Status Update(db::Executor& ex, entities::OrderItem& item) const = 0;
  virtual Status Delete(db::Executor& ex, const util::Uuid& id) const = 0;
  virtual Status UpdateStatus(db::Executor& ex, const util::Uuid& id,
                              entities::OrderItemStatus status) const = 0;
  // The item by id alone, whatever its order: a caller that has its order compares.
  virtual Result<entities::OrderItem> GetByIDInAnyOrder(db::Executor& ex,
                                                        const util::Uuid& id) const = 0;
  // In one statement: the items named in `ids`, whatever their order (a caller that has its
  // order compares), and every item of the order `order_id`; each row once, without relations.
  virtual Result<std::vector<entities::OrderItem>> GetByIDsAndOrderID(
      db::Executor& ex, const std::vector<util::Uuid>& ids, const util::Uuid& order_id) const = 0;
  // Adds `quantity` voided units (at the unit price) to the item's refund columns and marks
  // it "cancelled".
  virtual Status VoidOrderItem(db::Executor& ex, const util::Uuid& item_id, int64_t quantity,
                               const std::string& reason, const util::Uuid& user_id) const = 0;
  // Adds `quantity` refunded units and `amount` to the item's refund columns; the status stays.
  virtual Status RefundOrderItem(db::Executor& ex, const util::Uuid& item_id, int64_t quantity,
                                 const std::string& reason, double amount,
                                 const util::Uuid& user_id) const = 0;
  // Every line of one void in one statement, with the result of VoidOrderItem applied line by
  // line in the given order (lines naming one item add up on it). "record not found" when an
  // item is gone.
  virtual Status VoidOrderItems(db::Executor& ex, const std::vector<ItemVoid>& lines,
                                const std::string& reason, const util::Uuid& user_id) const = 0;
  // Every line of one order refund in one statement, with the result of RefundOrderItem applied
  // line by line in the given order: units and amounts (each stored to the cent as it is added)
  // add up on an item named twice, whose reason is then its last line's.
  virtual Status RefundOrderItems(db::Executor& ex, const std::vector<ItemRefund>& lines,
                                  const util::Uuid& user_id) const = 0;
  // Sets stock_shortfall of each item named, in one statement.
  virtual Status MarkStockShortfalls(
      db::Executor& ex, const std::vector<std::pair<util::Uuid, int64_t>>& shortfalls) const = 0;
};

std::unique_ptr<OrderItemRepository> NewOrderItemRepository();

}  // namespace korvel::repository
