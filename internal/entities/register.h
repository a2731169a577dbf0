#pragma once

#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <tuple>

#include "internal/db/records.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::entities {

// A till of an outlet. A register that has had sessions is never deleted, only deactivated, so
// that its sessions and Z reports keep naming it.
struct Register {
  util::Uuid id;
  util::Uuid organization_id;
  util::Uuid outlet_id;
  std::string name;
  bool is_active = false;
  util::Time created_at;
  util::Time updated_at;

  static constexpr const char* TableName() { return "registers"; }
  // The columns in table order (see internal/util/fields.h).
  static constexpr auto Fields() {
    return std::tuple{
        fields::Both("id", &Register::id),
        fields::Both("organization_id", &Register::organization_id),
        fields::Both("outlet_id", &Register::outlet_id),
        fields::Both("name", &Register::name),
        fields::Both("is_active", &Register::is_active),
        fields::Both("created_at", &Register::created_at),
        fields::Both("updated_at", &Register::updated_at),
    };
  }
  static const std::string kColumns;

  static Result<Register> FromRow(const pqxx::row& row);

  // Creation hook: a nil id gets a new version-4 UUID; unset times take the current time.
  void BeforeCreate();
  // No column has a literal default the record leaves to the database.
  void ApplyInsertDefaults() {}
};

// The conditions of the register list besides the caller's organization; each given one
// narrows it.
struct RegisterListFilter {
  util::Uuid organization_id;
  std::optional<util::Uuid> outlet_id;
  std::optional<bool> is_active;
};

inline const std::string Register::kColumns = db::ColumnList<Register>();

inline Result<Register> Register::FromRow(const pqxx::row& row) {
  return db::ReadRow<Register>(row);
}

}  // namespace korvel::entities
