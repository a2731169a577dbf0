#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::models {

struct CreateCategoryRequest {
  util::Uuid organization_id;
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> image_url;  // stored under metadata "image_url"
  int64_t sort_order = 0;                // stored under metadata "sort_order"
};

// Only the given fields change.
struct UpdateCategoryRequest {
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> image_url;
  std::optional<int64_t> sort_order;
  std::optional<bool> is_active;
};

struct CategoryResponse {
  util::Uuid id;
  util::Uuid organization_id;
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> image_url;
  int64_t sort_order = 0;
  bool is_active = true;
  util::Time created_at{};
  util::Time updated_at{};
};

}  // namespace korvel::models
