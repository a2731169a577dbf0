/*
 * Concrete classes for the statements on orders and on order items. Neither class has data
 * members: the methods are const and get the executor with the call, so the caller decides whether
 * a call stands alone or joins an open transaction. A change to an existing order usually runs a
 * locking read first, then one of the writes on the same executor, and the lock lasts until that
 * transaction ends.
 */
#pragma once

#include "internal/repository/order_repository.h"

namespace korvel::repository {

class OrderRepositoryImpl final : public OrderRepository {
 public:
  // The argument is written to: after success it holds the stored row, so the caller can hand the
  // same object to AttachRelations.
  Status Create(db::Executor& ex, entities::Order& order) const override;
  Result<entities::Order> GetByID(db::Executor& ex, const util::Uuid& id,
                                  const util::Uuid& organization_id) const override;
  // Pass an open transaction. On the pool the statement is its own transaction, so the row lock
  // would be released before the caller could save its change.
  Result<entities::Order> GetByIDForUpdate(db::Executor& ex, const util::Uuid& id,
                                           const util::Uuid& organization_id) const override;
  // No organization is passed in, so the caller must compare the returned order's organization
  // before acting on it.
  Result<entities::Order> GetByIDForUpdateInAnyOrganization(db::Executor& ex,
                                                            const util::Uuid& id) const override;
  // A given session_id takes precedence over order_session. With nullopt and order_session false,
  // no session is asked for. When session_asked is true but session is empty, the session was not
  // found in the organization, which differs from none being asked for.
  Result<SettlementOrder> GetForSettlement(db::Executor& ex, const util::Uuid& id,
                                           const util::Uuid& organization_id,
                                           const std::optional<util::Uuid>& session_id,
                                           bool order_session) const override;
  Result<entities::Order> GetWithRelations(db::Executor& ex, const util::Uuid& id,
                                           const util::Uuid& organization_id) const override;
  // Match results by id, not by position: three ids, one of them from another organization, give
  // two orders in unspecified order.
  Result<std::vector<entities::Order>> GetManyWithRelations(
      db::Executor& ex, const std::vector<util::Uuid>& ids,
      const util::Uuid& organization_id) const override;
  Result<entities::Order> AttachRelations(
      db::Executor& ex, entities::Order order, const entities::Outlet& outlet,
      const std::vector<entities::Product>& products) const override;
  // Because every column is saved, a stale copy undoes newer writes: if the order was read with
  // refund_amount 0 and another transaction then added 5, saving writes 0 back. Read it with
  // GetByIDForUpdate in the same transaction first.
  Status Update(db::Executor& ex, entities::Order& order) const override;
  Status Delete(db::Executor& ex, const util::Uuid& id,
                const util::Uuid& organization_id) const override;
  // The total covers all matches, not the page: 45 matches with limit 20 and offset 40 give five
  // orders and a total_count of 45.
  Result<OrderPage> List(db::Executor& ex, const util::Uuid& organization_id,
                         const entities::OrderListFilters& filters, int64_t limit,
                         int64_t offset) const override;
  Result<entities::Order> GetByOrderNumber(db::Executor& ex, const util::Uuid& organization_id,
                                           const std::string& order_number) const override;
  // A false result reserves nothing, as another transaction can still insert that number
  // afterwards.
  Result<bool> ExistsByOrderNumber(db::Executor& ex, const util::Uuid& organization_id,
                                   const std::string& order_number) const override;
  // A number drawn on the pool stays used even if the order is never stored, so gaps can appear.
  Result<std::string> GetNextOrderNumber(db::Executor& ex, const util::Uuid& organization_id,
                                         const util::Uuid& outlet_id) const override;
  // This avoids such gaps, but other callers drawing for the same outlet and month wait until the
  // transaction ends, so keep it short.
  Result<std::string> GetNextOrderNumberInMonth(db::Executor& ex, const util::Uuid& organization_id,
                                                const util::Uuid& outlet_id, int year,
                                                int month) const override;
  Status UpdateStatus(db::Executor& ex, const util::Uuid& id, const util::Uuid& organization_id,
                      const std::string& status) const override;
  Status UpdateStatuses(db::Executor& ex, const util::Uuid& id, const util::Uuid& organization_id,
                        const std::string& status,
                        entities::OrderPaymentStatus payment_status) const override;
  Status UpdatePaymentStatus(db::Executor& ex, const util::Uuid& id,
                             const util::Uuid& organization_id,
                             entities::OrderPaymentStatus payment_status) const override;
  Result<entities::Order> GetByIDInAnyOrganization(db::Executor& ex,
                                                   const util::Uuid& id) const override;
  // The addition happens in the database, so refunds of 10 and 5 add 15 without a prior read.
  // Repeating a call counts its amount twice, unlike SetRefundAmount.
  Status AddRefundAmount(db::Executor& ex, const util::Uuid& id, double amount) const override;
  Status SetRefundAmount(db::Executor& ex, const util::Uuid& id, double amount) const override;
  Status UpdateTotals(db::Executor& ex, const entities::Order& order) const override;
  Status VoidOrderWithStatus(db::Executor& ex, const util::Uuid& id, const std::string& status,
                             const std::string& reason, const util::Uuid& user_id) const override;
  Status VoidOrder(db::Executor& ex, const util::Uuid& id, const std::string& reason,
                   const util::Uuid& user_id) const override;
  Status RefundOrder(db::Executor& ex, const util::Uuid& id, const std::string& reason,
                     const util::Uuid& user_id) const override;
};

// GetByID and GetByOrderID are the reads that take an organization id. The other lookups and the
// updates by id carry none, so the caller must have established ownership first.
class OrderItemRepositoryImpl final : public OrderItemRepository {
 public:
  Status Create(db::Executor& ex, entities::OrderItem& item) const override;
  Status CreateMany(db::Executor& ex, std::vector<entities::OrderItem>& items) const override;
  Result<entities::OrderItem> GetByID(db::Executor& ex, const util::Uuid& id,
                                      const util::Uuid& organization_id) const override;
  Result<std::vector<entities::OrderItem>> GetByOrderID(
      db::Executor& ex, const util::Uuid& order_id,
      const util::Uuid& organization_id) const override;
  // Items of all the orders come back in one flat vector, so the caller has to group them by
  // order.
  Result<std::vector<entities::OrderItem>> GetByOrderIDs(
      db::Executor& ex, const std::vector<util::Uuid>& order_ids) const override;
  Status Update(db::Executor& ex, entities::OrderItem& item) const override;
  Status Delete(db::Executor& ex, const util::Uuid& id) const override;
  Status UpdateStatus(db::Executor& ex, const util::Uuid& id,
                      entities::OrderItemStatus status) const override;
  Result<entities::OrderItem> GetByIDInAnyOrder(db::Executor& ex,
                                                const util::Uuid& id) const override;
  Result<std::vector<entities::OrderItem>> GetByIDsAndOrderID(
      db::Executor& ex, const std::vector<util::Uuid>& ids,
      const util::Uuid& order_id) const override;
  Status VoidOrderItem(db::Executor& ex, const util::Uuid& item_id, int64_t quantity,
                       const std::string& reason, const util::Uuid& user_id) const override;
  // The amount comes from the caller, whereas VoidOrderItem receives only a quantity.
  Status RefundOrderItem(db::Executor& ex, const util::Uuid& item_id, int64_t quantity,
                         const std::string& reason, double amount,
                         const util::Uuid& user_id) const override;
  Status VoidOrderItems(db::Executor& ex, const std::vector<ItemVoid>& lines,
                        const std::string& reason, const util::Uuid& user_id) const override;
  Status RefundOrderItems(db::Executor& ex, const std::vector<ItemRefund>& lines,
                          const util::Uuid& user_id) const override;
  Status MarkStockShortfalls(
      db::Executor& ex,
      const std::vector<std::pair<util::Uuid, int64_t>>& shortfalls) const override;
};

}  // namespace korvel::repository
