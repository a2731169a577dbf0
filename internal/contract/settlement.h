#pragma once

// Request records of settlement: payments and their refunds, voids and order refunds.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "internal/util/error.h"
#include "internal/util/fields.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// The part of a payment allotted to one order line.
struct CreatePaymentOrderItemRequest {
  util::Uuid order_item_id;
  double amount = 0;

  static constexpr auto Fields() {
    using R = CreatePaymentOrderItemRequest;
    return std::tuple{fields::Key("order_item_id", &R::order_item_id),
                      fields::Key("amount", &R::amount)};
  }
};

// Body of POST /payments.
struct CreatePaymentRequest {
  util::Uuid order_id;
  util::Uuid payment_method_id;
  double amount = 0;
  std::optional<std::string> transaction_id;
  std::optional<int64_t> split_number;
  std::optional<int64_t> split_total;
  std::optional<std::string> split_description;
  std::optional<std::vector<CreatePaymentOrderItemRequest>> payment_order_items;
  std::optional<nlohmann::json> metadata;

  static constexpr auto Fields() {
    using R = CreatePaymentRequest;
    return std::tuple{fields::Key("order_id", &R::order_id),
                      fields::Key("payment_method_id", &R::payment_method_id),
                      fields::Key("amount", &R::amount),
                      fields::Key("transaction_id", &R::transaction_id),
                      fields::Key("split_number", &R::split_number),
                      fields::Key("split_total", &R::split_total),
                      fields::Key("split_description", &R::split_description),
                      fields::Key("payment_order_items", &R::payment_order_items),
                      fields::Key("metadata", &R::metadata)};
  }
};

// Body of POST /payments/:id/refund.
struct RefundPaymentRequest {
  double refund_amount = 0;
  std::optional<std::string> reason;

  static constexpr auto Fields() {
    using R = RefundPaymentRequest;
    return std::tuple{fields::Key("refund_amount", &R::refund_amount),
                      fields::Key("reason", &R::reason)};
  }
};

struct VoidItemRequest {
  util::Uuid order_item_id;
  int64_t quantity = 0;

  static constexpr auto Fields() {
    using R = VoidItemRequest;
    return std::tuple{fields::Key("order_item_id", &R::order_item_id),
                      fields::Key("quantity", &R::quantity)};
  }
};

// Body of POST /orders/void: the whole order ("ALL") or some units of chosen lines ("ITEM").
struct VoidOrderRequest {
  util::Uuid order_id;
  std::string reason;
  std::string type;
  std::optional<std::vector<VoidItemRequest>> items;

  static constexpr auto Fields() {
    using R = VoidOrderRequest;
    return std::tuple{fields::Key("order_id", &R::order_id), fields::Key("reason", &R::reason),
                      fields::Key("type", &R::type), fields::Key("items", &R::items)};
  }
};

struct RefundOrderItemRequest {
  util::Uuid order_item_id;
  std::optional<int64_t> refund_quantity;  // 0 or absent: the units the line still has
  std::optional<double> refund_amount;     // absent: those units at the unit price
  std::optional<std::string> reason;

  static constexpr auto Fields() {
    using R = RefundOrderItemRequest;
    return std::tuple{fields::Key("order_item_id", &R::order_item_id),
                      fields::Key("refund_quantity", &R::refund_quantity),
                      fields::Key("refund_amount", &R::refund_amount),
                      fields::Key("reason", &R::reason)};
  }
};

// Body of POST /orders/:id/refund: by amount or by lines.
struct RefundOrderRequest {
  std::optional<std::string> reason;
  std::optional<double> refund_amount;
  std::optional<std::vector<RefundOrderItemRequest>> order_items;

  static constexpr auto Fields() {
    using R = RefundOrderRequest;
    return std::tuple{fields::Key("reason", &R::reason),
                      fields::Key("refund_amount", &R::refund_amount),
                      fields::Key("order_items", &R::order_items)};
  }
};

// Binders of the JSON bodies, from the field tables; the failure text is the binder's.
Result<CreatePaymentRequest> BindCreatePaymentRequest(const std::string& body);
Result<RefundPaymentRequest> BindRefundPaymentRequest(const std::string& body);
Result<VoidOrderRequest> BindVoidOrderRequest(const std::string& body);
Result<RefundOrderRequest> BindRefundOrderRequest(const std::string& body);

}  // namespace korvel::contract
