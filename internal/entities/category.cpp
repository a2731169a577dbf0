/*
 * Builds a category from a database row and readies a new one for its INSERT. PrepareForInsert
 * runs the creation hook first, then the default rule; both fill only what is still unset, so a
 * second run changes nothing.
 */
#include "internal/entities/category.h"

#include <exception>
#include <utility>

#include "internal/constants/enums.h"
#include "internal/db/postgres.h"

namespace korvel::entities {

Result<Category> Category::FromRow(const pqxx::row& row) {
  try {
    Category r;
    r.id = db::GetUuid(row["id"]);
    r.organization_id = db::GetUuid(row["organization_id"]);
    r.name = db::GetText(row["name"]);
    r.description = db::GetOptText(row["description"]);
    r.business_type = db::GetText(row["business_type"]);
    // Scan reports a bad document through its Result, so it needs its own check; a missing column
    // throws and ends in the catch below.
    auto metadata_column = Metadata::Scan(row["metadata"]);
    if (!metadata_column) return Fail(Wrap("column metadata", metadata_column.error()));
    r.metadata = std::move(*metadata_column);
    r.created_at = db::GetTime(row["created_at"]);
    r.updated_at = db::GetTime(row["updated_at"]);
    return r;
  } catch (const std::exception& e) {
    return Fail(std::string("failed to read a row of categories: ") + e.what());
  }
}

void Category::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  // One clock reading serves both stamps, so they are equal when neither was set.
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
}

void Category::ApplyInsertDefaults() {
  if (business_type.empty()) business_type = constants::kBusinessTypeRestaurant;
}

}  // namespace korvel::entities
