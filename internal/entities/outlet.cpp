/*
 * Prepares a new outlet for insertion: identity and times first, and separately a fallback
 * currency.
 */
#include "internal/entities/outlet.h"

#include <utility>

#include "internal/constants/enums.h"
#include "internal/db/postgres.h"

namespace korvel::entities {

void Outlet::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
}

void Outlet::ApplyInsertDefaults() {
  // Only an empty currency is replaced; a tax_rate of 0 stays 0.
  if (currency.empty()) currency = constants::kCurrencyUSD;
}

}  // namespace korvel::entities
