#pragma once

#include "internal/contract/product_variant.h"
#include "internal/util/error.h"

namespace korvel::validator {

// Request checks of the variant operations. A failure's message is the reason and its `code`
// the error code; the first failed rule wins. Lengths count bytes. Price modifier, cost and
// metadata are not checked: a price modifier may be negative.
class ProductVariantValidator {
 public:
  virtual ~ProductVariantValidator() = default;
  virtual Status ValidateCreateProductVariantRequest(
      const contract::CreateProductVariantRequest* req) const = 0;
  virtual Status ValidateUpdateProductVariantRequest(
      const contract::UpdateProductVariantRequest* req) const = 0;
};

}  // namespace korvel::validator
