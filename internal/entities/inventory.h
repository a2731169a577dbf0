#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <tuple>

#include "internal/db/records.h"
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
  // Shown in replies only, never stored: set by mappers::InventoryWithLowStockFlag.
  bool is_low_stock = false;

  // Relations, filled only when a read loads them.
  std::shared_ptr<entities::Outlet> Outlet;
  std::shared_ptr<entities::Product> Product;

  static constexpr const char* TableName() { return "inventory"; }

  // The columns in table order, and the reply's keys (see internal/util/fields.h).
  static constexpr auto Fields() {
    using R = Inventory;
    return std::tuple{
        fields::Both("id", &R::id),
        fields::Both("outlet_id", &R::outlet_id),
        fields::Both("product_id", &R::product_id),
        fields::Both("quantity", &R::quantity),
        fields::Both("reorder_level", &R::reorder_level),
        fields::Key("is_low_stock", &R::is_low_stock),
        fields::Both("updated_at", &R::updated_at),
    };
  }
  // The column list for SELECT and RETURNING lists.
  static const std::string kColumns;

  // Reads every column by name; fails when a column is missing or a value cannot be read.
  static Result<Inventory> FromRow(const pqxx::row& row) { return db::ReadRow<Inventory>(row); }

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

// The conditions of the stock list, joined by AND. Only records whose outlet belongs to
// `organization_id` are ever listed; the other fields narrow the list when given.
struct InventoryFilters {
  util::Uuid organization_id;
  std::optional<util::Uuid> outlet_id;
  std::optional<util::Uuid> product_id;
  std::optional<util::Uuid> category_id;  // the product's category
  bool low_stock = false;                 // quantity <= reorder_level
  bool zero_stock = false;                // quantity = 0
  std::optional<std::string> search;      // product name or SKU, ILIKE "%text%"
};

inline const std::string Inventory::kColumns = db::ColumnList<Inventory>();

}  // namespace korvel::entities
