#pragma once

#include "internal/entities/product.h"
#include "internal/models/product.h"

namespace korvel::mappers {

// The record of a new product: cost 0 when absent or negative, business type "restaurant" when
// absent or empty, printer type "kitchen" when absent or empty, metadata {} when absent, always
// active.
entities::Product NewProductWithDefaults(const models::CreateProductRequest& req);

// Applies each given field of an update; the keys of `metadata` are written into the stored
// object (a null object becomes {} first) and no key is removed.
void MergeProductUpdate(entities::Product& product, const models::UpdateProductRequest& req);

}  // namespace korvel::mappers
