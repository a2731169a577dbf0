#include "internal/entities/product.h"

#include <exception>
#include <utility>

#include "internal/constants/enums.h"
#include "internal/db/postgres.h"

namespace korvel::entities {

Result<Product> Product::FromRow(const pqxx::row& row) {
  try {
    Product r;
    r.id = db::GetUuid(row["id"]);
    r.organization_id = db::GetUuid(row["organization_id"]);
    r.category_id = db::GetUuid(row["category_id"]);
    r.sku = db::GetOptText(row["sku"]);
    r.name = db::GetText(row["name"]);
    r.description = db::GetOptText(row["description"]);
    r.price = db::GetDouble(row["price"]);
    r.cost = db::GetDouble(row["cost"]);
    r.business_type = db::GetText(row["business_type"]);
    r.image_url = db::GetOptText(row["image_url"]);
    r.printer_type = db::GetText(row["printer_type"]);
    auto metadata_column = Metadata::Scan(row["metadata"]);
    if (!metadata_column) return Fail(Wrap("column metadata", metadata_column.error()));
    r.metadata = std::move(*metadata_column);
    r.is_active = db::GetBool(row["is_active"]);
    r.created_at = db::GetTime(row["created_at"]);
    r.updated_at = db::GetTime(row["updated_at"]);
    return r;
  } catch (const std::exception& e) {
    return Fail(std::string("failed to read a row of products: ") + e.what());
  }
}

void Product::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
}

void Product::ApplyInsertDefaults() {
  if (business_type.empty()) business_type = constants::kBusinessTypeRestaurant;
  if (printer_type.empty()) printer_type = constants::kPrinterTypeKitchen;
}

}  // namespace korvel::entities
