/*
 * Defines the product service interface and its factory. Each operation takes the request context
 * as its first argument, because that is where the implementation reads the organization.
 */
#pragma once

#include <memory>

#include "internal/appcontext/context.h"
#include "internal/contract/product.h"
#include "internal/http/envelope.h"
#include "internal/processor/product_processor.h"
#include "internal/util/uuid.h"

namespace korvel::service {

// Products of the caller's organization. Every operation returns a finished envelope; a
// processor failure becomes one entry {code "900", entity "product_service"}.
class ProductService {
 public:
  // Allows the owning pointer from the factory to destroy the concrete service through this base.
  virtual ~ProductService() = default;
  virtual contract::Response CreateProduct(const appcontext::ContextInfo& ctx,
                                           const contract::CreateProductRequest& req) const = 0;
  // Paging values travel inside req, next to the filters, not as arguments of their own.
  virtual contract::Response ListProducts(const appcontext::ContextInfo& ctx,
                                          const contract::ListProductsRequest& req) const = 0;
  virtual contract::Response GetProductByID(const appcontext::ContextInfo& ctx,
                                            const util::Uuid& id) const = 0;
  virtual contract::Response UpdateProduct(const appcontext::ContextInfo& ctx, const util::Uuid& id,
                                           const contract::UpdateProductRequest& req) const = 0;
  virtual contract::Response DeleteProduct(const appcontext::ContextInfo& ctx,
                                           const util::Uuid& id) const = 0;
};

// Hands over ownership of the service only; the processor stays with the caller and must live
// longer.
std::unique_ptr<ProductService> NewProductService(const processor::ProductProcessor& processor);

}  // namespace korvel::service
