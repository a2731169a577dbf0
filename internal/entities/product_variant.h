#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <tuple>
#include <vector>

#include "internal/db/records.h"
#include "internal/entities/json_types.h"
#include "internal/entities/order_item.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::entities {

struct Product;

// A variant of a product (size, flavour) with its price modifier and cost.
struct ProductVariant {
  util::Uuid id;
  util::Uuid product_id;
  std::string name;
  double price_modifier = 0;
  double cost = 0;
  Metadata metadata;
  util::Time created_at;
  util::Time updated_at;

  // Relations, filled only when a read loads them.
  std::shared_ptr<entities::Product> Product;
  std::vector<entities::OrderItem> OrderItems;

  static constexpr const char* TableName() { return "product_variants"; }

  // The columns in table order, also the keys of its reply (see internal/util/fields.h).
  static constexpr auto Fields() {
    using R = ProductVariant;
    return std::tuple{
        fields::Both("id", &R::id),
        fields::Both("product_id", &R::product_id),
        fields::Both("name", &R::name),
        fields::Both("price_modifier", &R::price_modifier),
        fields::Both("cost", &R::cost),
        fields::Both("metadata", &R::metadata),
        fields::Both("created_at", &R::created_at),
        fields::Both("updated_at", &R::updated_at),
    };
  }
  // The column list for SELECT and RETURNING lists.
  static const std::string kColumns;
  nlohmann::ordered_json ToJson() const { return fields::ToJson(*this); }

  // Reads every column by name; fails when a column is missing or a value cannot be read.
  static Result<ProductVariant> FromRow(const pqxx::row& row) {
    return db::ReadRow<ProductVariant>(row);
  }

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: no column of this table has a non-zero literal default, so nothing changes;
  // booleans stay as held.
  void ApplyInsertDefaults();
};

inline const std::string ProductVariant::kColumns = db::ColumnList<ProductVariant>();

}  // namespace korvel::entities
