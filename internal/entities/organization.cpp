/*
 * Gives a new organization its id and creation times, keeping values the caller has already set.
 */
#include "internal/entities/organization.h"

#include <utility>

#include "internal/db/postgres.h"

namespace korvel::entities {

void Organization::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  // An updated_at set beforehand survives, even if earlier than created_at.
  if (updated_at == util::Time{}) updated_at = now;
}

void Organization::ApplyInsertDefaults() {}

}  // namespace korvel::entities
