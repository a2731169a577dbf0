#pragma once

#include "internal/contract/product_variant.h"

namespace korvel::models {

// The internal variant records are field-for-field copies of the API records, so the service
// and the processor share those types.
using CreateProductVariantRequest = contract::CreateProductVariantRequest;
using UpdateProductVariantRequest = contract::UpdateProductVariantRequest;
using ProductVariantResponse = contract::ProductVariantResponse;

}  // namespace korvel::models
