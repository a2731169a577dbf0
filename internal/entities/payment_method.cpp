/*
 * Builds a payment method from a database row, reporting bad data as a failed Result, and fills in
 * the id and times of a new one.
 */
#include "internal/entities/payment_method.h"

#include <exception>
#include <utility>

#include "internal/db/postgres.h"

namespace korvel::entities {

Result<PaymentMethod> PaymentMethod::FromRow(const pqxx::row& row) {
  try {
    PaymentMethod r;
    r.id = db::GetUuid(row["id"]);
    r.organization_id = db::GetUuid(row["organization_id"]);
    r.name = db::GetText(row["name"]);
    r.type = db::GetText(row["type"]);
    r.processor = db::GetOptText(row["processor"]);
    // Scan reports failure through its return value, not only by throwing, so the catch below
    // would miss it; the check must come before the dereference, and the wrap names the column.
    auto configuration_column = Metadata::Scan(row["configuration"]);
    if (!configuration_column)
      return Fail(Wrap("column configuration", configuration_column.error()));
    r.configuration = std::move(*configuration_column);
    r.is_active = db::GetBool(row["is_active"]);
    r.created_at = db::GetTime(row["created_at"]);
    r.updated_at = db::GetTime(row["updated_at"]);
    return r;
  } catch (const std::exception& e) {
    // Missing columns and unreadable values that throw end up here, with the table name put before
    // the cause.
    return Fail(std::string("failed to read a row of payment_methods: ") + e.what());
  }
}

void PaymentMethod::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
}

void PaymentMethod::ApplyInsertDefaults() {}

}  // namespace korvel::entities
