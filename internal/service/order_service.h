#pragma once

#include "internal/appcontext/context.h"
#include "internal/models/order.h"
#include "internal/processor/order_processor.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::service {

// Checks each order request and wraps the processor's failures ("failed to create order: %w",
// ...); a failed check is "validation error: %w" or, for a nil id, "invalid order ID".
class OrderService {
 public:
  virtual ~OrderService() = default;
  virtual Result<models::OrderResponse> CreateOrder(
      const appcontext::ContextInfo& ctx, const models::CreateOrderRequest& req,
      const util::Uuid& organization_id,
      const processor::TxHookFor<models::OrderResponse>* hook = nullptr) const = 0;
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

class OrderServiceImpl final : public OrderService {
 public:
  explicit OrderServiceImpl(const processor::OrderProcessor& processor) : processor_(processor) {}

  Result<models::OrderResponse> CreateOrder(
      const appcontext::ContextInfo& ctx, const models::CreateOrderRequest& req,
      const util::Uuid& organization_id,
      const processor::TxHookFor<models::OrderResponse>* hook = nullptr) const override;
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
  const processor::OrderProcessor& processor_;
};

}  // namespace korvel::service
