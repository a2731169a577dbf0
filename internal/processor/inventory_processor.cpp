#include "internal/processor/inventory_processor.h"

#include <string>
#include <utility>

#include "internal/mappers/inventory_mapper.h"
#include "internal/util/paging.h"

namespace korvel::processor {

namespace {

constexpr const char* kProductOutletIndex = "uq_inventory_product_outlet";

std::string AlreadyExists(const util::Uuid& product_id, const util::Uuid& outlet_id) {
  return "inventory already exists for product " + product_id.ToString() + " in outlet " +
         outlet_id.ToString();
}

}  // namespace

Status InventoryProcessorImpl::CheckProduct(const util::Uuid& product_id,
                                            const util::Uuid& organization_id) const {
  auto product = products_.GetByID(product_id);
  if (!product) return Fail(product.error());
  if (product->organization_id != organization_id) return Fail(NotFoundError());
  return {};
}

Status InventoryProcessorImpl::CheckOutlet(const util::Uuid& outlet_id,
                                           const util::Uuid& organization_id) const {
  auto outlet = outlets_.GetByID(outlet_id);
  if (!outlet) return Fail(outlet.error());
  if (outlet->organization_id != organization_id) return Fail(NotFoundError());
  return {};
}

Result<entities::Inventory> InventoryProcessorImpl::FindOwned(
    const util::Uuid& id, const util::Uuid& organization_id) const {
  auto record = inventory_.GetWithRelations(id);
  if (!record) return record;
  if (!record->Outlet || record->Outlet->organization_id != organization_id) {
    return Fail(NotFoundError());
  }
  return record;
}

Result<models::InventoryResponse> InventoryProcessorImpl::CreateInventory(
    const models::CreateInventoryRequest& req, const util::Uuid& organization_id) const {
  if (auto s = CheckProduct(req.product_id, organization_id); !s) {
    return Fail(Wrap("invalid product", s.error()));
  }
  if (auto s = CheckOutlet(req.outlet_id, organization_id); !s) {
    return Fail(Wrap("invalid outlet", s.error()));
  }
  // A failed lookup lets creation go on; the unique index still refuses a second record.
  if (auto existing = inventory_.GetByProductAndOutlet(req.product_id, req.outlet_id); existing) {
    return Fail(AlreadyExists(req.product_id, req.outlet_id));
  }
  entities::Inventory record;
  record.outlet_id = req.outlet_id;
  record.product_id = req.product_id;
  record.quantity = req.quantity;
  record.reorder_level = req.reorder_level;
  if (auto created = inventory_.Create(record); !created) {
    // A concurrent create of the same pair won the race: the same answer as the lookup.
    if (created.error().IsUniqueViolation() && created.error().constraint == kProductOutletIndex) {
      return Fail(AlreadyExists(req.product_id, req.outlet_id));
    }
    return Fail(Wrap("failed to create inventory", created.error()));
  }
  auto stored = inventory_.GetWithRelations(record.id);
  if (!stored) return Fail(Wrap("failed to retrieve created inventory", stored.error()));
  return mappers::InventoryEntityToResponse(*stored);
}

Result<models::InventoryResponse> InventoryProcessorImpl::UpdateInventory(
    const util::Uuid& id, const models::UpdateInventoryRequest& req,
    const util::Uuid& organization_id) const {
  auto record = FindOwned(id, organization_id);
  if (!record) return Fail(Wrap("inventory not found", record.error()));
  repository::InventoryColumns columns;
  if (req.quantity) {
    record->quantity = *req.quantity;
    columns.quantity = true;
  }
  if (req.reorder_level) {
    record->reorder_level = *req.reorder_level;
    columns.reorder_level = true;
  }
  if (auto updated = inventory_.Update(*record, columns); !updated) {
    return Fail(Wrap("failed to update inventory", updated.error()));
  }
  auto stored = inventory_.GetWithRelations(id);
  if (!stored) return Fail(Wrap("failed to retrieve updated inventory", stored.error()));
  return mappers::InventoryEntityToResponse(*stored);
}

Status InventoryProcessorImpl::DeleteInventory(const util::Uuid& id,
                                               const util::Uuid& organization_id) const {
  auto record = FindOwned(id, organization_id);
  if (!record) return Fail(Wrap("inventory not found", record.error()));
  if (auto deleted = inventory_.Delete(id); !deleted) {
    return Fail(Wrap("failed to delete inventory", deleted.error()));
  }
  return {};
}

Result<models::InventoryResponse> InventoryProcessorImpl::GetInventoryByID(
    const util::Uuid& id, const util::Uuid& organization_id) const {
  auto record = FindOwned(id, organization_id);
  if (!record) return Fail(Wrap("inventory not found", record.error()));
  return mappers::InventoryEntityToResponse(*record);
}

Result<models::InventoryListResult> InventoryProcessorImpl::ListInventory(
    const models::InventoryListFilters& filters, int64_t page, int64_t limit) const {
  repository::InventoryFilters conditions;
  conditions.organization_id = filters.organization_id;
  conditions.outlet_id = filters.outlet_id;
  conditions.product_id = filters.product_id;
  conditions.category_id = filters.category_id;
  conditions.low_stock = filters.low_stock;
  conditions.zero_stock = filters.zero_stock;
  conditions.search = filters.search;
  const binding::Paging paging{page, limit};
  auto found = inventory_.List(conditions, limit, paging.Offset());
  if (!found) return Fail(Wrap("failed to list inventory", found.error()));
  models::InventoryListResult out;
  out.records = mappers::InventoryEntitiesToResponses(found->records);
  out.total = found->total;
  return out;
}

Result<models::InventoryResponse> InventoryProcessorImpl::AdjustInventory(
    const util::Uuid& product_id, const util::Uuid& outlet_id,
    const models::InventoryAdjustmentRequest& adjustment, const util::Uuid& organization_id) const {
  if (auto s = CheckProduct(product_id, organization_id); !s) {
    return Fail(Wrap("invalid product", s.error()));
  }
  if (auto s = CheckOutlet(outlet_id, organization_id); !s) {
    return Fail(Wrap("invalid outlet", s.error()));
  }
  auto changed = inventory_.AdjustQuantity(product_id, outlet_id, adjustment.delta);
  if (!changed) return Fail(Wrap("failed to adjust inventory quantity", changed.error()));
  auto stored = inventory_.GetWithRelations(changed->id);
  if (!stored) return Fail(Wrap("failed to retrieve adjusted inventory", stored.error()));
  return mappers::InventoryEntityToResponse(*stored);
}

Result<std::vector<models::InventoryResponse>> InventoryProcessorImpl::GetLowStockItems(
    const util::Uuid& outlet_id, const util::Uuid& organization_id) const {
  if (auto s = CheckOutlet(outlet_id, organization_id); !s) {
    return Fail(Wrap("invalid outlet", s.error()));
  }
  auto records = inventory_.GetLowStock(outlet_id);
  if (!records) return Fail(Wrap("failed to get low stock items", records.error()));
  return mappers::InventoryEntitiesToResponses(*records);
}

Result<std::vector<models::InventoryResponse>> InventoryProcessorImpl::GetZeroStockItems(
    const util::Uuid& outlet_id, const util::Uuid& organization_id) const {
  if (auto s = CheckOutlet(outlet_id, organization_id); !s) {
    return Fail(Wrap("invalid outlet", s.error()));
  }
  auto records = inventory_.GetZeroStock(outlet_id);
  if (!records) return Fail(Wrap("failed to get zero stock items", records.error()));
  return mappers::InventoryEntitiesToResponses(*records);
}

Result<models::InventoryMovementListResult> InventoryProcessorImpl::ListInventoryMovements(
    const models::InventoryMovementListFilters& filters, int64_t page, int64_t limit) const {
  repository::InventoryMovementFilters conditions;
  conditions.organization_id = filters.organization_id;
  conditions.outlet_id = filters.outlet_id;
  conditions.product_id = filters.product_id;
  conditions.movement_type = filters.movement_type;
  conditions.reference_type = filters.reference_type;
  conditions.search = filters.search;
  conditions.date_from = filters.date_from;
  conditions.date_to = filters.date_to;
  const binding::Paging paging{page, limit};
  auto found = movements_.List(conditions, limit, paging.Offset());
  if (!found) return Fail(Wrap("failed to list inventory movements", found.error()));
  models::InventoryMovementListResult out;
  out.movements.reserve(found->movements.size());
  for (const auto& m : found->movements) {
    out.movements.push_back(mappers::InventoryMovementEntityToResponse(m));
  }
  out.total = found->total;
  return out;
}

}  // namespace korvel::processor
