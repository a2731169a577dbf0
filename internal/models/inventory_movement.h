#pragma once

#include <cstdint>
#include <vector>

#include "internal/contract/inventory_movement.h"

namespace korvel::models {

// The ledger conditions and the reply row are the API records.
using InventoryMovementListFilters = entities::InventoryMovementFilters;
using InventoryMovementResponse = contract::InventoryMovementResponse;

struct InventoryMovementListResult {
  std::vector<InventoryMovementResponse> movements;
  int64_t total = 0;
};

}  // namespace korvel::models
