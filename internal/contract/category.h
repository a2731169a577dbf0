#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "internal/contract/response.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// Body of POST /categories. `business_type` is checked but not stored; `metadata` is ignored.
struct CreateCategoryRequest {
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> business_type;
  std::optional<nlohmann::json> metadata;
};

// Body of PUT /categories/:id; a key that is absent or null is not given.
struct UpdateCategoryRequest {
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> business_type;
  std::optional<nlohmann::json> metadata;

  bool HasAnyField() const { return name || description || business_type || metadata; }
};

// Built from the query string of GET /categories.
struct ListCategoriesRequest {
  util::Uuid organization_id;
  std::string business_type;
  std::string search;
  int64_t page = 1;
  int64_t limit = 10;
};

struct CategoryResponse {
  util::Uuid id;
  util::Uuid organization_id;
  std::string name;
  std::optional<std::string> description;
  std::string business_type;
  Json metadata = Json::object();
  util::Time created_at{};
  util::Time updated_at{};

  Json ToJson() const;
};

struct ListCategoriesResponse {
  std::vector<CategoryResponse> categories;
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  int64_t total_pages = 0;

  Json ToJson() const;
};

// Bind the JSON bodies; a failure's text is the binder's.
Result<CreateCategoryRequest> BindCreateCategoryRequest(const std::string& body);
Result<UpdateCategoryRequest> BindUpdateCategoryRequest(const std::string& body);

}  // namespace korvel::contract
