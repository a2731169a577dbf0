/*
 * Fills in whichever of the id and the two times a new setting still lacks, keeping values already
 * set.
 */
#include "internal/entities/organization_setting.h"

namespace korvel::entities {

void OrganizationSetting::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
}

}  // namespace korvel::entities
