#pragma once

#include "internal/contract/product.h"
#include "internal/models/product_variant.h"
#include "internal/util/uuid.h"

namespace korvel::models {

// A create body within the organization it is created in.
struct CreateProductRequest : contract::CreateProductRequest {
  util::Uuid organization_id;
};

// Only the given fields change; the keys of `metadata` are merged into the stored object and
// `business_type` is never applied.
using UpdateProductRequest = contract::UpdateProductRequest;
using ProductResponse = contract::ProductResponse;

}  // namespace korvel::models
