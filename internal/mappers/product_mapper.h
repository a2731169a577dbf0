#pragma once

#include "internal/entities/product.h"
#include "internal/models/product.h"

namespace korvel::mappers {

// The internal reply of a stored product; its loaded variants become variant replies.
models::ProductResponse ProductEntityToResponse(const entities::Product& product);

// The record of a new product: cost 0 when negative, business type "restaurant" when empty,
// printer type "kitchen" when absent or empty, always active.
entities::Product CreateProductRequestToEntity(const models::CreateProductRequest& req);

// Applies each given field of an update; the keys of `metadata` are written into the stored
// object (a null object becomes {} first) and no key is removed.
void UpdateProductEntityFromRequest(entities::Product& product,
                                    const models::UpdateProductRequest& req);

}  // namespace korvel::mappers
