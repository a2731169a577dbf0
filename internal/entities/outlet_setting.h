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

  // The columns in table order (see internal/util/fields.h).
  static constexpr auto Fields() {
    using R = OutletSetting;
    return std::tuple{
        fields::Both("id", &R::id),
        fields::Both("outlet_id", &R::outlet_id),
        fields::Both("key", &R::key),
        fields::Both("value", &R::value),
        fields::Both("created_at", &R::created_at),
        fields::Both("updated_at", &R::updated_at),
    };
  }
  // The column list for SELECT and RETURNING lists.
  static const std::string kColumns;

  // Reads every column by name; fails when a column is missing or a value cannot be read.
  static Result<OutletSetting> FromRow(const pqxx::row& row) {
    return db::ReadRow<OutletSetting>(row);
  }

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: no column of this table has a non-zero literal default, so nothing changes;
  // booleans stay as held.
  void ApplyInsertDefaults();
};

inline const std::string OutletSetting::kColumns = db::ColumnList<OutletSetting>();

}  // namespace korvel::entities
