/*
 * Declares the ProductVariantService implementation, which works through one borrowed
 * ProductVariantProcessor and keeps no other state. Its methods form two groups: some answer with
 * a finished contract::Response, while the OfProduct ones return a Result or Status, so their
 * caller still sees the failure and decides how to answer it.
 */
#pragma once

#include "internal/processor/product_variant_processor.h"
#include "internal/service/product_variant_service.h"

namespace korvel::service {

class ProductVariantServiceImpl final : public ProductVariantService {
 public:
  explicit ProductVariantServiceImpl(const processor::ProductVariantProcessor& processor)
      : processor_(processor) {}

  contract::Response CreateProductVariant(
      const appcontext::ContextInfo& ctx,
      const contract::CreateProductVariantRequest& req) const override;
  contract::Response UpdateProductVariant(
      const appcontext::ContextInfo& ctx, const util::Uuid& id,
      const contract::UpdateProductVariantRequest& req) const override;
  contract::Response DeleteProductVariant(const appcontext::ContextInfo& ctx,
                                          const util::Uuid& id) const override;
  contract::Response GetProductVariantByID(const appcontext::ContextInfo& ctx,
                                           const util::Uuid& id) const override;
  contract::Response GetProductVariantsByProductID(const appcontext::ContextInfo& ctx,
                                                   const util::Uuid& product_id) const override;
  // The request comes by value, so the method has its own copy to change without touching the
  // caller's; the product is named by `product_id`, apart from the body.
  Result<contract::ProductVariantResponse> CreateVariantOfProduct(
      const appcontext::ContextInfo& ctx, const util::Uuid& product_id,
      contract::CreateProductVariantRequest req) const override;
  Result<std::vector<contract::ProductVariantResponse>> ListVariantsOfProduct(
      const appcontext::ContextInfo& ctx, const util::Uuid& product_id) const override;
  // Both ids have the same type, so swapped arguments would still compile: the product comes
  // first, then the variant.
  Result<contract::ProductVariantResponse> UpdateVariantOfProduct(
      const appcontext::ContextInfo& ctx, const util::Uuid& product_id, const util::Uuid& id,
      const contract::UpdateProductVariantRequest& req) const override;
  Status DeleteVariantOfProduct(const appcontext::ContextInfo& ctx, const util::Uuid& product_id,
                                const util::Uuid& id) const override;

 private:
  // Held by reference and not owned, so the processor must outlive this service.
  const processor::ProductVariantProcessor& processor_;
};

}  // namespace korvel::service
