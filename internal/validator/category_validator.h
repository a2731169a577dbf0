#pragma once

#include <memory>

#include "internal/contract/category.h"
#include "internal/util/error.h"
#include "internal/validator/rule_checker.h"

namespace korvel::validator {

// Request checks of the category endpoints. A failure's message is the reason and its `code`
// the error code; the first failed rule wins. Lengths count bytes.
class CategoryValidator {
 public:
  virtual ~CategoryValidator() = default;
  virtual Status ValidateCreateCategoryRequest(
      const contract::CreateCategoryRequest* req) const = 0;
  virtual Status ValidateUpdateCategoryRequest(
      const contract::UpdateCategoryRequest* req) const = 0;
  virtual Status ValidateListCategoriesRequest(
      const contract::ListCategoriesRequest* req) const = 0;
};

// The bounds of the checks below as declared rules, read by the API document only: the checks
// run as written and their texts and codes are the replies'. See RulesFor (rule_checker.h).
const RecordRules& CreateCategoryRules();
const RecordRules& UpdateCategoryRules();

std::unique_ptr<CategoryValidator> NewCategoryValidator();

}  // namespace korvel::validator
