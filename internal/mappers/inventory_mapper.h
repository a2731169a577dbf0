#pragma once

#include <vector>

#include "internal/entities/inventory.h"
#include "internal/entities/inventory_movement.h"
#include "internal/models/inventory.h"
#include "internal/models/inventory_movement.h"

namespace korvel::mappers {

// A stock record as replied: its row with `is_low_stock` telling whether the quantity is at or
// below the reorder level.
models::InventoryResponse InventoryWithLowStockFlag(entities::Inventory record);
std::vector<models::InventoryResponse> InventoryWithLowStockFlag(
    std::vector<entities::Inventory> records);

// A ledger row as replied: its row with `description`, the display text of its movement type.
models::InventoryMovementResponse MovementWithDescription(entities::InventoryMovement movement);

}  // namespace korvel::mappers
