/*
 * Declares the concrete inventory processor over four repositories and a database handle. The
 * public operations share three private checks, which turn an id and an organization id into
 * either a go-ahead or a not-found failure before a repository acts on the id. It holds references
 * alone and keeps no state between calls.
 */
#pragma once

// Included by the composition root and by tests only.

#include "internal/db/postgres.h"
#include "internal/processor/inventory_processor.h"
#include "internal/repository/inventory_movement_repository.h"
#include "internal/repository/inventory_repository.h"
#include "internal/repository/outlet_repository.h"
#include "internal/repository/product_repository.h"

namespace korvel::processor {

class InventoryProcessorImpl final : public InventoryProcessor {
 public:
  // Nothing is copied or owned: the repositories and the database must outlive the processor.
  InventoryProcessorImpl(const repository::InventoryRepository& inventory,
                         const repository::ProductRepository& products,
                         const repository::OutletRepository& outlets,
                         const repository::InventoryMovementRepository& movements,
                         db::Database& database)
      : inventory_(inventory),
        products_(products),
        outlets_(outlets),
        movements_(movements),
        db_(database) {}

  Result<models::InventoryResponse> CreateInventory(
      const models::CreateInventoryRequest& req, const util::Uuid& organization_id) const override;
  Result<models::InventoryResponse> UpdateInventory(
      const util::Uuid& id, const models::UpdateInventoryRequest& req,
      const util::Uuid& organization_id) const override;
  Status DeleteInventory(const util::Uuid& id, const util::Uuid& organization_id) const override;
  Result<models::InventoryResponse> GetInventoryByID(
      const util::Uuid& id, const util::Uuid& organization_id) const override;
  // The organization travels inside `filters`, unlike in the calls that take it as an argument.
  Result<models::InventoryListResult> ListInventory(const models::InventoryListFilters& filters,
                                                    int64_t page, int64_t limit) const override;
  // Product, outlet and delta arrive together in the request; the stock record's own id is not
  // needed.
  Result<models::InventoryResponse> AdjustInventory(
      const models::AdjustInventoryRequest& adjustment,
      const util::Uuid& organization_id) const override;
  // The outlet comes first and the organization second; both have the same type, so a swap
  // compiles and then fails the outlet check.
  Result<std::vector<models::InventoryResponse>> GetLowStockItems(
      const util::Uuid& outlet_id, const util::Uuid& organization_id) const override;
  Result<std::vector<models::InventoryResponse>> GetZeroStockItems(
      const util::Uuid& outlet_id, const util::Uuid& organization_id) const override;
  Result<models::InventoryMovementListResult> ListInventoryMovements(
      const models::InventoryMovementListFilters& filters, int64_t page,
      int64_t limit) const override;

 private:
  // The product / outlet when it belongs to the organization, else "record not found".
  Status CheckProduct(const util::Uuid& product_id, const util::Uuid& organization_id) const;
  // Reports a Status only, so a caller that needs the outlet's data has to load it itself.
  Status CheckOutlet(const util::Uuid& outlet_id, const util::Uuid& organization_id) const;
  // The stock record when its outlet belongs to the organization, else "record not found".
  Result<entities::Inventory> FindOwned(const util::Uuid& id,
                                        const util::Uuid& organization_id) const;

  // Gives access to the stock records, both for the ownership lookup and for the changes.
  const repository::InventoryRepository& inventory_;
  const repository::ProductRepository& products_;
  const repository::OutletRepository& outlets_;
  // Used by ListInventoryMovements alone; this class writes no ledger rows through it.
  const repository::InventoryMovementRepository& movements_;
  // Passed directly to single repository calls, while AdjustInventory opens a transaction on it.
  // The reference is non-const so that const methods can do both.
  db::Database& db_;
};

}  // namespace korvel::processor
