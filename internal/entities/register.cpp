/*
 * Completes a register before insertion, keeping values already set.
 */
#include "internal/entities/register.h"

namespace korvel::entities {

void Register::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  // One clock reading makes both defaulted times equal.
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
}

}  // namespace korvel::entities
