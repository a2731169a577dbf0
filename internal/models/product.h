#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "internal/models/product_variant.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::models {

struct CreateProductRequest {
  util::Uuid organization_id;
  util::Uuid category_id;
  std::optional<std::string> sku;
  std::string name;
  std::optional<std::string> description;
  double price = 0;
  double cost = 0;
  std::string business_type;
  std::optional<std::string> image_url;
  std::optional<std::string> printer_type;
  nlohmann::json metadata = nlohmann::json::object();
  std::vector<CreateProductVariantRequest> variants;
  std::optional<int64_t> initial_stock;
  std::optional<int64_t> reorder_level;
  bool create_inventory = false;
};

// Only the given fields change; the keys of `metadata` are merged into the stored object.
struct UpdateProductRequest {
  std::optional<util::Uuid> category_id;
  std::optional<std::string> sku;
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<double> price;
  std::optional<double> cost;
  std::optional<std::string> image_url;
  std::optional<std::string> printer_type;
  nlohmann::json metadata = nlohmann::json::object();
  std::optional<bool> is_active;
  std::optional<int64_t> reorder_level;
};

struct ProductResponse {
  util::Uuid id;
  util::Uuid organization_id;
  util::Uuid category_id;
  std::optional<std::string> sku;
  std::string name;
  std::optional<std::string> description;
  double price = 0;
  double cost = 0;
  std::string business_type;
  std::optional<std::string> image_url;
  std::string printer_type;
  nlohmann::json metadata = nlohmann::json::object();
  bool is_active = false;
  util::Time created_at{};
  util::Time updated_at{};
  std::vector<ProductVariantResponse> variants;
};

}  // namespace korvel::models
