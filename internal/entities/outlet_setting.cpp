/*
 * Gives a new outlet setting its id and times before it is stored.
 */
#include "internal/entities/outlet_setting.h"

#include <utility>

#include "internal/db/postgres.h"

namespace korvel::entities {

void OutletSetting::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  // One clock reading serves both fields, so they match when both start unset.
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
}

void OutletSetting::ApplyInsertDefaults() {}

}  // namespace korvel::entities
