#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "internal/contract/order.h"
#include "internal/entities/order.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::models {

// The item, add-items and set-customer requests carry the body's fields one for one.
using CreateOrderItemRequest = contract::CreateOrderItemRequest;
using AddToOrderRequest = contract::AddToOrderRequest;
using SetOrderCustomerRequest = contract::SetOrderCustomerRequest;
using SetOrderCustomerResponse = contract::SetOrderCustomerResponse;
using PaymentOrderItemResponse = contract::PaymentOrderItemResponse;

// The settlement requests carry the API's fields one for one.
using CreatePaymentOrderItemRequest = contract::CreatePaymentOrderItemRequest;
using CreatePaymentRequest = contract::CreatePaymentRequest;
using RefundPaymentRequest = contract::RefundPaymentRequest;
using VoidItemRequest = contract::VoidItemRequest;
using VoidOrderRequest = contract::VoidOrderRequest;
using RefundOrderItemRequest = contract::RefundOrderItemRequest;
using RefundOrderRequest = contract::RefundOrderRequest;

struct CreateOrderRequest {
  util::Uuid outlet_id;
  util::Uuid user_id;  // the signed-in user
  std::optional<util::Uuid> customer_id;
  std::optional<std::string> table_number;
  std::string order_type;
  std::vector<CreateOrderItemRequest> order_items;
  std::optional<std::string> notes;
  std::optional<nlohmann::json> metadata;
  std::optional<std::string> customer_name;
  std::optional<util::Uuid> register_session_id;
};

// The update body and the replies are the API's records themselves.
using UpdateOrderRequest = contract::UpdateOrderRequest;
using OrderItemResponse = contract::OrderItemResponse;
using OrderResponse = contract::OrderResponse;
using PaymentResponse = contract::PaymentResponse;
using AddToOrderResponse = contract::AddToOrderResponse;
using ListOrdersResponse = contract::ListOrdersResponse;

// The list query after parsing: the filters (an absent value does not filter) and the page.
struct ListOrdersRequest {
  entities::OrderListFilters filters;
  int64_t page = 0;
  int64_t limit = 0;
};

}  // namespace korvel::models
