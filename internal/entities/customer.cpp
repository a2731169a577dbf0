/*
 * Builds a customer from a result row, looking columns up by name so their order in the SELECT
 * does not matter, and fills in the id and times of a new one before its insert.
 */
#include "internal/entities/customer.h"

#include <exception>
#include <utility>

#include "internal/db/postgres.h"

namespace korvel::entities {

Result<Customer> Customer::FromRow(const pqxx::row& row) {
  try {
    Customer r;
    r.id = db::GetUuid(row["id"]);
    r.organization_id = db::GetUuid(row["organization_id"]);
    r.name = db::GetText(row["name"]);
    r.email = db::GetOptText(row["email"]);
    r.phone = db::GetOptText(row["phone"]);
    r.address = db::GetOptText(row["address"]);
    r.is_default = db::GetBool(row["is_default"]);
    r.is_active = db::GetBool(row["is_active"]);
    auto metadata_column = Metadata::Scan(row["metadata"]);
    // Scan reports a failure in its result, so it is checked before the value is moved out.
    if (!metadata_column) return Fail(Wrap("column metadata", metadata_column.error()));
    r.metadata = std::move(*metadata_column);
    r.created_at = db::GetTime(row["created_at"]);
    r.updated_at = db::GetTime(row["updated_at"]);
    return r;
  } catch (const std::exception& e) {
    return Fail(std::string("failed to read a row of customers: ") + e.what());
  }
}

void Customer::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  // Read once, so two unset times get the same value.
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
}

// Must exist even though empty: PrepareForInsert calls it on every record unconditionally.
void Customer::ApplyInsertDefaults() {}

}  // namespace korvel::entities
