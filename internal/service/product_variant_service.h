#pragma once

#include "internal/appcontext/context.h"
#include "internal/contract/product_variant.h"
#include "internal/http/envelope.h"
#include "internal/util/uuid.h"

namespace korvel::service {

// Variants of the caller's organization's products. Every operation returns a finished
// envelope; a processor failure becomes one entry {code "900", entity "product_variant_service"}.
// No route reaches it yet; it is built and wired like the other services.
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
};

}  // namespace korvel::service
