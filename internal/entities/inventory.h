#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <pqxx/pqxx>
#include <string>

#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::entities {

struct Outlet;
struct Product;

// The stock of one product in one outlet. The table has no created_at.
struct Inventory {
  util::Uuid id;
  util::Uuid outlet_id;
  util::Uuid product_id;
  int64_t quantity = 0;
  int64_t reorder_level = 0;
  util::Time updated_at;

  // Relations, filled only when a read loads them.
  std::shared_ptr<entities::Outlet> Outlet;
  std::shared_ptr<entities::Product> Product;

  static constexpr const char* TableName() { return "inventory"; }

  // The columns in table order, for SELECT and RETURNING lists:
  //   id, outlet_id, product_id, quantity, reorder_level, updated_at
  static constexpr const char* kColumns =
      "id, outlet_id, product_id, quantity, reorder_level, updated_at";

  // Reads every column by name; fails when a column is missing or a JSON column cannot be
  // decoded.
  static Result<Inventory> FromRow(const pqxx::row& row);

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // updated_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: no column of this table has a non-zero literal default, so nothing changes;
  // booleans stay as held.
  void ApplyInsertDefaults();

  // Quantity at or below the reorder level (0 with a reorder level of 0 is low).
  bool IsLowStock() const;
  // Adds `delta` to the quantity; a negative result becomes 0.
  void UpdateQuantity(int64_t delta);
};

}  // namespace korvel::entities
