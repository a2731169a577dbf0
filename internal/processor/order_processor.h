#pragma once

#include "internal/appcontext/context.h"
#include "internal/db/postgres.h"
#include "internal/models/order.h"
#include "internal/processor/tx_hook.h"
#include "internal/repository/customer_repository.h"
#include "internal/repository/order_repository.h"
#include "internal/repository/outlet_repository.h"
#include "internal/repository/product_repository.h"
#include "internal/repository/product_variant_repository.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::processor {

// The rules of order taking, the order list and the order's customer. Every operation acts
// within the caller's organization (`ctx.OrganizationID`): an order, outlet, product or variant
// of another organization is treated as a missing one.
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
};

class OrderProcessorImpl final : public OrderProcessor {
 public:
  OrderProcessorImpl(const repository::OrderRepository& orders,
                     const repository::OrderItemRepository& items,
                     const repository::ProductRepository& products,
                     const repository::ProductVariantRepository& variants,
                     const repository::OutletRepository& outlets,
                     const repository::CustomerRepository& customers, db::Database& database)
      : orders_(orders),
        items_(items),
        products_(products),
        variants_(variants),
        outlets_(outlets),
        customers_(customers),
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

  const repository::OrderRepository& orders_;
  const repository::OrderItemRepository& items_;
  const repository::ProductRepository& products_;
  const repository::ProductVariantRepository& variants_;
  const repository::OutletRepository& outlets_;
  const repository::CustomerRepository& customers_;
  db::Database& db_;
};

}  // namespace korvel::processor
