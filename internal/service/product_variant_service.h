#pragma once

#include <memory>
#include <vector>

#include "internal/appcontext/context.h"
#include "internal/contract/product_variant.h"
#include "internal/http/envelope.h"
#include "internal/processor/product_variant_processor.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::service {

// Variants of the caller's organization's products. The envelope operations return a finished
// envelope; a processor failure becomes one entry {code "900", entity "product_variant_service"}.
// The routes under /products/:id/variants take the ...OfProduct operations, whose failures keep
// the processor's `code` (a missing product or variant, a taken name) for the route's answer.
class ProductVariantService {
 public:
  virtual ~ProductVariantService() = default;
  virtual contract::Response CreateProductVariant(
      const appcontext::ContextInfo& ctx,
      const contract::CreateProductVariantRequest& req) const = 0;
  virtual contract::Response UpdateProductVariant(
      const appcontext::ContextInfo& ctx, const util::Uuid& id,
      const contract::UpdateProductVariantRequest& req) const = 0;
  virtual contract::Response DeleteProductVariant(const appcontext::ContextInfo& ctx,
                                                  const util::Uuid& id) const = 0;
  virtual contract::Response GetProductVariantByID(const appcontext::ContextInfo& ctx,
                                                   const util::Uuid& id) const = 0;
  // `data` is a bare JSON array.
  virtual contract::Response GetProductVariantsByProductID(const appcontext::ContextInfo& ctx,
                                                           const util::Uuid& product_id) const = 0;

  // The body's product_id is not used: the variant is the product's.
  virtual Result<contract::ProductVariantResponse> CreateVariantOfProduct(
      const appcontext::ContextInfo& ctx, const util::Uuid& product_id,
      contract::CreateProductVariantRequest req) const = 0;
  virtual Result<std::vector<contract::ProductVariantResponse>> ListVariantsOfProduct(
      const appcontext::ContextInfo& ctx, const util::Uuid& product_id) const = 0;
  virtual Result<contract::ProductVariantResponse> UpdateVariantOfProduct(
      const appcontext::ContextInfo& ctx, const util::Uuid& product_id, const util::Uuid& id,
      const contract::UpdateProductVariantRequest& req) const = 0;
  virtual Status DeleteVariantOfProduct(const appcontext::ContextInfo& ctx,
                                        const util::Uuid& product_id,
                                        const util::Uuid& id) const = 0;
};

std::unique_ptr<ProductVariantService> NewProductVariantService(
    const processor::ProductVariantProcessor& processor);

}  // namespace korvel::service
