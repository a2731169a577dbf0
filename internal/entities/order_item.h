#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <pqxx/pqxx>
#include <string>

#include "internal/entities/json_types.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::entities {

struct Order;
struct Product;
struct ProductVariant;

// One line of an order.
struct OrderItem {
  util::Uuid id;
  util::Uuid order_id;
  util::Uuid product_id;
  std::optional<util::Uuid> product_variant_id;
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
  Modifiers modifiers;
  std::optional<std::string> notes;
  Metadata metadata;
  std::string status;
  util::Time created_at;
  util::Time updated_at;

  // Relations, filled only when a read loads them.
  std::shared_ptr<entities::Order> Order;
  std::shared_ptr<entities::Product> Product;
  std::shared_ptr<entities::ProductVariant> ProductVariant;

  static constexpr const char* TableName() { return "order_items"; }

  // The columns in table order, for SELECT and RETURNING lists:
  //   id, order_id, product_id, product_variant_id, quantity, unit_price, total_price,
  //   unit_cost, total_cost, refund_amount, refund_quantity, is_partially_refunded,
  //   is_fully_refunded, refund_reason, refunded_at, refunded_by, modifiers, notes, metadata,
  //   status, created_at, updated_at
  static constexpr const char* kColumns =
      "id, order_id, product_id, product_variant_id, quantity, unit_price, total_price, "
      "unit_cost, total_cost, refund_amount, refund_quantity, is_partially_refunded, "
      "is_fully_refunded, refund_reason, refunded_at, refunded_by, modifiers, notes, metadata, "
      "status, created_at, updated_at";

  // Reads every column by name; fails when a column is missing or a JSON column cannot be
  // decoded.
  static Result<OrderItem> FromRow(const pqxx::row& row);

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: a zero-valued column with a non-zero literal default takes that default
  // (status); booleans stay as held.
  void ApplyInsertDefaults();

  // Sets total_price to quantity times unit_price.
  void CalculateTotalPrice();
  bool CanBeModified() const;  // status "pending"
};

}  // namespace korvel::entities
