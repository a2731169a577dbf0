#include "internal/service/order_service.h"

#include <string>
#include <utility>

namespace korvel::service {

namespace {

constexpr const char* kInvalidOrderID = "invalid order ID";

std::unexpected<Error> Invalid(const std::string& message) {
  return Fail(Wrap("validation error", Error(message, ErrorKind::kValidation)));
}

// The checks every line of create and add-items passes; positions count from 1.
Status CheckItems(const std::vector<models::CreateOrderItemRequest>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string position = std::to_string(i + 1);
    if (items[i].product_id.IsNil()) return Invalid("product ID is required for item " + position);
    if (items[i].quantity <= 0) {
      return Invalid("quantity must be greater than zero for item " + position);
    }
    if (items[i].unit_price && *items[i].unit_price < 0) {
      return Invalid("unit price cannot be negative for item " + position);
    }
  }
  return {};
}

template <class T>
Result<T> Wrapped(const char* prefix, Result<T> result) {
  if (!result) return Fail(Wrap(prefix, std::move(result.error())));
  return result;
}

}  // namespace

Result<models::OrderResponse> OrderServiceImpl::CreateOrder(
    const appcontext::ContextInfo& ctx, const models::CreateOrderRequest& req,
    const util::Uuid& organization_id,
    const processor::TxHookFor<models::OrderResponse>* hook) const {
  if (organization_id.IsNil()) return Invalid("organization ID is required");
  if (req.outlet_id.IsNil()) return Invalid("outlet ID is required");
  if (req.user_id.IsNil()) return Invalid("user ID is required");
  if (req.order_items.empty()) return Invalid("order must have at least one item");
  if (auto checked = CheckItems(req.order_items); !checked) return Fail(checked.error());
  return Wrapped("failed to create order", processor_.CreateOrder(ctx, req, organization_id, hook));
}

Result<models::AddToOrderResponse> OrderServiceImpl::AddToOrder(
    const appcontext::ContextInfo& ctx, const util::Uuid& order_id,
    const models::AddToOrderRequest& req) const {
  if (order_id.IsNil()) return Fail(kInvalidOrderID);
  if (req.order_items.empty()) return Invalid("must add at least one item");
  if (auto checked = CheckItems(req.order_items); !checked) return Fail(checked.error());
  return Wrapped("failed to add items to order", processor_.AddToOrder(ctx, order_id, req));
}

Result<models::OrderResponse> OrderServiceImpl::UpdateOrder(
    const appcontext::ContextInfo& ctx, const util::Uuid& order_id,
    const models::UpdateOrderRequest& req) const {
  if (req.discount_amount && *req.discount_amount < 0) {
    return Invalid("discount amount cannot be negative");
  }
  return Wrapped("failed to update order", processor_.UpdateOrder(ctx, order_id, req));
}

Result<models::OrderResponse> OrderServiceImpl::GetOrderByID(const appcontext::ContextInfo& ctx,
                                                             const util::Uuid& order_id) const {
  if (order_id.IsNil()) return Fail(kInvalidOrderID);
  return Wrapped("failed to get order", processor_.GetOrderByID(ctx, order_id));
}

Result<models::ListOrdersResponse> OrderServiceImpl::ListOrders(
    const appcontext::ContextInfo& ctx, const models::ListOrdersRequest& req) const {
  if (req.page <= 0) return Invalid("page must be greater than zero");
  if (req.limit < 1 || req.limit > 100) return Invalid("limit must be between 1 and 100");
  return Wrapped("failed to list orders", processor_.ListOrders(ctx, req));
}

Result<models::SetOrderCustomerResponse> OrderServiceImpl::SetOrderCustomer(
    const appcontext::ContextInfo& ctx, const util::Uuid& order_id,
    const models::SetOrderCustomerRequest& req, const util::Uuid& organization_id) const {
  if (order_id.IsNil()) return Fail(kInvalidOrderID);
  if (organization_id.IsNil()) return Fail("invalid organization ID");
  if (req.customer_id.IsNil()) return Invalid("customer ID is required");
  return Wrapped("failed to set customer for order",
                 processor_.SetOrderCustomer(ctx, order_id, req, organization_id));
}

}  // namespace korvel::service
