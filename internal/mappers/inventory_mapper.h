#pragma once

#include <vector>

#include "internal/entities/inventory.h"
#include "internal/entities/inventory_movement.h"
#include "internal/models/inventory.h"
#include "internal/models/inventory_movement.h"

namespace korvel::mappers {

models::InventoryResponse InventoryEntityToResponse(const entities::Inventory& record);
std::vector<models::InventoryResponse> InventoryEntitiesToResponses(
    const std::vector<entities::Inventory>& records);

models::InventoryMovementResponse InventoryMovementEntityToResponse(
    const entities::InventoryMovement& movement);

}  // namespace korvel::mappers
