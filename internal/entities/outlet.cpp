#include "internal/entities/outlet.h"

#include <exception>
#include <utility>

#include "internal/constants/enums.h"
#include "internal/db/postgres.h"

namespace korvel::entities {

Result<Outlet> Outlet::FromRow(const pqxx::row& row) {
  try {
    Outlet r;
    r.id = db::GetUuid(row["id"]);
    r.organization_id = db::GetUuid(row["organization_id"]);
    r.name = db::GetText(row["name"]);
    r.address = db::GetOptText(row["address"]);
    r.timezone = db::GetOptText(row["timezone"]);
    r.currency = db::GetText(row["currency"]);
    r.tax_rate = db::GetDouble(row["tax_rate"]);
    r.is_active = db::GetBool(row["is_active"]);
    r.created_at = db::GetTime(row["created_at"]);
    r.updated_at = db::GetTime(row["updated_at"]);
    return r;
  } catch (const std::exception& e) {
    return Fail(std::string("failed to read a row of outlets: ") + e.what());
  }
}

void Outlet::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
}

void Outlet::ApplyInsertDefaults() {
  if (currency.empty()) currency = constants::kCurrencyUSD;
}

}  // namespace korvel::entities
