#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "internal/contract/response.h"
#include "internal/router/http.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// One line of a create or add-items body. The client's unit price is only checked, never used:
// prices always come from the catalog.
struct CreateOrderItemRequest {
  util::Uuid product_id;
  std::optional<util::Uuid> product_variant_id;
  int64_t quantity = 0;
  std::optional<double> unit_price;
  std::optional<nlohmann::json> modifiers;  // a list of objects, stored as given
  std::optional<std::string> notes;
  std::optional<nlohmann::json> metadata;
};

// Body of POST /orders. `user_id` is read but replaced by the signed-in user; `notes` is
// accepted and not stored.
struct CreateOrderRequest {
  util::Uuid outlet_id;
  util::Uuid user_id;
  std::optional<std::string> table_number;
  std::string order_type;
  std::optional<std::string> notes;
  std::vector<CreateOrderItemRequest> order_items;
  std::optional<std::string> customer_name;
};

// Body of POST /orders/:id/add-items.
struct AddToOrderRequest {
  std::vector<CreateOrderItemRequest> order_items;
  std::optional<std::string> notes;
  std::optional<nlohmann::json> metadata;
};

// Body of PUT /orders/:id; absent keys leave the order as it is.
struct UpdateOrderRequest {
  std::optional<std::string> table_number;
  std::optional<std::string> status;
  std::optional<double> discount_amount;
  std::optional<std::string> notes;
  std::optional<nlohmann::json> metadata;
};

// Query of GET /orders, as sent; ListOrdersQueryToModel drops what does not parse.
struct ListOrdersQuery {
  std::optional<std::string> organization_id;
  std::optional<std::string> outlet_id;
  std::optional<std::string> user_id;
  std::optional<std::string> customer_id;
  std::optional<std::string> order_type;
  std::optional<std::string> status;
  std::optional<std::string> payment_status;
  std::optional<std::string> is_void;
  std::optional<std::string> is_refund;
  std::optional<std::string> date_from;
  std::optional<std::string> date_to;
  std::string search;
  int64_t page = 1;
  int64_t limit = 10;
};

// Body of PUT /orders/:id/customer.
struct SetOrderCustomerRequest {
  util::Uuid customer_id;
};

struct OrderItemResponse {
  util::Uuid id;
  util::Uuid order_id;
  util::Uuid product_id;
  std::string product_name;
  std::optional<util::Uuid> product_variant_id;
  std::optional<std::string> product_variant_name;
  int64_t quantity = 0;
  double unit_price = 0;
  double total_price = 0;
  std::optional<nlohmann::json> modifiers;
  std::optional<std::string> notes;
  std::optional<nlohmann::json> metadata;
  std::string status;
  util::Time created_at{};
  util::Time updated_at{};

  Json ToJson() const;
};

struct OrderResponse {
  util::Uuid id;
  std::string order_number;
  util::Uuid outlet_id;
  util::Uuid user_id;
  std::optional<std::string> table_number;
  std::string order_type;
  std::string status;
  double subtotal = 0;
  double tax_amount = 0;
  double discount_amount = 0;
  double total_amount = 0;
  std::optional<std::string> notes;  // never filled: orders keep no notes
  std::optional<nlohmann::json> metadata;
  util::Time created_at{};
  util::Time updated_at{};
  std::vector<OrderItemResponse> order_items;

  Json ToJson() const;
};

struct PaymentOrderItemResponse {
  util::Uuid id;
  util::Uuid payment_id;
  util::Uuid order_item_id;
  double amount = 0;
  util::Time created_at{};
  util::Time updated_at{};

  Json ToJson() const;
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

  Json ToJson() const;
};

struct AddToOrderResponse {
  util::Uuid order_id;
  std::string order_number;
  std::vector<OrderItemResponse> added_items;
  OrderResponse updated_order;

  Json ToJson() const;
};

struct ListOrdersResponse {
  std::vector<OrderResponse> orders;
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  int64_t total_pages = 0;

  Json ToJson() const;
};

struct SetOrderCustomerResponse {
  util::Uuid order_id;
  util::Uuid customer_id;
  std::string message;

  Json ToJson() const;
};

// Binders of the JSON bodies; failures carry the JSON reader's text.
Result<CreateOrderRequest> BindCreateOrderRequest(const std::string& body);
Result<AddToOrderRequest> BindAddToOrderRequest(const std::string& body);
Result<UpdateOrderRequest> BindUpdateOrderRequest(const std::string& body);
Result<SetOrderCustomerRequest> BindSetOrderCustomerRequest(const std::string& body);
// "page" and "limit" must be integers when given; every other key is taken as text.
Result<ListOrdersQuery> BindListOrdersQuery(const http::Request& req);

}  // namespace korvel::contract
