/*
 * Gives new sessions and cash movements their missing ids and times, keeping preset ones.
 */
#include "internal/entities/register_session.h"

namespace korvel::entities {

void RegisterSession::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  // Read once, so whichever of the three times are defaulted match exactly.
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
  if (opened_at == util::Time{}) opened_at = now;
}

void CashMovement::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  if (created_at == util::Time{}) created_at = util::Now();
}

}  // namespace korvel::entities
