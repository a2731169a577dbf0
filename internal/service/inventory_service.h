/*
 * Interface for keeping stock records, adjusting them and reading their movements. Callers get a
 * complete envelope from each operation, for failures as well, so there is no separate error to
 * test. The factory ties an implementation to one processor, and all operations are const.
 */
#pragma once

#include <memory>

#include "internal/contract/inventory.h"
#include "internal/contract/inventory_movement.h"
#include "internal/http/envelope.h"
#include "internal/processor/inventory_processor.h"
#include "internal/util/uuid.h"

namespace korvel::service {

// Stock operations answering finished envelopes; failures carry code "900", entity
// "inventory_service" and the processor's message unchanged. Each acts within
// `organization_id`, the caller's organization.
class InventoryService {
 public:
  // Lets a unique_ptr to this base destroy the concrete service correctly.
  virtual ~InventoryService() = default;
  virtual contract::Response CreateInventory(const contract::CreateInventoryRequest& req,
                                             const util::Uuid& organization_id) const = 0;
  // `organization_id` overrides the organization inside the request's filters; the other filters,
  // the page and the limit are passed on as given.
  virtual contract::Response ListInventory(const contract::ListInventoryRequest& req,
                                           const util::Uuid& organization_id) const = 0;
  virtual contract::Response GetInventoryByID(const util::Uuid& id,
                                              const util::Uuid& organization_id) const = 0;
  virtual contract::Response UpdateInventory(const util::Uuid& id,
                                             const contract::UpdateInventoryRequest& req,
                                             const util::Uuid& organization_id) const = 0;
  virtual contract::Response DeleteInventory(const util::Uuid& id,
                                             const util::Uuid& organization_id) const = 0;
  virtual contract::Response AdjustInventory(const contract::AdjustInventoryRequest& req,
                                             const util::Uuid& organization_id) const = 0;
  // This and the zero-stock query answer the bare list, without the page, limit and totals that
  // the paged listings add.
  virtual contract::Response GetLowStockItems(const util::Uuid& outlet_id,
                                              const util::Uuid& organization_id) const = 0;
  virtual contract::Response GetZeroStockItems(const util::Uuid& outlet_id,
                                               const util::Uuid& organization_id) const = 0;
  // Scoped and paged in the same way as ListInventory, but over movements.
  virtual contract::Response ListInventoryMovements(
      const contract::ListInventoryMovementsRequest& req,
      const util::Uuid& organization_id) const = 0;
};

// The service keeps a reference to `processor`, so the processor must live at least as long as the
// returned object.
std::unique_ptr<InventoryService> NewInventoryService(
    const processor::InventoryProcessor& processor);

}  // namespace korvel::service
