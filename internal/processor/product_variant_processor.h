#pragma once

#include <vector>

#include "internal/models/product_variant.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::processor {

// Business rules of product variants: a variant's name is unique within its product. Every
// operation acts within `organization_id`: a product of another organization is refused as a
// missing product, and a variant of such a product is answered as a missing variant.
class ProductVariantProcessor {
 public:
  virtual ~ProductVariantProcessor() = default;
  virtual Result<models::ProductVariantResponse> CreateProductVariant(
      const util::Uuid& organization_id, const models::CreateProductVariantRequest& req) const = 0;
  virtual Result<models::ProductVariantResponse> UpdateProductVariant(
      const util::Uuid& organization_id, const util::Uuid& id,
      const models::UpdateProductVariantRequest& req) const = 0;
  virtual Status DeleteProductVariant(const util::Uuid& organization_id,
                                      const util::Uuid& id) const = 0;
  virtual Result<models::ProductVariantResponse> GetProductVariantByID(
      const util::Uuid& organization_id, const util::Uuid& id) const = 0;
  // An empty list for a product without variants or an id of no product.
  virtual Result<std::vector<models::ProductVariantResponse>> GetProductVariantsByProductID(
      const util::Uuid& organization_id, const util::Uuid& product_id) const = 0;
};

}  // namespace korvel::processor
