#pragma once

#include <cstdint>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <vector>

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

  // The columns in table order, for SELECT and RETURNING lists:
  //   id, name, email, phone_number, plan_type, created_at, updated_at
  static constexpr const char* kColumns =
      "id, name, email, phone_number, plan_type, created_at, updated_at";

  // Reads every column by name; fails when a column is missing or a JSON column cannot be
  // decoded.
  static Result<Organization> FromRow(const pqxx::row& row);

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: no column of this table has a non-zero literal default, so nothing changes;
  // booleans stay as held.
  void ApplyInsertDefaults();
};

}  // namespace korvel::entities
