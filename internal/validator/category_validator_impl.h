/*
 * Declares the concrete category checks behind the CategoryValidator interface; the class has no
 * data members, and its const methods read each request through a pointer to const.
 */
#pragma once

#include "internal/validator/category_validator.h"

namespace korvel::validator {

class CategoryValidatorImpl final : public CategoryValidator {
 public:
  Status ValidateCreateCategoryRequest(const contract::CreateCategoryRequest* req) const override;
  Status ValidateUpdateCategoryRequest(const contract::UpdateCategoryRequest* req) const override;
  Status ValidateListCategoriesRequest(const contract::ListCategoriesRequest* req) const override;
};

}  // namespace korvel::validator
