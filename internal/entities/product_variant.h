#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <vector>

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

  // The columns in table order, for SELECT and RETURNING lists:
  //   id, product_id, name, price_modifier, cost, metadata, created_at, updated_at
  static constexpr const char* kColumns =
      "id, product_id, name, price_modifier, cost, metadata, created_at, updated_at";

  // Reads every column by name; fails when a column is missing or a JSON column cannot be
  // decoded.
  static Result<ProductVariant> FromRow(const pqxx::row& row);

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: no column of this table has a non-zero literal default, so nothing changes;
  // booleans stay as held.
  void ApplyInsertDefaults();
};

}  // namespace korvel::entities
