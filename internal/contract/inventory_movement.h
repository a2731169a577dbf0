#pragma once

#include <cstdint>
#include <tuple>
#include <vector>

#include "internal/entities/inventory_movement.h"
#include "internal/util/fields.h"
#include "internal/util/reply_types.h"

namespace korvel::contract {

// Query of GET /inventory/movements: the ledger conditions within the caller's organization and
// the page. `date_to` is the last instant included (the end of the day sent).
struct ListInventoryMovementsRequest {
  entities::InventoryMovementFilters filters;
  int64_t page = 1;
  int64_t limit = 10;
};

// One ledger row as replied: the row's columns and the display text of its movement type (see
// mappers::MovementWithDescription).
using InventoryMovementResponse = entities::InventoryMovement;

struct ListInventoryMovementsResponse {
  std::vector<InventoryMovementResponse> movements;
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  int64_t total_pages = 0;

  static constexpr auto Fields() {
    using R = ListInventoryMovementsResponse;
    return std::tuple{fields::Key("movements", &R::movements),
                      fields::Key("total_count", &R::total_count), fields::Key("page", &R::page),
                      fields::Key("limit", &R::limit), fields::Key("total_pages", &R::total_pages)};
  }
  Json ToJson() const { return fields::ToJson(*this); }
};

}  // namespace korvel::contract
