#include "internal/mappers/inventory_mapper.h"

namespace korvel::mappers {

models::InventoryResponse InventoryEntityToResponse(const entities::Inventory& record) {
  models::InventoryResponse out;
  out.id = record.id;
  out.outlet_id = record.outlet_id;
  out.product_id = record.product_id;
  out.quantity = record.quantity;
  out.reorder_level = record.reorder_level;
  out.is_low_stock = record.IsLowStock();
  out.updated_at = record.updated_at;
  return out;
}

std::vector<models::InventoryResponse> InventoryEntitiesToResponses(
    const std::vector<entities::Inventory>& records) {
  std::vector<models::InventoryResponse> out;
  out.reserve(records.size());
  for (const auto& r : records) out.push_back(InventoryEntityToResponse(r));
  return out;
}

models::InventoryMovementResponse InventoryMovementEntityToResponse(
    const entities::InventoryMovement& m) {
  models::InventoryMovementResponse out;
  out.id = m.id;
  out.organization_id = m.organization_id;
  out.outlet_id = m.outlet_id;
  out.product_id = m.product_id;
  out.movement_type = m.movement_type;
  out.quantity = m.quantity;
  out.previous_quantity = m.previous_quantity;
  out.new_quantity = m.new_quantity;
  out.unit_cost = m.unit_cost;
  out.total_cost = m.total_cost;
  out.reference_type = m.reference_type;
  out.reference_id = m.reference_id;
  out.order_id = m.order_id;
  out.payment_id = m.payment_id;
  out.user_id = m.user_id;
  out.reason = m.reason;
  out.notes = m.notes;
  out.metadata = m.metadata.ToJsonValue();
  out.created_at = m.created_at;
  out.description = m.GetMovementDescription();
  return out;
}

}  // namespace korvel::mappers
