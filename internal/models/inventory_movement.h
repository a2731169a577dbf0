#pragma once

#include <cstdint>
#include <vector>

#include "internal/contract/inventory_movement.h"

namespace korvel::models {

// The ledger reply row is a field-for-field copy of the API record.
using InventoryMovementResponse = contract::InventoryMovementResponse;

// The ledger-list conditions handed to the processor. `date_to` is the last instant included.
struct InventoryMovementListFilters {
  util::Uuid organization_id;
  std::optional<util::Uuid> outlet_id;
  std::optional<util::Uuid> product_id;
  std::optional<std::string> movement_type;
  std::optional<std::string> reference_type;
  std::optional<std::string> search;
  std::optional<util::Time> date_from;
  std::optional<util::Time> date_to;
};

struct InventoryMovementListResult {
  std::vector<InventoryMovementResponse> movements;
  int64_t total = 0;
};

}  // namespace korvel::models
