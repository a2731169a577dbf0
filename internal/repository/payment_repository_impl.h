/*
 * Declares the payment repository, which works with four others: orders, order items, stock and
 * stock movements. The public methods run on the executor passed with each call, so the object
 * holds nothing between calls but those four references. The private helpers cover the settling of
 * a payment, the goods leaving stock and the goods coming back. They take the caller's executor
 * too, so that payment, stock and ledger writes can succeed or fail together in one transaction.
 */
#pragma once

#include "internal/repository/inventory_movement_repository.h"
#include "internal/repository/inventory_repository.h"
#include "internal/repository/order_repository.h"
#include "internal/repository/payment_repository.h"

namespace korvel::repository {

// The reference members rule out assignment. Each method is const, so one object can be shared by
// callers that bring their own executors.
class PaymentRepositoryImpl final : public PaymentRepository {
 public:
  // Binds the references without copying or taking ownership: the four repositories have to
  // outlive this object, and a temporary passed here would leave a dangling reference.
  PaymentRepositoryImpl(const OrderRepository& orders, const OrderItemRepository& items,
                        const InventoryRepository& inventory,
                        const InventoryMovementRepository& movements)
      : orders_(orders), items_(items), inventory_(inventory), movements_(movements) {}

  Status Create(db::Executor& ex, entities::Payment& payment) const override;
  Result<entities::Payment> GetByID(db::Executor& ex, const util::Uuid& id,
                                    const util::Uuid& organization_id) const override;
  Result<entities::Payment> GetRowByID(db::Executor& ex, const util::Uuid& id,
                                       const util::Uuid& organization_id) const override;
  Result<entities::Payment> GetForUpdate(db::Executor& ex, const util::Uuid& id) const override;
  Result<std::vector<entities::Payment>> GetByOrderID(db::Executor& ex,
                                                      const util::Uuid& order_id) const override;
  Status Update(db::Executor& ex, entities::Payment& payment) const override;
  Status Delete(db::Executor& ex, const util::Uuid& id) const override;
  Status UpdateStatus(db::Executor& ex, const util::Uuid& id,
                      entities::PaymentStatus status) const override;
  Result<double> GetTotalPaidByOrderID(db::Executor& ex, const util::Uuid& order_id) const override;
  Status RefundPayment(db::Executor& ex, const util::Uuid& id, double amount,
                       const std::string& reason, const util::Uuid& user_id,
                       const std::optional<util::Uuid>& session_id) const override;
  // `paid_so_far` is passed by value and is the caller's figure: a payment recorded after the
  // caller added it up is not in it.
  Result<entities::Payment> CreatePaymentWithInventoryMovement(
      db::Executor& tx, const models::CreatePaymentRequest& req, const entities::Order& order,
      double paid_so_far, const std::optional<util::Uuid>& session_id) const override;
  // The handed-in payment is a reference here and so required, while Settle takes a pointer, which
  // can be null for a payment that was not handed in.
  Result<HandedInSettlement> CreateHandedInPayment(db::Executor& tx,
                                                   const models::CreatePaymentRequest& req,
                                                   const entities::Order& order, double paid_so_far,
                                                   const std::optional<util::Uuid>& session_id,
                                                   const HandedInPayment& handed_in) const override;
  // The caller passes the records it has loaded as well as the id, so `payment` must be the one
  // with `payment_id`, and `order` the one it belongs to.
  Status RefundPaymentWithInventoryMovement(
      db::Executor& tx, const util::Uuid& payment_id, double amount, const std::string& reason,
      const util::Uuid& user_id, const entities::Payment& payment, const entities::Order& order,
      const std::optional<util::Uuid>& session_id) const override;

 private:
  // The payment transaction; a handed-in payment gives its id and time and gets the sale's
  // ledger rows back, written in one statement.
  Result<entities::Payment> Settle(db::Executor& tx, const models::CreatePaymentRequest& req,
                                   const entities::Order& order, double paid_so_far,
                                   const std::optional<util::Uuid>& session_id,
                                   const HandedInPayment* handed_in,
                                   std::vector<entities::InventoryMovement>* sale_rows) const;
  // With `sale_rows` the ledger rows go in one statement and come back there; without, one
  // insert each, so that a refused row names its product.
  Status TakeGoodsOutOfStock(db::Executor& tx, const entities::Order& order,
                             const entities::Payment& payment,
                             std::vector<entities::InventoryMovement>* sale_rows) const;
  // Unlike TakeGoodsOutOfStock it has no `sale_rows`: the caller gets success or an error, and no
  // ledger rows.
  Status PutGoodsBack(db::Executor& tx, const entities::Order& order, double amount,
                      const std::string& reason, const util::Uuid& user_id,
                      const entities::Payment& payment) const;

  const OrderRepository& orders_;
  const OrderItemRepository& items_;
  const InventoryRepository& inventory_;
  const InventoryMovementRepository& movements_;
};

}  // namespace korvel::repository
