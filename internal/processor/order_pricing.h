#pragma once

// The order's arithmetic: its lines priced from the catalog, its tax and its total.

#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/order.h"
#include "internal/entities/order_item.h"
#include "internal/entities/product.h"
#include "internal/models/order.h"
#include "internal/repository/product_repository.h"
#include "internal/repository/product_variant_repository.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::processor {

inline constexpr const char* kDiscountAboveTotal = "discount amount cannot exceed the order total";

// The lines of a request as priced, with what they add up to.
struct PricedLines {
  std::vector<entities::OrderItem> items;
  std::vector<entities::Product> products;  // as read for the prices
  double subtotal = 0;
  double cost = 0;
};

// Prices the lines from the catalog: one read of the products and one of the variants,
// whatever the number of lines; failures name the first failing line in request order.
Result<PricedLines> PriceLines(db::Executor& ex, const repository::ProductRepository& product_repo,
                               const repository::ProductVariantRepository& variant_repo,
                               const util::Uuid& organization_id, const util::Uuid& order_id,
                               const std::vector<models::CreateOrderItemRequest>& lines);

// Whether the discount is more than the subtotal and tax it is taken from: such an order's
// total is negative and no payment could ever complete it.
bool DiscountExceedsTotal(double subtotal, double tax_amount, double discount);

// Tax from the outlet's current rate, and the total with the stored discount taken off; fails
// when the discount would then exceed the order's subtotal and tax.
Status Recompute(entities::Order& order, double tax_rate);

}  // namespace korvel::processor
