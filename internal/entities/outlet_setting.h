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

// One key/value pair of an outlet.
struct OutletSetting {
  util::Uuid id;
  util::Uuid outlet_id;
  std::string key;
  std::optional<std::string> value;
  util::Time created_at;
  util::Time updated_at;

  // Relations, filled only when a read loads them.
  std::shared_ptr<entities::Outlet> Outlet;

  static constexpr const char* TableName() { return "outlet_settings"; }

  // The columns in table order, for SELECT and RETURNING lists:
  //   id, outlet_id, key, value, created_at, updated_at
  static constexpr const char* kColumns = "id, outlet_id, key, value, created_at, updated_at";

  // Reads every column by name; fails when a column is missing or a JSON column cannot be
  // decoded.
  static Result<OutletSetting> FromRow(const pqxx::row& row);

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: no column of this table has a non-zero literal default, so nothing changes;
  // booleans stay as held.
  void ApplyInsertDefaults();
};

}  // namespace korvel::entities
