#pragma once

#include <optional>
#include <string>

#include "internal/contract/category.h"
#include "internal/util/uuid.h"

namespace korvel::models {

// A new category of an organization: the body's business type and metadata are not carried
// over (every category is stored as a restaurant category with sort order 0).
struct CreateCategoryRequest {
  util::Uuid organization_id;
  std::string name;
  std::optional<std::string> description;
};

// Only name and description of an update body are applied.
using UpdateCategoryRequest = contract::UpdateCategoryRequest;
using CategoryResponse = contract::CategoryResponse;

}  // namespace korvel::models
