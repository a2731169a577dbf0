#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/models/inventory.h"
#include "internal/models/inventory_movement.h"
#include "internal/repository/inventory_movement_repository.h"
#include "internal/repository/inventory_repository.h"
#include "internal/repository/outlet_repository.h"
#include "internal/repository/product_repository.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::processor {

// Business rules of stock records and the ledger list. Every operation is confined to
// `organization_id`, the caller's organization: a product, outlet or stock record of another
// organization fails exactly like a missing one ("record not found").
class InventoryProcessor {
 public:
  virtual ~InventoryProcessor() = default;
  virtual Result<models::InventoryResponse> CreateInventory(
      const models::CreateInventoryRequest& req, const util::Uuid& organization_id) const = 0;
  virtual Result<models::InventoryResponse> UpdateInventory(
      const util::Uuid& id, const models::UpdateInventoryRequest& req,
      const util::Uuid& organization_id) const = 0;
  virtual Status DeleteInventory(const util::Uuid& id, const util::Uuid& organization_id) const = 0;
  virtual Result<models::InventoryResponse> GetInventoryByID(
      const util::Uuid& id, const util::Uuid& organization_id) const = 0;
  // Page `page` (from 1) of `limit` records and the total count.
  virtual Result<models::InventoryListResult> ListInventory(
      const models::InventoryListFilters& filters, int64_t page, int64_t limit) const = 0;
  // The stock-change rule for the product in the outlet of the request, in a transaction of its
  // own; the record is created when missing.
  virtual Result<models::InventoryResponse> AdjustInventory(
      const models::AdjustInventoryRequest& adjustment,
      const util::Uuid& organization_id) const = 0;
  virtual Result<std::vector<models::InventoryResponse>> GetLowStockItems(
      const util::Uuid& outlet_id, const util::Uuid& organization_id) const = 0;
  virtual Result<std::vector<models::InventoryResponse>> GetZeroStockItems(
      const util::Uuid& outlet_id, const util::Uuid& organization_id) const = 0;
  // The organization's ledger rows, newest first.
  virtual Result<models::InventoryMovementListResult> ListInventoryMovements(
      const models::InventoryMovementListFilters& filters, int64_t page, int64_t limit) const = 0;
};

std::unique_ptr<InventoryProcessor> NewInventoryProcessor(
    const repository::InventoryRepository& inventory, const repository::ProductRepository& products,
    const repository::OutletRepository& outlets,
    const repository::InventoryMovementRepository& movements, db::Database& database);

}  // namespace korvel::processor
