#pragma once

#include "internal/entities/product.h"
#include "internal/entities/product_variant.h"

namespace korvel::processor {

// What one unit costs by the catalog: the product's price plus the variant's price modifier,
// and the variant's cost when it has one above zero, else the product's.
struct CatalogPrice {
  double price = 0;
  double cost = 0;
};

inline CatalogPrice CatalogPriceOf(const entities::Product& product,
                                   const entities::ProductVariant* variant) {
  CatalogPrice out{product.price, product.cost};
  if (variant != nullptr) {
    out.price += variant->price_modifier;
    if (variant->cost > 0) out.cost = variant->cost;
  }
  return out;
}

}  // namespace korvel::processor
