#pragma once

// Batch loading of the related records that stock and ledger reads attach to their rows: one
// statement per related table, whatever the number of rows.

#include <memory>
#include <unordered_map>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/entities.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository::relations {

template <class Record>
using ByID = std::unordered_map<util::Uuid, std::shared_ptr<Record>>;

// The rows with the given ids (repeats and nil ids are allowed; ids without a row are left out
// of the map).
Result<ByID<entities::Product>> Products(db::Executor& ex, const std::vector<util::Uuid>& ids);
Result<ByID<entities::Category>> Categories(db::Executor& ex, const std::vector<util::Uuid>& ids);
Result<ByID<entities::Outlet>> Outlets(db::Executor& ex, const std::vector<util::Uuid>& ids);
Result<ByID<entities::Organization>> Organizations(db::Executor& ex,
                                                   const std::vector<util::Uuid>& ids);
Result<ByID<entities::Order>> Orders(db::Executor& ex, const std::vector<util::Uuid>& ids);
Result<ByID<entities::Payment>> Payments(db::Executor& ex, const std::vector<util::Uuid>& ids);
Result<ByID<entities::User>> Users(db::Executor& ex, const std::vector<util::Uuid>& ids);

Result<ByID<entities::ProductVariant>> ProductVariants(db::Executor& ex,
                                                       const std::vector<util::Uuid>& ids);
Result<ByID<entities::PaymentMethod>> PaymentMethods(db::Executor& ex,
                                                     const std::vector<util::Uuid>& ids);

// The payments of the given orders, and the allocations of the given payments, each in one
// statement, in database order.
Result<std::vector<entities::Payment>> PaymentsOfOrders(db::Executor& ex,
                                                        const std::vector<util::Uuid>& order_ids);
Result<std::vector<entities::PaymentOrderItem>> AllocationsOfPayments(
    db::Executor& ex, const std::vector<util::Uuid>& payment_ids);

// Products with their Category attached.
Result<ByID<entities::Product>> ProductsWithCategory(db::Executor& ex,
                                                     const std::vector<util::Uuid>& ids);

// The record of `map` under `id`, or nullptr.
template <class Record>
std::shared_ptr<Record> Find(const ByID<Record>& map, const util::Uuid& id) {
  auto it = map.find(id);
  return it == map.end() ? nullptr : it->second;
}

}  // namespace korvel::repository::relations
