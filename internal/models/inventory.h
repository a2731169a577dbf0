#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/contract/inventory.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::models {

// The create and update bodies reach the processor as they were bound: field-for-field copies
// would add nothing.
using CreateInventoryRequest = contract::CreateInventoryRequest;
using UpdateInventoryRequest = contract::UpdateInventoryRequest;

struct InventoryAdjustmentRequest {
  int64_t delta = 0;
  std::string reason;
};

// The stock-list conditions as the service hands them to the processor; the organization is
// the caller's.
struct InventoryListFilters {
  util::Uuid organization_id;
  std::optional<util::Uuid> outlet_id;
  std::optional<util::Uuid> product_id;
  std::optional<util::Uuid> category_id;
  bool low_stock = false;
  bool zero_stock = false;
  std::optional<std::string> search;
};

struct InventoryResponse {
  util::Uuid id;
  util::Uuid outlet_id;
  util::Uuid product_id;
  int64_t quantity = 0;
  int64_t reorder_level = 0;
  bool is_low_stock = false;
  util::Time updated_at{};
};

// One page of stock records and the count of all matching records.
struct InventoryListResult {
  std::vector<InventoryResponse> records;
  int64_t total = 0;
};

}  // namespace korvel::models
