/*
 * Declares the concrete product service, a final class whose overrides each take the request
 * context and return an envelope. It keeps no data of its own between calls, only a reference to
 * the product processor.
 */
#pragma once

#include "internal/processor/product_processor.h"
#include "internal/service/product_service.h"

namespace korvel::service {

class ProductServiceImpl final : public ProductService {
 public:
  explicit ProductServiceImpl(const processor::ProductProcessor& processor)
      : processor_(processor) {}

  contract::Response CreateProduct(const appcontext::ContextInfo& ctx,
                                   const contract::CreateProductRequest& req) const override;
  contract::Response ListProducts(const appcontext::ContextInfo& ctx,
                                  const contract::ListProductsRequest& req) const override;
  contract::Response GetProductByID(const appcontext::ContextInfo& ctx,
                                    const util::Uuid& id) const override;
  contract::Response UpdateProduct(const appcontext::ContextInfo& ctx, const util::Uuid& id,
                                   const contract::UpdateProductRequest& req) const override;
  contract::Response DeleteProduct(const appcontext::ContextInfo& ctx,
                                   const util::Uuid& id) const override;

 private:
  // The constructor binds this without taking ownership, so the processor must be destroyed after
  // the service.
  const processor::ProductProcessor& processor_;
};

}  // namespace korvel::service
