#pragma once

#include <cstdint>
#include <vector>

#include "internal/contract/inventory.h"

namespace korvel::models {

// The bodies, the list conditions and the reply reach the processor as the API records: copies
// field for field would add nothing.
using CreateInventoryRequest = contract::CreateInventoryRequest;
using UpdateInventoryRequest = contract::UpdateInventoryRequest;
using AdjustInventoryRequest = contract::AdjustInventoryRequest;
using InventoryListFilters = entities::InventoryFilters;
using InventoryResponse = contract::InventoryResponse;

// One page of stock records and the count of all matching records.
struct InventoryListResult {
  std::vector<InventoryResponse> records;
  int64_t total = 0;
};

}  // namespace korvel::models
