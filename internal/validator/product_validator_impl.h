/*
 * Declares the product checks as a class without fields, so nothing carries over from one request
 * to the next between its const methods.
 */
#pragma once

#include "internal/validator/product_validator.h"

namespace korvel::validator {

class ProductValidatorImpl final : public ProductValidator {
 public:
  Status ValidateCreateProductRequest(const contract::CreateProductRequest* req) const override;
  Status ValidateUpdateProductRequest(const contract::UpdateProductRequest* req) const override;
  Status ValidateListProductsRequest(const contract::ListProductsRequest* req) const override;
};

}  // namespace korvel::validator
