#include "internal/entities/inventory.h"

#include <exception>
#include <limits>
#include <utility>

#include "internal/db/postgres.h"

namespace korvel::entities {

Result<Inventory> Inventory::FromRow(const pqxx::row& row) {
  try {
    Inventory r;
    r.id = db::GetUuid(row["id"]);
    r.outlet_id = db::GetUuid(row["outlet_id"]);
    r.product_id = db::GetUuid(row["product_id"]);
    r.quantity = db::GetInt(row["quantity"]);
    r.reorder_level = db::GetInt(row["reorder_level"]);
    r.updated_at = db::GetTime(row["updated_at"]);
    return r;
  } catch (const std::exception& e) {
    return Fail(std::string("failed to read a row of inventory: ") + e.what());
  }
}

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
