#pragma once

#include <cstdint>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <tuple>
#include <vector>

#include "internal/db/records.h"
#include "internal/entities/outlet.h"
#include "internal/entities/user.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::entities {

// A tenant: one business with its outlets, users, catalog and sales.
struct Organization {
  util::Uuid id;
  std::string name;
  std::optional<std::string> email;
  std::optional<std::string> phone_number;
  std::string plan_type;
  util::Time created_at;
  util::Time updated_at;

  // Relations, filled only when a read loads them.
  std::vector<entities::Outlet> Outlets;
  std::vector<entities::User> Users;

  static constexpr const char* TableName() { return "organizations"; }

  // The columns in table order (see internal/util/fields.h).
  static constexpr auto Fields() {
    using R = Organization;
    return std::tuple{
        fields::Both("id", &R::id),
        fields::Both("name", &R::name),
        fields::Both("email", &R::email),
        fields::Both("phone_number", &R::phone_number),
        fields::Both("plan_type", &R::plan_type),
        fields::Both("created_at", &R::created_at),
        fields::Both("updated_at", &R::updated_at),
    };
  }
  // The column list for SELECT and RETURNING lists.
  static const std::string kColumns;

  // Reads every column by name; fails when a column is missing or a value cannot be read.
  static Result<Organization> FromRow(const pqxx::row& row) {
    return db::ReadRow<Organization>(row);
  }

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: no column of this table has a non-zero literal default, so nothing changes;
  // booleans stay as held.
  void ApplyInsertDefaults();
};

inline const std::string Organization::kColumns = db::ColumnList<Organization>();

}  // namespace korvel::entities
