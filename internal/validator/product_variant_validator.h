#pragma once

#include <memory>
#include <optional>

#include "internal/contract/product_variant.h"
#include "internal/util/error.h"
#include "internal/validator/rule_checker.h"

namespace korvel::validator {

// Request checks of the variant operations. A failure's message is the reason and its `code`
// the error code; the first failed rule wins. Lengths count bytes. Price modifier and cost are
// checked only to fit their columns, either sign (a price modifier may be negative); metadata
// is not checked.
class ProductVariantValidator {
 public:
  virtual ~ProductVariantValidator() = default;
  virtual Status ValidateCreateProductVariantRequest(
      const contract::CreateProductVariantRequest* req) const = 0;
  virtual Status ValidateUpdateProductVariantRequest(
      const contract::UpdateProductVariantRequest* req) const = 0;
};

// The price modifier and cost of a variant, where given, each at most 99,999,999.99 in size;
// also the check of the variants of a product create body.
Status CheckVariantAmounts(const std::optional<double>& price_modifier,
                           const std::optional<double>& cost);

// The bounds of these checks as declared rules, read by the API document only: the checks run
// as written and their texts and codes are the replies'. See RulesFor (rule_checker.h). A new
// variant's body is also an entry of a product create body, whose check takes any name, so
// only the amounts are declared for it.
const RecordRules& CreateProductVariantRules();
const RecordRules& UpdateProductVariantRules();

std::unique_ptr<ProductVariantValidator> NewProductVariantValidator();

}  // namespace korvel::validator
