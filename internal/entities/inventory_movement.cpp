#include "internal/entities/inventory_movement.h"

#include <exception>
#include <utility>

#include "internal/db/postgres.h"

namespace korvel::entities {

Result<InventoryMovement> InventoryMovement::FromRow(const pqxx::row& row) {
  try {
    InventoryMovement r;
    r.id = db::GetUuid(row["id"]);
    r.organization_id = db::GetUuid(row["organization_id"]);
    r.outlet_id = db::GetUuid(row["outlet_id"]);
    r.product_id = db::GetUuid(row["product_id"]);
    r.movement_type = db::GetText(row["movement_type"]);
    r.quantity = db::GetInt(row["quantity"]);
    r.previous_quantity = db::GetInt(row["previous_quantity"]);
    r.new_quantity = db::GetInt(row["new_quantity"]);
    r.unit_cost = db::GetDouble(row["unit_cost"]);
    r.total_cost = db::GetDouble(row["total_cost"]);
    r.reference_type = db::GetOptText(row["reference_type"]);
    r.reference_id = db::GetOptUuid(row["reference_id"]);
    r.order_id = db::GetOptUuid(row["order_id"]);
    r.payment_id = db::GetOptUuid(row["payment_id"]);
    r.user_id = db::GetUuid(row["user_id"]);
    r.reason = db::GetOptText(row["reason"]);
    r.notes = db::GetOptText(row["notes"]);
    auto metadata_column = Metadata::Scan(row["metadata"]);
    if (!metadata_column) return Fail(Wrap("column metadata", metadata_column.error()));
    r.metadata = std::move(*metadata_column);
    r.created_at = db::GetTime(row["created_at"]);
    return r;
  } catch (const std::exception& e) {
    return Fail(std::string("failed to read a row of inventory_movements: ") + e.what());
  }
}

void InventoryMovement::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
}

void InventoryMovement::ApplyInsertDefaults() {}

bool InventoryMovement::IsPositiveMovement() const { return quantity > 0; }

bool InventoryMovement::IsNegativeMovement() const { return quantity < 0; }

std::string InventoryMovement::GetMovementDescription() const {
  static constexpr std::pair<std::string_view, const char*> kDescriptions[] = {
      {"sale", "Sale"},
      {"purchase", "Purchase"},
      {"adjustment", "Manual Adjustment"},
      {"transfer_in", "Transfer In"},
      {"transfer_out", "Transfer Out"},
      {"damage", "Damage"},
      {"expiry", "Expiry"},
      {"return", "Return"},
      {"refund", "Refund"},
      {"void", "Void"},
  };
  for (const auto& [type, description] : kDescriptions) {
    if (movement_type == type) return description;
  }
  return "Unknown";
}

}  // namespace korvel::entities
