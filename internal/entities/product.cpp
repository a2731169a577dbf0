/*
 * Prepares a new product for insertion, filling only values that are still unset.
 */
#include "internal/entities/product.h"

#include "internal/constants/enums.h"

namespace korvel::entities {

void Product::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  // One clock reading serves both stamps, so a fresh product starts with them equal.
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
}

void Product::ApplyInsertDefaults() {
  if (business_type.empty()) business_type = constants::kBusinessTypeRestaurant;
  if (printer_type.empty()) printer_type = constants::kPrinterTypeKitchen;
}

}  // namespace korvel::entities
