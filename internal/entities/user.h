#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "internal/constants/role.h"
#include "internal/db/records.h"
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
  constants::Role role = constants::Role::kCashier;
  Permissions permissions;
  bool is_active = false;
  util::Time created_at;
  util::Time updated_at;
  // Not a column of the table: filled only by the token guard's read of the caller, true when
  // the organization's till_staff_roles setting lists the user's role.
  bool till_staff = false;

  // Relations, filled only when a read loads them.
  std::shared_ptr<entities::Organization> Organization;
  std::shared_ptr<entities::Outlet> Outlet;
  std::vector<entities::Order> Orders;

  static constexpr const char* TableName() { return "users"; }

  // The columns in table order (see internal/util/fields.h).
  static constexpr auto Fields() {
    using R = User;
    return std::tuple{
        fields::Both("id", &R::id),
        fields::Both("organization_id", &R::organization_id),
        fields::Both("outlet_id", &R::outlet_id),
        fields::Both("name", &R::name),
        fields::Both("email", &R::email),
        fields::Column("password_hash", &R::password_hash),
        fields::Both("role", &R::role),
        fields::Both("permissions", &R::permissions),
        fields::Both("is_active", &R::is_active),
        fields::Both("created_at", &R::created_at),
        fields::Both("updated_at", &R::updated_at),
    };
  }
  // The column list for SELECT and RETURNING lists.
  static const std::string kColumns;

  // Reads every column by name; fails when a column is missing or a value cannot be read.
  static Result<User> FromRow(const pqxx::row& row) { return db::ReadRow<User>(row); }

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: no column of this table has a non-zero literal default, so nothing changes;
  // booleans stay as held.
  void ApplyInsertDefaults();

  // True for the role admin; otherwise true only when `permissions` holds `name` with the
  // JSON value true (any other value counts as false).
  bool HasPermission(std::string_view name) const;
  // True for the role admin; otherwise true when the user has an outlet and it is `outlet`.
  bool CanAccessOutlet(const util::Uuid& outlet) const;
};

inline const std::string User::kColumns = db::ColumnList<User>();

}  // namespace korvel::entities
