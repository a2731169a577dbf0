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

struct Organization;
struct Outlet;

// The running order number of one outlet in one month.
struct OrderSequence {
  util::Uuid id;
  util::Uuid organization_id;
  util::Uuid outlet_id;
  int64_t year = 0;
  int64_t month = 0;
  int64_t sequence_number = 0;
  util::Time created_at;
  util::Time updated_at;

  // Relations, filled only when a read loads them.
  std::shared_ptr<entities::Organization> Organization;
  std::shared_ptr<entities::Outlet> Outlet;

  static constexpr const char* TableName() { return "order_sequences"; }

  // The columns in table order (see internal/util/fields.h).
  static constexpr auto Fields() {
    return std::tuple{
        fields::Both("id", &OrderSequence::id),
        fields::Both("organization_id", &OrderSequence::organization_id),
        fields::Both("outlet_id", &OrderSequence::outlet_id),
        fields::Both("year", &OrderSequence::year),
        fields::Both("month", &OrderSequence::month),
        fields::Both("sequence_number", &OrderSequence::sequence_number),
        fields::Both("created_at", &OrderSequence::created_at),
        fields::Both("updated_at", &OrderSequence::updated_at),
    };
  }
  // The column list for SELECT and RETURNING lists.
  static const std::string kColumns;

  // Reads every column by name; fails when a column is missing or a value cannot be read.
  static Result<OrderSequence> FromRow(const pqxx::row& row);

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: no column of this table has a non-zero literal default, so nothing changes;
  // booleans stay as held.
  void ApplyInsertDefaults();
};

inline const std::string OrderSequence::kColumns = db::ColumnList<OrderSequence>();

inline Result<OrderSequence> OrderSequence::FromRow(const pqxx::row& row) {
  return db::ReadRow<OrderSequence>(row);
}

}  // namespace korvel::entities
