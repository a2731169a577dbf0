/*
 * Interface for creating, changing, listing, paying, voiding and refunding orders. Reads and
 * changes that produce data answer a Result with a response model; voids and refunds answer a
 * Status that says only whether they succeeded. Operations that accept a transaction hook take it
 * as an optional pointer, with null meaning no hook. The factory binds the service to one
 * processor.
 */
#pragma once

#include <memory>

#include <string>
#include "internal/appcontext/context.h"
#include "internal/models/order.h"
#include "internal/processor/order_processor.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::service {

// Checks each order request and wraps the processor's failures ("failed to create order: %w",
// "failed to create payment: %w", ...); a failed check is "validation error: %w" or, for a nil
// id, "invalid order ID". The settlement operations act within `organization_id`.
class OrderService {
 public:
  // Needed because owners delete the implementation through a pointer to this base.
  virtual ~OrderService() = default;
  // The hook here is typed for OrderResponse, unlike the plain TxHook of the settlement
  // operations.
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
  // Pages count from 1 and the limit runs from 1 to 100; anything else is refused, not clamped.
  virtual Result<models::ListOrdersResponse> ListOrders(
      const appcontext::ContextInfo& ctx, const models::ListOrdersRequest& req) const = 0;
  virtual Result<models::SetOrderCustomerResponse> SetOrderCustomer(
      const appcontext::ContextInfo& ctx, const util::Uuid& order_id,
      const models::SetOrderCustomerRequest& req, const util::Uuid& organization_id) const = 0;
  // If the request splits the payment over order items, the shares must add up to the payment
  // amount to the cent.
  virtual Result<models::PaymentResponse> CreatePayment(
      const models::CreatePaymentRequest& req, const util::Uuid& user_id,
      const util::Uuid& organization_id, const processor::TxHook* hook = nullptr) const = 0;
  // The amount must be above zero when counted in cents. Refusals made here are plain messages
  // without the validation prefix.
  virtual Status RefundPayment(const util::Uuid& payment_id, double amount,
                               const std::string& reason,
                               const std::optional<util::Uuid>& session_id,
                               const util::Uuid& user_id, const util::Uuid& organization_id,
                               const processor::TxHook* hook = nullptr) const = 0;
  virtual Status VoidOrder(const models::VoidOrderRequest& req, const util::Uuid& user_id,
                           const util::Uuid& organization_id,
                           const processor::TxHook* hook = nullptr) const = 0;
  // The request names either an amount or order lines; both together, or neither, is a validation
  // error.
  virtual Status RefundOrder(const util::Uuid& order_id, const models::RefundOrderRequest& req,
                             const util::Uuid& user_id, const util::Uuid& organization_id,
                             const processor::TxHook* hook = nullptr) const = 0;
};

// Keeps a reference to `processor`, which must outlive the returned service.
std::unique_ptr<OrderService> NewOrderService(const processor::OrderProcessor& processor);

}  // namespace korvel::service
