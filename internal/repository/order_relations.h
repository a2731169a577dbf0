#pragma once

// The relations an order read attaches: the order's organization, outlet, user, lines (with
// product and variant) and payments (with method and, when asked, allocations), one statement
// per related table whatever the number of orders.

#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/entities.h"
#include "internal/repository/relation_loader.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository::relations {

// Relations a caller already holds (read earlier in the same request), by id; only the ids
// missing here are read.
struct HeldRelations {
  relations::ByID<entities::Outlet> outlets;
  relations::ByID<entities::Product> products;
};

// Attaches Product and ProductVariant to every item: two statements whatever the count.
Status AttachItemRelations(db::Executor& ex, std::vector<entities::OrderItem>& items,
                           const HeldRelations* held = nullptr);

// Attaches every relation of the orders; the payments' allocations only `with_allocations`.
Status AttachOrderRelations(db::Executor& ex, std::vector<entities::Order>& orders,
                            bool with_allocations, const HeldRelations* held = nullptr);

// The items of many orders in one statement, without relations, in database order.
Result<std::vector<entities::OrderItem>> ItemsOfOrders(db::Executor& ex,
                                                       const std::vector<util::Uuid>& order_ids);

}  // namespace korvel::repository::relations
