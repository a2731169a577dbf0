#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <tuple>
#include <vector>

#include "internal/db/records.h"
#include "internal/entities/inventory.h"
#include "internal/entities/order.h"
#include "internal/entities/outlet_setting.h"
#include "internal/entities/user.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::entities {

struct Organization;

// A place of business of an organization.
struct Outlet {
  util::Uuid id;
  util::Uuid organization_id;
  std::string name;
  std::optional<std::string> address;
  std::optional<std::string> timezone;
  std::string currency;
  double tax_rate = 0;
  bool is_active = false;
  util::Time created_at;
  util::Time updated_at;

  // Relations, filled only when a read loads them.
  std::shared_ptr<entities::Organization> Organization;
  std::vector<entities::User> Users;
  std::vector<entities::Order> Orders;
  std::vector<entities::Inventory> Inventory;
  std::vector<entities::OutletSetting> Settings;

  static constexpr const char* TableName() { return "outlets"; }

  // The columns in table order (see internal/util/fields.h).
  static constexpr auto Fields() {
    using R = Outlet;
    return std::tuple{
        fields::Both("id", &R::id),
        fields::Both("organization_id", &R::organization_id),
        fields::Both("name", &R::name),
        fields::Both("address", &R::address),
        fields::Both("timezone", &R::timezone),
        fields::Both("currency", &R::currency),
        fields::Both("tax_rate", &R::tax_rate),
        fields::Both("is_active", &R::is_active),
        fields::Both("created_at", &R::created_at),
        fields::Both("updated_at", &R::updated_at),
    };
  }
  // The column list for SELECT and RETURNING lists.
  static const std::string kColumns;

  // Reads every column by name; fails when a column is missing or a value cannot be read.
  static Result<Outlet> FromRow(const pqxx::row& row) { return db::ReadRow<Outlet>(row); }

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: a zero-valued column with a non-zero literal default takes that default
  // (currency); booleans stay as held.
  void ApplyInsertDefaults();
};

inline const std::string Outlet::kColumns = db::ColumnList<Outlet>();

}  // namespace korvel::entities
