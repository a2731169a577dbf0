/*
 * Declares the variant checks as a class without fields, whose const methods take their whole
 * input from the request pointer.
 */
#pragma once

#include "internal/validator/product_variant_validator.h"

namespace korvel::validator {

class ProductVariantValidatorImpl final : public ProductVariantValidator {
 public:
  Status ValidateCreateProductVariantRequest(
      const contract::CreateProductVariantRequest* req) const override;
  Status ValidateUpdateProductVariantRequest(
      const contract::UpdateProductVariantRequest* req) const override;
};

}  // namespace korvel::validator
