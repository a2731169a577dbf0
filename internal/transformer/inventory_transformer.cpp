/*
 * Converts inventory requests into adjustments and list filters, and inventory records into API
 * replies. The caller passes the organization id to both filter builders separately from the
 * query, and it sets the scope of the filter. Optional outlet, product and category ids are copied
 * as they are.
 */
#include "internal/transformer/inventory_transformer.h"

#include <chrono>

namespace korvel::transformer {

models::InventoryAdjustmentRequest AdjustInventoryRequestToModel(
    const contract::AdjustInventoryRequest& r) {
  models::InventoryAdjustmentRequest out;
  out.delta = r.delta;
  out.reason = r.reason;
  return out;
}

models::InventoryListFilters ListInventoryRequestToFilters(const contract::ListInventoryRequest& r,
                                                           const util::Uuid& organization_id) {
  models::InventoryListFilters out;
  out.organization_id = organization_id;
  out.outlet_id = r.outlet_id;
  out.product_id = r.product_id;
  out.category_id = r.category_id;
  // An absent flag and an explicit false give the same filter value, so a client cannot ask for
  // the opposite set by sending false.
  out.low_stock = r.low_stock_only.value_or(false);
  out.zero_stock = r.zero_stock_only.value_or(false);
  // An empty search leaves the filter field at its default instead of storing an empty text.
  if (!r.search.empty()) out.search = r.search;
  return out;
}

contract::InventoryResponse InventoryResponseToContract(const models::InventoryResponse& r) {
  contract::InventoryResponse out;
  out.id = r.id;
  out.outlet_id = r.outlet_id;
  out.product_id = r.product_id;
  out.quantity = r.quantity;
  out.reorder_level = r.reorder_level;
  out.is_low_stock = r.is_low_stock;
  out.updated_at = r.updated_at;
  return out;
}

std::vector<contract::InventoryResponse> InventoryResponsesToContract(
    const std::vector<models::InventoryResponse>& records) {
  std::vector<contract::InventoryResponse> out;
  out.reserve(records.size());
  // Goes through the single-record conversion, so lists and single replies keep the same shape and
  // order.
  for (const auto& r : records) out.push_back(InventoryResponseToContract(r));
  return out;
}

models::InventoryMovementListFilters ListInventoryMovementsRequestToFilters(
    const contract::ListInventoryMovementsRequest& r, const util::Uuid& organization_id) {
  models::InventoryMovementListFilters out;
  out.organization_id = organization_id;
  out.outlet_id = r.outlet_id;
  out.product_id = r.product_id;
  out.movement_type = r.movement_type;
  out.reference_type = r.reference_type;
  out.search = r.search;
  out.date_from = r.date_from;
  if (r.date_to) {
    // Makes the upper bound inclusive for the whole day: with `date_to` at 2025-03-05 00:00:00 the
    // result is 2025-03-05 23:59:59.999999. An absent day stays unset.
    out.date_to = *r.date_to + std::chrono::days(1) - std::chrono::microseconds(1);
  }
  return out;
}

}  // namespace korvel::transformer
