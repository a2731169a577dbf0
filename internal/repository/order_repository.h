#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/order.h"
#include "internal/entities/order_item.h"
#include "internal/entities/outlet.h"
#include "internal/entities/product.h"
#include "internal/entities/register_session.h"
#include "internal/repository/order_item_repository.h"
#include "internal/repository/order_number.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

// An order locked for a payment or a refund, with the state of the register session the
// settlement is to be recorded on.
struct SettlementOrder {
  entities::Order order;
  bool session_asked = false;  // a session was named (or the order's own was to be taken)
  std::optional<entities::SessionState> session;  // when it exists in the organization
};

struct OrderPage {
  std::vector<entities::Order> orders;
  int64_t total_count = 0;
};

// Statements over "orders" and "order_sequences". Every operation runs on the executor it is
// given (the pool, or an open transaction so that a caller can join several calls); a missing
// row is the "record not found" error. Reads and writes that take an organization id treat an
// order of another organization exactly as a missing one.
class OrderRepository {
 public:
  virtual ~OrderRepository() = default;

  // Inserts the order (the creation hook fills a nil id, unset times and an empty number);
  // the stored row is read back into `order`.
  virtual Status Create(db::Executor& ex, entities::Order& order) const = 0;
  virtual Result<entities::Order> GetByID(db::Executor& ex, const util::Uuid& id,
                                          const util::Uuid& organization_id) const = 0;
  // As GetByID, locking the row until the transaction of `ex` ends, so that a read-modify-save
  // of one order is serialised.
  virtual Result<entities::Order> GetByIDForUpdate(db::Executor& ex, const util::Uuid& id,
                                                   const util::Uuid& organization_id) const = 0;
  // The locked read for operations that answer another organization's order with a message of
  // their own: the row is found whatever its organization, and the caller compares.
  virtual Result<entities::Order> GetByIDForUpdateInAnyOrganization(db::Executor& ex,
                                                                    const util::Uuid& id) const = 0;
  // As GetByIDForUpdate, for a payment or a refund recorded on a register session: the
  // session `session_id` or, when that is nullopt and `order_session` is set, the order's
  // own. The session's row is held in share mode until the transaction ends, so that a close
  // of the session (which locks it for update) waits for the settlement and counts it.
  virtual Result<SettlementOrder> GetForSettlement(db::Executor& ex, const util::Uuid& id,
                                                   const util::Uuid& organization_id,
                                                   const std::optional<util::Uuid>& session_id,
                                                   bool order_session) const = 0;
  // The order with Organization, Outlet, User, OrderItems (with Product and ProductVariant),
  // Payments (with PaymentMethod and PaymentOrderItems): a fixed number of statements.
  virtual Result<entities::Order> GetWithRelations(db::Executor& ex, const util::Uuid& id,
                                                   const util::Uuid& organization_id) const = 0;
  // As GetWithRelations for many orders at once, in a fixed number of statements; the orders
  // of `ids` that exist in the organization, in no particular order.
  virtual Result<std::vector<entities::Order>> GetManyWithRelations(
      db::Executor& ex, const std::vector<util::Uuid>& ids,
      const util::Uuid& organization_id) const = 0;
  // As GetWithRelations, for an order the caller holds as stored (just inserted) and whose
  // outlet and products it has read in the same request: those are not read again.
  virtual Result<entities::Order> AttachRelations(
      db::Executor& ex, entities::Order order, const entities::Outlet& outlet,
      const std::vector<entities::Product>& products) const = 0;
  // Saves every column of the order (updated_at takes the current time), within its
  // organization; a row that is gone fails with "record not found".
  virtual Status Update(db::Executor& ex, entities::Order& order) const = 0;
  virtual Status Delete(db::Executor& ex, const util::Uuid& id,
                        const util::Uuid& organization_id) const = 0;
  // Counts the orders of the organization that match the filters, then reads one page, newest
  // first, with the relations of a read with relations except the payments' allocations.
  virtual Result<OrderPage> List(db::Executor& ex, const util::Uuid& organization_id,
                                 const entities::OrderListFilters& filters, int64_t limit,
                                 int64_t offset) const = 0;
  virtual Result<entities::Order> GetByOrderNumber(db::Executor& ex,
                                                   const util::Uuid& organization_id,
                                                   const std::string& order_number) const = 0;
  virtual Result<bool> ExistsByOrderNumber(db::Executor& ex, const util::Uuid& organization_id,
                                           const std::string& order_number) const = 0;
  // The next number of the outlet in the current month of the service's local clock,
  // "ORD/YYYYMM/NNNNNN". One atomic statement: run it on the pool, so that the counter is
  // committed on its own and concurrent callers of one outlet get distinct numbers.
  virtual Result<std::string> GetNextOrderNumber(db::Executor& ex,
                                                 const util::Uuid& organization_id,
                                                 const util::Uuid& outlet_id) const = 0;
  // The same counter's next number for the given year and month (1 to 12), drawn on `ex`: in a
  // transaction the counter row stays locked until it ends, and a rollback gives the number
  // back.
  virtual Result<std::string> GetNextOrderNumberInMonth(db::Executor& ex,
                                                        const util::Uuid& organization_id,
                                                        const util::Uuid& outlet_id, int year,
                                                        int month) const = 0;
  virtual Status UpdateStatus(db::Executor& ex, const util::Uuid& id,
                              const util::Uuid& organization_id,
                              const std::string& status) const = 0;
  virtual Status UpdatePaymentStatus(db::Executor& ex, const util::Uuid& id,
                                     const util::Uuid& organization_id,
                                     entities::OrderPaymentStatus payment_status) const = 0;
  // Both statuses in one statement (the order paid in full).
  virtual Status UpdateStatuses(db::Executor& ex, const util::Uuid& id,
                                const util::Uuid& organization_id, const std::string& status,
                                entities::OrderPaymentStatus payment_status) const = 0;

  // The statements of voids, refunds and payments, run on the caller's transaction that holds
  // the order's lock; the order was found in the caller's organization before.
  //
  // The order by id alone, without lock.
  virtual Result<entities::Order> GetByIDInAnyOrganization(db::Executor& ex,
                                                           const util::Uuid& id) const = 0;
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
};

std::unique_ptr<OrderRepository> NewOrderRepository();

}  // namespace korvel::repository
