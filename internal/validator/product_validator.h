#pragma once

#include "internal/contract/product.h"
#include "internal/util/error.h"

namespace korvel::validator {

// Request checks of the product endpoints. A failure's message is the reason and its `code`
// the error code; the first failed rule wins. Lengths count bytes.
class ProductValidator {
 public:
  virtual ~ProductValidator() = default;
  virtual Status ValidateCreateProductRequest(const contract::CreateProductRequest* req) const = 0;
  virtual Status ValidateUpdateProductRequest(const contract::UpdateProductRequest* req) const = 0;
  virtual Status ValidateListProductsRequest(const contract::ListProductsRequest* req) const = 0;
};

}  // namespace korvel::validator
