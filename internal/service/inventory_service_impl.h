/*
 * Binds the inventory service interface to an inventory processor. Operations read their
 * arguments, call the processor and build a reply, and the object itself keeps nothing between
 * calls. It is final, so a different behavior calls for another implementation of the interface
 * rather than a subclass of this one.
 */
#pragma once

// Included by the composition root and by tests only.

#include "internal/processor/inventory_processor.h"
#include "internal/service/inventory_service.h"

namespace korvel::service {

class InventoryServiceImpl final : public InventoryService {
 public:
  // Keeps a reference to the argument, so the processor must be created before this service and
  // destroyed after it.
  explicit InventoryServiceImpl(const processor::InventoryProcessor& processor)
      : processor_(processor) {}

  contract::Response CreateInventory(const contract::CreateInventoryRequest& req,
                                     const util::Uuid& organization_id) const override;
  contract::Response ListInventory(const contract::ListInventoryRequest& req,
                                   const util::Uuid& organization_id) const override;
  contract::Response GetInventoryByID(const util::Uuid& id,
                                      const util::Uuid& organization_id) const override;
  contract::Response UpdateInventory(const util::Uuid& id,
                                     const contract::UpdateInventoryRequest& req,
                                     const util::Uuid& organization_id) const override;
  contract::Response DeleteInventory(const util::Uuid& id,
                                     const util::Uuid& organization_id) const override;
  contract::Response AdjustInventory(const contract::AdjustInventoryRequest& req,
                                     const util::Uuid& organization_id) const override;
  contract::Response GetLowStockItems(const util::Uuid& outlet_id,
                                      const util::Uuid& organization_id) const override;
  contract::Response GetZeroStockItems(const util::Uuid& outlet_id,
                                       const util::Uuid& organization_id) const override;
  contract::Response ListInventoryMovements(const contract::ListInventoryMovementsRequest& req,
                                            const util::Uuid& organization_id) const override;

 private:
  // Not owned. A reference member also rules out assigning one service object to another, so the
  // processor stays the same for the object's whole life.
  const processor::InventoryProcessor& processor_;
};

}  // namespace korvel::service
