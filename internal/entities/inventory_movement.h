#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <tuple>

#include "internal/db/records.h"
#include "internal/entities/json_types.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::entities {

struct Order;
struct Organization;
struct Outlet;
struct Payment;
struct Product;
struct User;

// One row of the stock ledger. Rows are only inserted; the table has no updated_at.
struct InventoryMovement {
  util::Uuid id;
  util::Uuid organization_id;
  util::Uuid outlet_id;
  util::Uuid product_id;
  std::string movement_type;
  int64_t quantity = 0;
  int64_t previous_quantity = 0;
  int64_t new_quantity = 0;
  double unit_cost = 0;
  double total_cost = 0;
  std::optional<std::string> reference_type;
  std::optional<util::Uuid> reference_id;
  std::optional<util::Uuid> order_id;
  std::optional<util::Uuid> payment_id;
  util::Uuid user_id;
  std::optional<std::string> reason;
  std::optional<std::string> notes;
  Metadata metadata;
  util::Time created_at;
  // The change really made to the stock record (new minus previous stock): `quantity` less what
  // the floor at 0 held back. Not shown; empty on rows written before it was kept.
  std::optional<int64_t> applied_quantity;
  // Shown in replies only, never stored: set by mappers::MovementWithDescription.
  std::string description;

  // Relations, filled only when a read loads them.
  std::shared_ptr<entities::Organization> Organization;
  std::shared_ptr<entities::Outlet> Outlet;
  std::shared_ptr<entities::Product> Product;
  std::shared_ptr<entities::Order> Order;
  std::shared_ptr<entities::Payment> Payment;
  std::shared_ptr<entities::User> User;

  static constexpr const char* TableName() { return "inventory_movements"; }

  // The columns in table order, and the reply's keys (see internal/util/fields.h).
  static constexpr auto Fields() {
    using R = InventoryMovement;
    return std::tuple{
        fields::Both("id", &R::id),
        fields::Both("organization_id", &R::organization_id),
        fields::Both("outlet_id", &R::outlet_id),
        fields::Both("product_id", &R::product_id),
        fields::Both("movement_type", &R::movement_type),
        fields::Both("quantity", &R::quantity),
        fields::Both("previous_quantity", &R::previous_quantity),
        fields::Both("new_quantity", &R::new_quantity),
        fields::Both("unit_cost", &R::unit_cost),
        fields::Both("total_cost", &R::total_cost),
        fields::Both("reference_type", &R::reference_type),
        fields::Both("reference_id", &R::reference_id),
        fields::Both("order_id", &R::order_id),
        fields::Both("payment_id", &R::payment_id),
        fields::Both("user_id", &R::user_id),
        fields::Both("reason", &R::reason),
        fields::Both("notes", &R::notes),
        fields::Both("metadata", &R::metadata),
        fields::Both("created_at", &R::created_at),
        fields::Column("applied_quantity", &R::applied_quantity),
        fields::Key("description", &R::description),
    };
  }
  // The column list for SELECT and RETURNING lists.
  static const std::string kColumns;

  // Reads every column by name; fails when a column is missing or a value cannot be read.
  static Result<InventoryMovement> FromRow(const pqxx::row& row) {
    return db::ReadRow<InventoryMovement>(row);
  }

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: no column of this table has a non-zero literal default, so nothing changes;
  // booleans stay as held.
  void ApplyInsertDefaults();

  bool IsPositiveMovement() const;  // quantity above 0
  bool IsNegativeMovement() const;  // quantity below 0
  // The display text of the movement type; "Unknown" for a type outside the known set.
  std::string GetMovementDescription() const;
};

// The conditions of a ledger list, joined by AND; each narrows the list only when given.
// `search` matches the product name or the row's reason (ILIKE "%text%"); the dates bound the
// row's created_at on both sides inclusively.
struct InventoryMovementFilters {
  std::optional<util::Uuid> organization_id;
  std::optional<util::Uuid> outlet_id;
  std::optional<util::Uuid> product_id;
  std::optional<util::Uuid> order_id;
  std::optional<util::Uuid> payment_id;
  std::optional<util::Uuid> user_id;
  std::optional<std::string> movement_type;
  std::optional<std::string> reference_type;
  std::optional<std::string> search;
  std::optional<util::Time> date_from;
  std::optional<util::Time> date_to;
};

inline const std::string InventoryMovement::kColumns = db::ColumnList<InventoryMovement>();

}  // namespace korvel::entities
