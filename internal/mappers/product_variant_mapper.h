/*
 * Declares the conversion from a stored product variant to its API reply.
 */
#pragma once

#include "internal/entities/product_variant.h"
#include "internal/models/product_variant.h"

namespace korvel::mappers {

models::ProductVariantResponse ProductVariantEntityToResponse(
    const entities::ProductVariant& variant);

}  // namespace korvel::mappers
