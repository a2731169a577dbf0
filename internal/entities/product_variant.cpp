/*
 * Builds a variant from a product_variants row and readies a new one for its insert; a standard
 * exception thrown while reading becomes a failed Result.
 */
#include "internal/entities/product_variant.h"

#include <exception>
#include <utility>

#include "internal/db/postgres.h"

namespace korvel::entities {

Result<ProductVariant> ProductVariant::FromRow(const pqxx::row& row) {
  try {
    ProductVariant r;
    r.id = db::GetUuid(row["id"]);
    r.product_id = db::GetUuid(row["product_id"]);
    r.name = db::GetText(row["name"]);
    r.price_modifier = db::GetDouble(row["price_modifier"]);
    r.cost = db::GetDouble(row["cost"]);
    // Scan hands back its error as a result, which the catch below would not see, so it is checked
    // here and prefixed with the column.
    auto metadata_column = Metadata::Scan(row["metadata"]);
    if (!metadata_column) return Fail(Wrap("column metadata", metadata_column.error()));
    r.metadata = std::move(*metadata_column);
    r.created_at = db::GetTime(row["created_at"]);
    r.updated_at = db::GetTime(row["updated_at"]);
    return r;
  } catch (const std::exception& e) {
    return Fail(std::string("failed to read a row of product_variants: ") + e.what());
  }
}

void ProductVariant::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  // One clock reading serves both fields, so they are equal when both start unset.
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
}

void ProductVariant::ApplyInsertDefaults() {}

}  // namespace korvel::entities
