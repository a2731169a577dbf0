/*
 * Declares the concrete order service, which overrides each operation of OrderService and works
 * through a single processor reference. Callers are meant to hold the interface; the class is
 * final, so it cannot be extended.
 */
#pragma once

#include <string>

#include "internal/service/order_service.h"

namespace korvel::service {

class OrderServiceImpl final : public OrderService {
 public:
  // Explicit, so a processor is never turned into a service by an implicit conversion.
  explicit OrderServiceImpl(const processor::OrderProcessor& processor) : processor_(processor) {}

  // Default arguments follow the static type of the call and not the override that runs. The null
  // default is therefore written here as well as in the interface, and the two must stay equal.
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
  // No default for the hook here, nor in the three operations below: a call through this class
  // must pass one, even if null, while a call through OrderService may leave it out.
  Result<models::PaymentResponse> CreatePayment(const models::CreatePaymentRequest& req,
                                                const util::Uuid& user_id,
                                                const util::Uuid& organization_id,
                                                const processor::TxHook* hook) const override;
  Status RefundPayment(const util::Uuid& payment_id, double amount, const std::string& reason,
                       const std::optional<util::Uuid>& session_id, const util::Uuid& user_id,
                       const util::Uuid& organization_id,
                       const processor::TxHook* hook) const override;
  Status VoidOrder(const models::VoidOrderRequest& req, const util::Uuid& user_id,
                   const util::Uuid& organization_id, const processor::TxHook* hook) const override;
  Status RefundOrder(const util::Uuid& order_id, const models::RefundOrderRequest& req,
                     const util::Uuid& user_id, const util::Uuid& organization_id,
                     const processor::TxHook* hook) const override;

 private:
  // Not owned. The reference is set once in the constructor, so the processor must outlive the
  // object.
  const processor::OrderProcessor& processor_;
};

}  // namespace korvel::service
