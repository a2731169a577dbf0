/*
 * Declares the operations that take and refund payments and void or refund orders, as an abstract
 * interface, with the class that carries them out over five repositories and a database. An
 * optional TxHook travels with each operation, so that the caller's own record is written in the
 * same transaction as the payment, refund or void. The implementing class holds nothing but
 * references, and what an operation changes therefore lives in the database and not in the object.
 */
#pragma once

#include <functional>

#include "internal/db/postgres.h"
#include "internal/entities/payment.h"
#include "internal/models/order.h"
#include "internal/models/settlement.h"
#include "internal/processor/tx_hook.h"
#include "internal/repository/order_repository.h"
#include "internal/repository/order_settlement_repository.h"
#include "internal/repository/outlet_repository.h"
#include "internal/repository/payment_method_repository.h"
#include "internal/repository/payment_repository.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::processor {

// The settlement operations' hook; its reply is the new payment where there is one.
using TxHook = TxHookFor<models::PaymentResponse>;

// The business rules of settlement. Every operation runs in one transaction that holds the
// order's row lock from its first read to the commit, so that it is serialised with every
// other change of the same order; each acts only within `organization_id`.
class SettlementProcessor {
 public:
  // Virtual so that an implementation can be destroyed through a pointer to this interface.
  virtual ~SettlementProcessor() = default;
  // Takes a payment; answers it with PaymentMethod and PaymentOrderItems.
  virtual Result<models::PaymentResponse> CreatePayment(const models::CreatePaymentRequest& req,
                                                        const util::Uuid& organization_id,
                                                        const TxHook* hook = nullptr) const = 0;
  // Only the payment is named, so the order to lock has to be found from it. The answer is a bare
  // Status, so a `complete` that also serves CreatePayment must cope with a null reply.
  virtual Status RefundPayment(const util::Uuid& payment_id, double amount,
                               const std::string& reason, const util::Uuid& user_id,
                               const util::Uuid& organization_id,
                               const TxHook* hook = nullptr) const = 0;
  virtual Status VoidOrder(const models::VoidOrderRequest& req, const util::Uuid& user_id,
                           const util::Uuid& organization_id,
                           const TxHook* hook = nullptr) const = 0;
  virtual Status RefundOrder(const util::Uuid& order_id, const models::RefundOrderRequest& req,
                             const util::Uuid& user_id, const util::Uuid& organization_id,
                             const TxHook* hook = nullptr) const = 0;
};

// The overrides declare no default for `hook`. C++ takes default arguments from the static type of
// the call, so a call through SettlementProcessor may leave the hook out, while a call through
// this class must pass one, or nullptr for none.
class SettlementProcessorImpl final : public SettlementProcessor {
 public:
  // Keeps references and copies nothing, so the repositories and the database must outlive this
  // object.
  SettlementProcessorImpl(const repository::PaymentRepository& payments,
                          const repository::OrderRepository& order_records,
                          const repository::OrderSettlementRepository& orders,
                          const repository::PaymentMethodRepository& methods,
                          const repository::OutletRepository& outlets, db::Database& database)
      : payments_(payments),
        order_records_(order_records),
        orders_(orders),
        methods_(methods),
        outlets_(outlets),
        db_(database) {}

  Result<models::PaymentResponse> CreatePayment(const models::CreatePaymentRequest& req,
                                                const util::Uuid& organization_id,
                                                const TxHook* hook) const override;
  Status RefundPayment(const util::Uuid& payment_id, double amount, const std::string& reason,
                       const util::Uuid& user_id, const util::Uuid& organization_id,
                       const TxHook* hook) const override;
  Status VoidOrder(const models::VoidOrderRequest& req, const util::Uuid& user_id,
                   const util::Uuid& organization_id, const TxHook* hook) const override;
  Status RefundOrder(const util::Uuid& order_id, const models::RefundOrderRequest& req,
                     const util::Uuid& user_id, const util::Uuid& organization_id,
                     const TxHook* hook) const override;

 private:
  // Receives the open transaction as `tx`, so that its work commits or rolls back with the rest of
  // the void; going through db_ instead would step outside that transaction. No organization id is
  // passed, so the caller has to establish beforehand that `order` belongs to the right one.
  Status VoidItems(db::Executor& tx, const entities::Order& order,
                   const models::VoidOrderRequest& req, const util::Uuid& user_id) const;

  const repository::PaymentRepository& payments_;
  const repository::OrderRepository& order_records_;
  const repository::OrderSettlementRepository& orders_;
  const repository::PaymentMethodRepository& methods_;
  const repository::OutletRepository& outlets_;
  // Not const, yet usable from the const operations: constness of the object does not extend to
  // what a reference member refers to.
  db::Database& db_;
};

}  // namespace korvel::processor
