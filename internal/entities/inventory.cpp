#include "internal/entities/inventory.h"

#include <limits>
#include <utility>

#include "internal/db/postgres.h"

namespace korvel::entities {

void Inventory::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  const util::Time now = util::Now();
  if (updated_at == util::Time{}) updated_at = now;
}

void Inventory::ApplyInsertDefaults() {}

bool Inventory::IsLowStock() const { return quantity <= reorder_level; }

void Inventory::UpdateQuantity(int64_t delta) {
  int64_t sum = 0;
  if (__builtin_add_overflow(quantity, delta, &sum)) {
    // Only a positive delta can overflow a non-negative quantity; stay at the largest count.
    sum = delta > 0 ? std::numeric_limits<int64_t>::max() : 0;
  }
  quantity = sum < 0 ? 0 : sum;
}

}  // namespace korvel::entities
