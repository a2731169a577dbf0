#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "internal/entities/category.h"
#include "internal/util/error.h"
#include "internal/util/fields.h"
#include "internal/util/reply_types.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// Body of POST /categories. `business_type` is checked but not stored; `metadata` is ignored.
struct CreateCategoryRequest {
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> business_type;
  std::optional<nlohmann::json> metadata;

  static constexpr auto Fields() {
    using R = CreateCategoryRequest;
    return std::tuple{fields::Key("name", &R::name), fields::Key("description", &R::description),
                      fields::Key("business_type", &R::business_type),
                      fields::Key("metadata", &R::metadata)};
  }
};

// Body of PUT /categories/:id; a key that is absent or null is not given.
struct UpdateCategoryRequest {
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> business_type;
  std::optional<nlohmann::json> metadata;

  static constexpr auto Fields() {
    using R = UpdateCategoryRequest;
    return std::tuple{fields::Key("name", &R::name), fields::Key("description", &R::description),
                      fields::Key("business_type", &R::business_type),
                      fields::Key("metadata", &R::metadata)};
  }
  bool HasAnyField() const { return fields::AnyGiven(*this); }
};

// GET /categories: the list filter (the caller's organization, business type and search when
// given) and the page asked for.
struct ListCategoriesRequest : entities::CategoryListFilter {
  int64_t page = 1;
  int64_t limit = 10;
};

// A category is shown as its stored row (keys in column order); see
// mappers::CategoryShownAsRestaurant for what every reply overrides.
using CategoryResponse = entities::Category;

struct ListCategoriesResponse {
  std::vector<CategoryResponse> categories;
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  int64_t total_pages = 0;

  static constexpr auto Fields() {
    using R = ListCategoriesResponse;
    return std::tuple{
        fields::Key("categories", &R::categories),
        fields::Key("total_count", &R::total_count),
        fields::Key("page", &R::page),
        fields::Key("limit", &R::limit),
        fields::Key("total_pages", &R::total_pages),
    };
  }
  Json ToJson() const { return fields::ToJson(*this); }
};

// Bind the JSON bodies; a failure's text is the binder's.
inline Result<CreateCategoryRequest> BindCreateCategoryRequest(const std::string& body) {
  return fields::Bind<CreateCategoryRequest>(body);
}
inline Result<UpdateCategoryRequest> BindUpdateCategoryRequest(const std::string& body) {
  return fields::Bind<UpdateCategoryRequest>(body);
}

}  // namespace korvel::contract
