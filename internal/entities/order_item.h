#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <tuple>

#include "internal/db/records.h"
#include "internal/entities/json_types.h"
#include "internal/entities/sales_status.h"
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
  OrderItemStatus status = OrderItemStatus::kPending;
  util::Time created_at;
  util::Time updated_at;
  // Marks of a line a till sold offline: the catalog's unit price (price + variant modifier)
  // when the till charged another, and the units the outlet's stock did not hold when the sale
  // took them out. None on other lines.
  std::optional<double> catalog_unit_price;
  std::optional<int64_t> stock_shortfall;

  // Relations, filled only when a read loads them.
  std::shared_ptr<entities::Order> Order;
  std::shared_ptr<entities::Product> Product;
  std::shared_ptr<entities::ProductVariant> ProductVariant;

  static constexpr const char* TableName() { return "order_items"; }

  // The columns in table order (see internal/util/fields.h).
  static constexpr auto Fields() {
    return std::tuple{
        fields::Both("id", &OrderItem::id),
        fields::Both("order_id", &OrderItem::order_id),
        fields::Both("product_id", &OrderItem::product_id),
        fields::Both("product_variant_id", &OrderItem::product_variant_id),
        fields::Both("quantity", &OrderItem::quantity),
        fields::Both("unit_price", &OrderItem::unit_price),
        fields::Both("total_price", &OrderItem::total_price),
        fields::Both("unit_cost", &OrderItem::unit_cost),
        fields::Both("total_cost", &OrderItem::total_cost),
        fields::Both("refund_amount", &OrderItem::refund_amount),
        fields::Both("refund_quantity", &OrderItem::refund_quantity),
        fields::Both("is_partially_refunded", &OrderItem::is_partially_refunded),
        fields::Both("is_fully_refunded", &OrderItem::is_fully_refunded),
        fields::Both("refund_reason", &OrderItem::refund_reason),
        fields::Both("refunded_at", &OrderItem::refunded_at),
        fields::Both("refunded_by", &OrderItem::refunded_by),
        fields::Both("modifiers", &OrderItem::modifiers),
        fields::Both("notes", &OrderItem::notes),
        fields::Both("metadata", &OrderItem::metadata),
        fields::Both("status", &OrderItem::status),
        fields::Both("created_at", &OrderItem::created_at),
        fields::Both("updated_at", &OrderItem::updated_at),
        fields::Both("catalog_unit_price", &OrderItem::catalog_unit_price),
        fields::Both("stock_shortfall", &OrderItem::stock_shortfall),
    };
  }
  // The column list for SELECT and RETURNING lists.
  static const std::string kColumns;

  // Reads every column by name; fails when a column is missing or a value cannot be read.
  static Result<OrderItem> FromRow(const pqxx::row& row);

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: no column of this table has a non-zero literal default besides status, which
  // starts "pending"; booleans stay as held.
  void ApplyInsertDefaults();

  // Sets total_price to quantity times unit_price.
  void CalculateTotalPrice();
  bool CanBeModified() const;  // status "pending"
};

inline const std::string OrderItem::kColumns = db::ColumnList<OrderItem>();

inline Result<OrderItem> OrderItem::FromRow(const pqxx::row& row) {
  return db::ReadRow<OrderItem>(row);
}

}  // namespace korvel::entities
