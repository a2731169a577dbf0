#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/processor/order_processor.h"
#include "internal/processor/settlement_journal.h"
#include "internal/repository/customer_repository.h"
#include "internal/repository/journal_repository.h"
#include "internal/repository/order_repository.h"
#include "internal/repository/outlet_repository.h"
#include "internal/repository/payment_method_repository.h"
#include "internal/repository/payment_repository.h"
#include "internal/repository/product_repository.h"
#include "internal/repository/product_variant_repository.h"
#include "internal/repository/register_session_repository.h"

namespace korvel::processor {

// Order items by id, as one request reads and changes them.
using ItemsByID = std::unordered_map<util::Uuid, entities::OrderItem>;

class OrderProcessorImpl final : public OrderProcessor {
 public:
  OrderProcessorImpl(const repository::OrderRepository& orders,
                     const repository::OrderItemRepository& items,
                     const repository::PaymentRepository& payments,
                     const repository::ProductRepository& products,
                     const repository::PaymentMethodRepository& methods,
                     const repository::ProductVariantRepository& variants,
                     const repository::OutletRepository& outlets,
                     const repository::CustomerRepository& customers,
                     const repository::JournalRepository& journal,
                     const repository::RegisterSessionRepository& sessions, db::Database& database)
      : orders_(orders),
        items_(items),
        payments_(payments),
        products_(products),
        methods_(methods),
        variants_(variants),
        outlets_(outlets),
        customers_(customers),
        journal_(journal),
        sessions_(sessions),
        db_(database) {}

  Result<models::OrderResponse> CreateOrder(
      const appcontext::ContextInfo& ctx, const models::CreateOrderRequest& req,
      const util::Uuid& organization_id,
      const TxHookFor<models::OrderResponse>* hook = nullptr) const override;
  Result<models::AddToOrderResponse> AddToOrder(
      const appcontext::ContextInfo& ctx, const util::Uuid& order_id,
      const models::AddToOrderRequest& req) const override;
  Result<models::OrderResponse> UpdateOrder(const appcontext::ContextInfo& ctx,
                                            const util::Uuid& order_id,
                                            const models::UpdateOrderRequest& req) const override;
  Result<models::OrderResponse> GetOrderByID(const appcontext::ContextInfo& ctx,
                                             const util::Uuid& order_id) const override;
  Result<models::ListOrdersResponse> ListOrders(
      const appcontext::ContextInfo& ctx, const models::ListOrdersRequest& req) const override;
  Result<models::SetOrderCustomerResponse> SetOrderCustomer(
      const appcontext::ContextInfo& ctx, const util::Uuid& order_id,
      const models::SetOrderCustomerRequest& req, const util::Uuid& organization_id) const override;
  Result<models::PaymentResponse> CreatePayment(const models::CreatePaymentRequest& req,
                                                const util::Uuid& user_id,
                                                const util::Uuid& organization_id,
                                                const TxHook* hook) const override;
  Status RefundPayment(const util::Uuid& payment_id, double amount, const std::string& reason,
                       const std::optional<util::Uuid>& session_id, const util::Uuid& user_id,
                       const util::Uuid& organization_id, const TxHook* hook) const override;
  Status VoidOrder(const models::VoidOrderRequest& req, const util::Uuid& user_id,
                   const util::Uuid& organization_id, const TxHook* hook) const override;
  Status RefundOrder(const util::Uuid& order_id, const models::RefundOrderRequest& req,
                     const util::Uuid& user_id, const util::Uuid& organization_id,
                     const TxHook* hook) const override;

 private:
  struct PricedLines;
  // Prices the lines from the catalog: one read of the products and one of the variants,
  // whatever the number of lines; failures name the first failing line in request order.
  Result<PricedLines> PriceItems(db::Executor& ex, const util::Uuid& organization_id,
                                 const util::Uuid& order_id,
                                 const std::vector<models::CreateOrderItemRequest>& lines) const;
  // The outlet within the organization; another organization's is "record not found".
  Result<entities::Outlet> OwnOutlet(db::Executor& ex, const util::Uuid& organization_id,
                                     const util::Uuid& outlet_id) const;
  // As OwnOutlet, for an order taken on `session_id`, which must be an open session of the
  // outlet; one statement either way.
  Result<entities::Outlet> OutletForOrder(const util::Uuid& organization_id,
                                          const util::Uuid& outlet_id,
                                          const std::optional<util::Uuid>& session_id) const;
  // Every allocation of the payment names a line of the paid order.
  Status CheckAllocations(db::Executor& tx, const models::CreatePaymentRequest& req) const;
  // The items the lines name (in any order) and every item of `order`, in one read under the
  // order's lock; a failed read is "order item not found: ...".
  template <class Line>
  Result<ItemsByID> LinesAndOrderItems(db::Executor& tx, const entities::Order& order,
                                       const std::vector<Line>& lines) const;
  Status VoidItems(db::Executor& tx, const entities::Order& order,
                   const models::VoidOrderRequest& req, const util::Uuid& user_id) const;

  const repository::OrderRepository& orders_;
  const repository::OrderItemRepository& items_;
  const repository::PaymentRepository& payments_;
  const repository::ProductRepository& products_;
  const repository::PaymentMethodRepository& methods_;
  const repository::ProductVariantRepository& variants_;
  const repository::OutletRepository& outlets_;
  const repository::CustomerRepository& customers_;
  SettlementJournal journal_;
  const repository::RegisterSessionRepository& sessions_;
  // Used directly for reads outside a transaction and to open transactions. Inside a transaction
  // body, statements must go through the `tx` passed in: one sent through db_ would run on its
  // own, miss the uncommitted writes and not be rolled back with them.
  db::Database& db_;
};

}  // namespace korvel::processor
