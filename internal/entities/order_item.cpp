/*
 * Stamps a new order line with its id and times, prices it, and tells from its status whether it
 * may change.
 */
#include "internal/entities/order_item.h"

#include <exception>
#include <utility>

#include "internal/db/postgres.h"

namespace korvel::entities {

void OrderItem::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
}

void OrderItem::ApplyInsertDefaults() {}

// Leaves total_cost alone; quantity 3 at unit_price 2.5 gives 7.5.
void OrderItem::CalculateTotalPrice() { total_price = static_cast<double>(quantity) * unit_price; }

bool OrderItem::CanBeModified() const { return status == OrderItemStatus::kPending; }

}  // namespace korvel::entities
