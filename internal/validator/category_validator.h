#pragma once

#include "internal/contract/category.h"
#include "internal/util/error.h"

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

}  // namespace korvel::validator
