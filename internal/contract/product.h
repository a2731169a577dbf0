#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "internal/contract/product_variant.h"
#include "internal/contract/response.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// Body of POST /products.
struct CreateProductRequest {
  util::Uuid category_id;
  std::optional<std::string> sku;
  std::string name;
  std::optional<std::string> description;
  double price = 0;
  std::optional<double> cost;
  std::optional<std::string> business_type;
  std::optional<std::string> image_url;
  std::optional<std::string> printer_type;
  std::optional<nlohmann::json> metadata;
  std::optional<bool> is_active;  // accepted; a new product is always active
  std::optional<std::vector<CreateProductVariantRequest>> variants;
  std::optional<int64_t> initial_stock;
  std::optional<int64_t> reorder_level;
  bool create_inventory = false;
};

// Body of PUT /products/:id; every key is optional. `business_type` is accepted but never
// applied.
struct UpdateProductRequest {
  std::optional<util::Uuid> category_id;
  std::optional<std::string> sku;
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<double> price;
  std::optional<double> cost;
  std::optional<std::string> business_type;
  std::optional<std::string> image_url;
  std::optional<std::string> printer_type;
  std::optional<nlohmann::json> metadata;
  std::optional<bool> is_active;
  std::optional<int64_t> reorder_level;

  bool HasAnyField() const {
    return category_id || sku || name || description || price || cost || business_type ||
           image_url || printer_type || metadata || is_active || reorder_level;
  }
};

// Built from the query string of GET /products.
struct ListProductsRequest {
  util::Uuid organization_id;
  std::optional<util::Uuid> category_id;
  std::string business_type;
  std::optional<bool> is_active;
  std::string search;
  std::optional<double> min_price;
  std::optional<double> max_price;
  int64_t page = 1;
  int64_t limit = 10;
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
  Json metadata = Json::object();
  bool is_active = false;
  util::Time created_at{};
  util::Time updated_at{};
  std::vector<ProductVariantResponse> variants;  // the key is left out when empty

  Json ToJson() const;
};

struct ListProductsResponse {
  std::vector<ProductResponse> products;
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  int64_t total_pages = 0;

  Json ToJson() const;
};

Result<CreateProductRequest> BindCreateProductRequest(const std::string& body);
Result<UpdateProductRequest> BindUpdateProductRequest(const std::string& body);

}  // namespace korvel::contract
