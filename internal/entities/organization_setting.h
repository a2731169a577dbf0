#pragma once

#include <pqxx/pqxx>
#include <string>
#include <tuple>

#include "internal/db/records.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::entities {

// The organization setting that names the roles allowed at the till besides admin and
// manager; its value is a JSON list of role texts.
inline constexpr const char* kSettingTillStaffRoles = "till_staff_roles";

// One setting of an organization: `value` is the JSON text of the setting (a jsonb column).
struct OrganizationSetting {
  util::Uuid id;
  util::Uuid organization_id;
  std::string key;
  std::string value;
  util::Time created_at;
  util::Time updated_at;

  static constexpr const char* TableName() { return "organization_settings"; }
  static constexpr auto Fields() {
    using R = OrganizationSetting;
    return std::tuple{
        fields::Both("id", &R::id),
        fields::Both("organization_id", &R::organization_id),
        fields::Both("key", &R::key),
        fields::Both("value", &R::value),
        fields::Both("created_at", &R::created_at),
        fields::Both("updated_at", &R::updated_at),
    };
  }
  static const std::string kColumns;

  static Result<OrganizationSetting> FromRow(const pqxx::row& row) {
    return db::ReadRow<OrganizationSetting>(row);
  }

  // Creation hook: a nil id gets a new version-4 UUID; unset times take the current time.
  void BeforeCreate();
  void ApplyInsertDefaults() {}
};

inline const std::string OrganizationSetting::kColumns = db::ColumnList<OrganizationSetting>();

}  // namespace korvel::entities
