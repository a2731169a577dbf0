#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <string_view>
#include <vector>

#include "internal/entities/json_types.h"
#include "internal/entities/order.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::entities {

struct Organization;
struct Outlet;

// A member of staff. `password_hash` holds a bcrypt hash and never leaves the service.
struct User {
  util::Uuid id;
  util::Uuid organization_id;
  std::optional<util::Uuid> outlet_id;
  std::string name;
  std::string email;
  std::string password_hash;
  std::string role;
  Permissions permissions;
  bool is_active = false;
  util::Time created_at;
  util::Time updated_at;

  // Relations, filled only when a read loads them.
  std::shared_ptr<entities::Organization> Organization;
  std::shared_ptr<entities::Outlet> Outlet;
  std::vector<entities::Order> Orders;

  static constexpr const char* TableName() { return "users"; }

  // The columns in table order, for SELECT and RETURNING lists:
  //   id, organization_id, outlet_id, name, email, password_hash, role, permissions, is_active,
  //   created_at, updated_at
  static constexpr const char* kColumns =
      "id, organization_id, outlet_id, name, email, password_hash, role, permissions, is_active, "
      "created_at, updated_at";

  // Reads every column by name; fails when a column is missing or a JSON column cannot be
  // decoded.
  static Result<User> FromRow(const pqxx::row& row);

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: no column of this table has a non-zero literal default, so nothing changes;
  // booleans stay as held.
  void ApplyInsertDefaults();

  // True for the role "admin"; otherwise true only when `permissions` holds `name` with the
  // JSON value true (any other value counts as false).
  bool HasPermission(std::string_view name) const;
  // True for the role "admin"; otherwise true when the user has an outlet and it is `outlet`.
  bool CanAccessOutlet(const util::Uuid& outlet) const;
};

}  // namespace korvel::entities
