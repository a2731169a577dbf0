#pragma once

#include <memory>

#include "internal/contract/product.h"
#include "internal/util/error.h"
#include "internal/validator/rule_checker.h"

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

// The bounds of the checks below as declared rules, read by the API document only: the checks
// run as written and their texts and codes are the replies'. See RulesFor (rule_checker.h).
const RecordRules& CreateProductRules();
const RecordRules& UpdateProductRules();

std::unique_ptr<ProductValidator> NewProductValidator();

}  // namespace korvel::validator
