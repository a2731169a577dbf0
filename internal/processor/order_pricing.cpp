/*
 * Turns requested lines into order items priced from the catalog, and derives an order's tax and
 * total from its subtotal. PriceLines reads the rows in bulk, indexes them by id, then builds
 * items and sums in request order. Recompute works on a subtotal the caller has already set, and
 * refuses the result through DiscountExceedsTotal, which compares in cents although the amounts
 * are doubles.
 */
#include "internal/processor/order_pricing.h"

#include <cmath>
#include <unordered_map>
#include <utility>

#include "internal/processor/catalog_price.h"
#include "internal/util/money.h"

namespace korvel::processor {

namespace {

constexpr const char* kVariantOfOtherProduct =
    "product variant does not belong to the specified product";

}  // namespace

Result<PricedLines> PriceLines(db::Executor& ex, const repository::ProductRepository& product_repo,
                               const repository::ProductVariantRepository& variant_repo,
                               const util::Uuid& organization_id, const util::Uuid& order_id,
                               const std::vector<models::CreateOrderItemRequest>& lines) {
  std::vector<util::Uuid> product_ids;
  std::vector<util::Uuid> variant_ids;
  for (const auto& line : lines) {
    product_ids.push_back(line.product_id);
    if (line.product_variant_id) variant_ids.push_back(*line.product_variant_id);
  }
  KORVEL_TRY_WRAP(auto products,
                  product_repo.GetByIDsInOrganization(ex, organization_id, product_ids),
                  "product not found");
  // Declared outside the block because variant_by_id keeps pointers into it.
  std::vector<entities::ProductVariant> variant_rows;
  if (!variant_ids.empty()) {
    KORVEL_TRY_WRAP(auto variants,
                    variant_repo.GetByIDsInOrganization(ex, organization_id, variant_ids),
                    "product variant not found");
    variant_rows = std::move(variants);
  }
  // Both maps point into the vectors read above, so neither vector may change until the last line
  // is priced.
  std::unordered_map<util::Uuid, const entities::Product*> product_by_id;
  for (const auto& p : products) product_by_id.emplace(p.id, &p);
  std::unordered_map<util::Uuid, const entities::ProductVariant*> variant_by_id;
  for (const auto& v : variant_rows) variant_by_id.emplace(v.id, &v);

  PricedLines out;
  out.items.reserve(lines.size());
  for (const auto& line : lines) {
    auto product = product_by_id.find(line.product_id);
    // Checked line by line, so an id the read did not return fails at the first line that names
    // it.
    if (product == product_by_id.end()) return Fail(Wrap("product not found", NotFoundError()));
    const entities::ProductVariant* variant = nullptr;
    if (line.product_variant_id) {
      auto found = variant_by_id.find(*line.product_variant_id);
      if (found == variant_by_id.end()) {
        return Fail(Wrap("product variant not found", NotFoundError()));
      }
      // The read only ties the variant to the organization; without this check a line could take
      // its price from another product's variant.
      if (found->second->product_id != line.product_id) return Fail(kVariantOfOtherProduct);
      variant = found->second;
    }
    const auto [price, cost] = CatalogPriceOf(*product->second, variant);
    const auto quantity = static_cast<double>(line.quantity);
    entities::OrderItem item;
    // CreateOrder passes a default id here and sets the real one once the order is inserted.
    item.order_id = order_id;
    item.product_id = line.product_id;
    item.product_variant_id = line.product_variant_id;
    item.quantity = line.quantity;
    item.unit_price = price;
    item.total_price = price * quantity;
    item.unit_cost = cost;
    item.total_cost = cost * quantity;
    if (line.modifiers) item.modifiers = entities::Modifiers(*line.modifiers);
    item.notes = line.notes;
    if (line.metadata) item.metadata = entities::Metadata(*line.metadata);
    item.status = entities::OrderItemStatus::kPending;
    out.items.push_back(std::move(item));
    // Multiplied and added with a single rounding: 2 units at 3.50, then 1 at 4.00, take the
    // subtotal from 0 to 7 to 11.
    out.subtotal = std::fma(quantity, price, out.subtotal);
    out.cost = std::fma(quantity, cost, out.cost);
  }
  // Moved only now that no lookup needs the rows; CreateOrder reuses them for its reply.
  out.products = std::move(products);
  return out;
}

// A discount equal to the sum passes: with subtotal 10.00 and tax 1.00, 11.00 is accepted and
// 11.01 is not. Zero or negative discounts never exceed.
bool DiscountExceedsTotal(double subtotal, double tax_amount, double discount) {
  return util::Cents(discount) > 0 &&
         static_cast<util::WideCents>(util::Cents(discount)) >
             static_cast<util::WideCents>(util::Cents(subtotal)) + util::Cents(tax_amount);
}

// Tax is taken on the subtotal before the discount: 100 at rate 0.1 with discount 5 gives tax 10
// and total 105. The order is already changed when this fails, so callers must not store it then.
Status Recompute(entities::Order& order, double tax_rate) {
  order.tax_amount = order.subtotal * tax_rate;
  order.total_amount = std::fma(tax_rate, order.subtotal, order.subtotal) - order.discount_amount;
  if (DiscountExceedsTotal(order.subtotal, order.tax_amount, order.discount_amount)) {
    return Fail(kDiscountAboveTotal);
  }
  return {};
}

}  // namespace korvel::processor
