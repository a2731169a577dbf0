#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "internal/appcontext/context.h"
#include "internal/db/postgres.h"
#include "internal/models/order.h"
#include "internal/processor/settlement_journal.h"
#include "internal/processor/tx_hook.h"
#include "internal/repository/customer_repository.h"
#include "internal/repository/journal_repository.h"
#include "internal/repository/order_repository.h"
#include "internal/repository/outlet_repository.h"
#include "internal/repository/payment_method_repository.h"
#include "internal/repository/payment_repository.h"
#include "internal/repository/product_repository.h"
#include "internal/repository/product_variant_repository.h"
#include "internal/repository/register_session_repository.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::processor {

// The hook of payments, payment refunds, voids and order refunds; its reply is the new payment
// where there is one.
using TxHook = TxHookFor<models::PaymentResponse>;

// The rules of order taking, the order list, the order's customer, payments, voids and
// refunds. Every operation acts within the caller's organization: an order, outlet, product,
// variant, payment method or payment of another organization is treated as a missing one.
// Every change of an order runs in one transaction that holds the order's row lock from its
// first read to the commit, so that it is serialised with every other change of that order.
// An order, payment or refund recorded on a register session also holds the session's row in
// share mode until it commits (see RegisterSessionRepository), taken with the order's first
// statement: a close waits for it, and one after the close is refused.
class OrderProcessor {
 public:
  virtual ~OrderProcessor() = default;
  // `hook`, when given, runs first and last inside the order's transaction (an idempotent
  // retry's record, stored with the reply).
  virtual Result<models::OrderResponse> CreateOrder(
      const appcontext::ContextInfo& ctx, const models::CreateOrderRequest& req,
      const util::Uuid& organization_id,
      const TxHookFor<models::OrderResponse>* hook = nullptr) const = 0;
  virtual Result<models::AddToOrderResponse> AddToOrder(
      const appcontext::ContextInfo& ctx, const util::Uuid& order_id,
      const models::AddToOrderRequest& req) const = 0;
  virtual Result<models::OrderResponse> UpdateOrder(
      const appcontext::ContextInfo& ctx, const util::Uuid& order_id,
      const models::UpdateOrderRequest& req) const = 0;
  virtual Result<models::OrderResponse> GetOrderByID(const appcontext::ContextInfo& ctx,
                                                     const util::Uuid& order_id) const = 0;
  virtual Result<models::ListOrdersResponse> ListOrders(
      const appcontext::ContextInfo& ctx, const models::ListOrdersRequest& req) const = 0;
  virtual Result<models::SetOrderCustomerResponse> SetOrderCustomer(
      const appcontext::ContextInfo& ctx, const util::Uuid& order_id,
      const models::SetOrderCustomerRequest& req, const util::Uuid& organization_id) const = 0;
  // Takes a payment; answers it with PaymentMethod and PaymentOrderItems. `user_id` is the
  // signed-in user who takes the payment. A payment names an open register session of the
  // order's outlet, or is taken on the order's own session when it names none (refused when
  // that one is closed); with neither it is taken on none.
  virtual Result<models::PaymentResponse> CreatePayment(const models::CreatePaymentRequest& req,
                                                        const util::Uuid& user_id,
                                                        const util::Uuid& organization_id,
                                                        const TxHook* hook = nullptr) const = 0;
  // Refunds a payment, recorded on the open register session `session_id` (of the order's
  // outlet) or on none.
  virtual Status RefundPayment(const util::Uuid& payment_id, double amount,
                               const std::string& reason,
                               const std::optional<util::Uuid>& session_id,
                               const util::Uuid& user_id, const util::Uuid& organization_id,
                               const TxHook* hook = nullptr) const = 0;
  virtual Status VoidOrder(const models::VoidOrderRequest& req, const util::Uuid& user_id,
                           const util::Uuid& organization_id,
                           const TxHook* hook = nullptr) const = 0;
  virtual Status RefundOrder(const util::Uuid& order_id, const models::RefundOrderRequest& req,
                             const util::Uuid& user_id, const util::Uuid& organization_id,
                             const TxHook* hook = nullptr) const = 0;
};

std::unique_ptr<OrderProcessor> NewOrderProcessor(
    const repository::OrderRepository& orders, const repository::OrderItemRepository& items,
    const repository::PaymentRepository& payments, const repository::ProductRepository& products,
    const repository::PaymentMethodRepository& methods,
    const repository::ProductVariantRepository& variants,
    const repository::OutletRepository& outlets, const repository::CustomerRepository& customers,
    const repository::JournalRepository& journal,
    const repository::RegisterSessionRepository& sessions, db::Database& database);

}  // namespace korvel::processor
