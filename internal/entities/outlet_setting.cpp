#include "internal/entities/outlet_setting.h"

#include <exception>
#include <utility>

#include "internal/db/postgres.h"

namespace korvel::entities {

Result<OutletSetting> OutletSetting::FromRow(const pqxx::row& row) {
  try {
    OutletSetting r;
    r.id = db::GetUuid(row["id"]);
    r.outlet_id = db::GetUuid(row["outlet_id"]);
    r.key = db::GetText(row["key"]);
    r.value = db::GetOptText(row["value"]);
    r.created_at = db::GetTime(row["created_at"]);
    r.updated_at = db::GetTime(row["updated_at"]);
    return r;
  } catch (const std::exception& e) {
    return Fail(std::string("failed to read a row of outlet_settings: ") + e.what());
  }
}

void OutletSetting::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
}

void OutletSetting::ApplyInsertDefaults() {}

}  // namespace korvel::entities
