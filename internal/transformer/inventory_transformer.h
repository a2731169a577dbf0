#pragma once

#include <vector>

#include "internal/contract/inventory.h"
#include "internal/contract/inventory_movement.h"
#include "internal/models/inventory.h"
#include "internal/models/inventory_movement.h"

namespace korvel::transformer {

models::InventoryAdjustmentRequest AdjustInventoryRequestToModel(
    const contract::AdjustInventoryRequest& r);
// The list filters of the query within the caller's organization; the flags count only when
// true and the search only when not empty.
models::InventoryListFilters ListInventoryRequestToFilters(const contract::ListInventoryRequest& r,
                                                           const util::Uuid& organization_id);
contract::InventoryResponse InventoryResponseToContract(const models::InventoryResponse& r);
std::vector<contract::InventoryResponse> InventoryResponsesToContract(
    const std::vector<models::InventoryResponse>& records);

// The ledger filters of the query within the caller's organization; `date_to` becomes the last
// microsecond of its day.
models::InventoryMovementListFilters ListInventoryMovementsRequestToFilters(
    const contract::ListInventoryMovementsRequest& r, const util::Uuid& organization_id);

}  // namespace korvel::transformer
