/*
 * Fills in reply fields that are computed from the row itself. Parameters are taken by value, so
 * the functions write to their own objects.
 */
#include "internal/mappers/inventory_mapper.h"

#include <utility>

namespace korvel::mappers {

models::InventoryResponse InventoryWithLowStockFlag(entities::Inventory record) {
  record.is_low_stock = record.IsLowStock();
  return record;
}

std::vector<models::InventoryResponse> InventoryWithLowStockFlag(
    std::vector<entities::Inventory> records) {
  // Iterates by reference: the flag must land in the vector that is returned.
  for (auto& record : records) record.is_low_stock = record.IsLowStock();
  return records;
}

models::InventoryMovementResponse MovementWithDescription(entities::InventoryMovement movement) {
  movement.description = movement.GetMovementDescription();
  return movement;
}

}  // namespace korvel::mappers
