#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "internal/contract/order.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::models {

using OrderStatus = std::string;

// The item, add-items and set-customer requests carry the body's fields one for one.
using CreateOrderItemRequest = contract::CreateOrderItemRequest;
using AddToOrderRequest = contract::AddToOrderRequest;
using SetOrderCustomerRequest = contract::SetOrderCustomerRequest;
using SetOrderCustomerResponse = contract::SetOrderCustomerResponse;
using PaymentOrderItemResponse = contract::PaymentOrderItemResponse;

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
};

struct UpdateOrderRequest {
  std::optional<std::string> table_number;
  std::optional<OrderStatus> status;
  std::optional<double> discount_amount;
  std::optional<std::string> notes;
  std::optional<nlohmann::json> metadata;
};

// The list filters after parsing; an absent value does not filter.
struct ListOrdersRequest {
  std::optional<util::Uuid> organization_id;
  std::optional<util::Uuid> outlet_id;
  std::optional<util::Uuid> user_id;
  std::optional<util::Uuid> customer_id;
  std::optional<std::string> order_type;
  std::optional<OrderStatus> status;
  std::optional<std::string> payment_status;
  std::optional<bool> is_void;
  std::optional<bool> is_refund;
  std::optional<util::Time> date_from;
  std::optional<util::Time> date_to;
  std::string search;
  int64_t page = 0;
  int64_t limit = 0;
};

struct OrderItemResponse {
  util::Uuid id;
  util::Uuid order_id;
  util::Uuid product_id;
  std::string product_name;  // empty when the product was not loaded
  std::optional<util::Uuid> product_variant_id;
  std::optional<std::string> product_variant_name;  // absent when no variant was loaded
  int64_t quantity = 0;
  double unit_price = 0;
  double total_price = 0;
  double unit_cost = 0;
  double total_cost = 0;
  double refund_amount = 0;
  int64_t refund_quantity = 0;
  bool is_partially_refunded = false;
  bool is_fully_refunded = false;
  std::optional<std::string> refund_reason;
  std::optional<util::Time> refunded_at;
  std::optional<util::Uuid> refunded_by;
  std::optional<nlohmann::json> modifiers;
  std::optional<std::string> notes;
  std::optional<nlohmann::json> metadata;
  std::string status;
  util::Time created_at{};
  util::Time updated_at{};
};

struct PaymentResponse {
  util::Uuid id;
  util::Uuid order_id;
  util::Uuid payment_method_id;
  double amount = 0;
  std::string status;
  std::optional<std::string> transaction_id;
  int64_t split_number = 0;
  int64_t split_total = 0;
  std::optional<std::string> split_description;
  double refund_amount = 0;
  std::optional<std::string> refund_reason;
  std::optional<util::Time> refunded_at;
  std::optional<util::Uuid> refunded_by;
  std::optional<nlohmann::json> metadata;
  util::Time created_at{};
  util::Time updated_at{};
  std::vector<PaymentOrderItemResponse> payment_order_items;
};

struct OrderResponse {
  util::Uuid id;
  util::Uuid organization_id;
  util::Uuid outlet_id;
  util::Uuid user_id;
  std::optional<util::Uuid> customer_id;
  std::string order_number;
  std::optional<std::string> table_number;
  std::string order_type;
  std::string status;
  double subtotal = 0;
  double tax_amount = 0;
  double discount_amount = 0;
  double total_amount = 0;
  double total_cost = 0;
  std::string payment_status;
  double refund_amount = 0;
  bool is_void = false;
  bool is_refund = false;
  std::optional<std::string> void_reason;
  std::optional<util::Time> voided_at;
  std::optional<util::Uuid> voided_by;
  std::optional<std::string> refund_reason;
  std::optional<util::Time> refunded_at;
  std::optional<util::Uuid> refunded_by;
  std::optional<std::string> notes;  // orders keep no notes: always empty
  std::optional<nlohmann::json> metadata;
  util::Time created_at{};
  util::Time updated_at{};
  std::vector<OrderItemResponse> order_items;
  std::vector<PaymentResponse> payments;
};

struct AddToOrderResponse {
  util::Uuid order_id;
  std::string order_number;
  std::vector<OrderItemResponse> added_items;
  OrderResponse updated_order;
};

struct ListOrdersResponse {
  std::vector<OrderResponse> orders;
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  int64_t total_pages = 0;
};

}  // namespace korvel::models
