#pragma once

#include <memory>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/models/product_variant.h"
#include "internal/repository/product_repository.h"
#include "internal/repository/product_variant_repository.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::processor {

// Business rules of product variants: a variant's name is unique within its product. Every
// operation acts within `organization_id`: a product of another organization is refused as a
// missing product, and a variant of such a product is answered as a missing variant. Create
// names a missing product and a taken name in the failure's `code` as the routes need.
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

  // A variant addressed under its product, as the variant routes do. A product that is not the
  // organization's fails with "product not found: %w", and a variant of another product is
  // missing like one that does not exist. Failures name what refused them in `code`
  // (constants/http_errors.h): a missing product or variant, a taken name; none otherwise.
  virtual Result<std::vector<models::ProductVariantResponse>> ListVariantsOfProduct(
      const util::Uuid& organization_id, const util::Uuid& product_id) const = 0;
  virtual Result<models::ProductVariantResponse> UpdateVariantOfProduct(
      const util::Uuid& organization_id, const util::Uuid& product_id, const util::Uuid& id,
      const models::UpdateProductVariantRequest& req) const = 0;
  virtual Status DeleteVariantOfProduct(const util::Uuid& organization_id,
                                        const util::Uuid& product_id,
                                        const util::Uuid& id) const = 0;
};

std::unique_ptr<ProductVariantProcessor> NewProductVariantProcessor(
    const repository::ProductVariantRepository& variants,
    const repository::ProductRepository& products, db::Database& database);

}  // namespace korvel::processor
