#pragma once

#include "internal/http/http.h"
#include "internal/service/product_variant_service.h"
#include "internal/validator/product_variant_validator.h"

namespace korvel::handler {

// GET/POST /api/v1/products/:id/variants, PUT/DELETE /api/v1/products/:id/variants/:variant_id.
// Every failure answers the envelope with one error whose entity is
// "ProductVariantHandler::<operation>" and whose code tells the refusals apart: 400
// "malformed_request" (a path id or body that does not parse), 404 "product_not_found" and
// "product_variant_not_found", 409 "product_variant_name_taken", 422 "rule_refused" (the
// validator's reason), 500 "internal_error".
class ProductVariantHandler {
 public:
  ProductVariantHandler(const service::ProductVariantService& service,
                        const validator::ProductVariantValidator& validator)
      : service_(service), validator_(validator) {}

  void ListProductVariants(http::Request& req, http::Response& res) const;
  void CreateProductVariant(http::Request& req, http::Response& res) const;
  void UpdateProductVariant(http::Request& req, http::Response& res) const;
  void DeleteProductVariant(http::Request& req, http::Response& res) const;

 private:
  const service::ProductVariantService& service_;
  const validator::ProductVariantValidator& validator_;
};

}  // namespace korvel::handler
