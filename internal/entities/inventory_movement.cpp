/*
 * Fills a new ledger row's id and creation time, and interprets a row for display: the sign of
 * quantity gives its direction, movement_type its text. A quantity of 0 is neither positive nor
 * negative.
 */
#include "internal/entities/inventory_movement.h"

#include <utility>

#include "internal/db/postgres.h"

namespace korvel::entities {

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
  // The match is exact and case-sensitive: "transfer_in" gives "Transfer In", while "Sale" equals
  // no key and falls through to "Unknown".
  for (const auto& [type, description] : kDescriptions) {
    if (movement_type == type) return description;
  }
  return "Unknown";
}

}  // namespace korvel::entities
