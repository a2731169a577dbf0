/*
 * Turns a database row into a monthly order counter and gives a new counter its id and times;
 * nothing here advances sequence_number.
 */
#include "internal/entities/order_sequence.h"

#include <exception>
#include <utility>

#include "internal/db/postgres.h"

namespace korvel::entities {

Result<OrderSequence> OrderSequence::FromRow(const pqxx::row& row) {
  // A throw from a column lookup or conversion becomes a failed Result, so the half-filled record
  // never reaches the caller.
  try {
    OrderSequence r;
    r.id = db::GetUuid(row["id"]);
    r.organization_id = db::GetUuid(row["organization_id"]);
    r.outlet_id = db::GetUuid(row["outlet_id"]);
    r.year = db::GetInt(row["year"]);
    r.month = db::GetInt(row["month"]);
    r.sequence_number = db::GetInt(row["sequence_number"]);
    r.created_at = db::GetTime(row["created_at"]);
    r.updated_at = db::GetTime(row["updated_at"]);
    return r;
  } catch (const std::exception& e) {
    return Fail(std::string("failed to read a row of order_sequences: ") + e.what());
  }
}

void OrderSequence::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  // Read once, so both times are equal when both were unset.
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
}

void OrderSequence::ApplyInsertDefaults() {}

}  // namespace korvel::entities
