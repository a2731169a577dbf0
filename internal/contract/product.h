#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "internal/contract/product_variant.h"
#include "internal/entities/product.h"
#include "internal/util/error.h"
#include "internal/util/fields.h"
#include "internal/util/reply_types.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// The keys a create and an update body share, in body order.
template <class R>
constexpr auto ProductBodyFields() {
  return std::tuple{
      fields::Key("category_id", &R::category_id),
      fields::Key("sku", &R::sku),
      fields::Key("name", &R::name),
      fields::Key("description", &R::description),
      fields::Key("price", &R::price),
      fields::Key("cost", &R::cost),
      fields::Key("business_type", &R::business_type),
      fields::Key("image_url", &R::image_url),
      fields::Key("printer_type", &R::printer_type),
      fields::Key("metadata", &R::metadata),
      fields::Key("is_active", &R::is_active),
  };
}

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

  static constexpr auto Fields() {
    using R = CreateProductRequest;
    return std::tuple_cat(ProductBodyFields<R>(),
                          std::tuple{fields::Key("variants", &R::variants),
                                     fields::Key("initial_stock", &R::initial_stock),
                                     fields::Key("reorder_level", &R::reorder_level),
                                     fields::Key("create_inventory", &R::create_inventory)});
  }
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

  // The keys of a create body but variants, initial stock and inventory creation.
  static constexpr auto Fields() {
    using R = UpdateProductRequest;
    return std::tuple_cat(ProductBodyFields<R>(),
                          std::tuple{fields::Key("reorder_level", &R::reorder_level)});
  }
  bool HasAnyField() const { return fields::AnyGiven(*this); }
};

// GET /products: the list filter (the caller's organization and the query's filters) and the
// page asked for.
struct ListProductsRequest : entities::ProductListFilter {
  int64_t page = 1;
  int64_t limit = 10;
};

// A product is shown as its stored row, with its variants under "variants" when it has any.
using ProductResponse = entities::Product;

struct ListProductsResponse {
  std::vector<ProductResponse> products;
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  int64_t total_pages = 0;

  static constexpr auto Fields() {
    using R = ListProductsResponse;
    return std::tuple{fields::Key("products", &R::products),
                      fields::Key("total_count", &R::total_count), fields::Key("page", &R::page),
                      fields::Key("limit", &R::limit), fields::Key("total_pages", &R::total_pages)};
  }
  Json ToJson() const { return fields::ToJson(*this); }
};

inline Result<CreateProductRequest> BindCreateProductRequest(const std::string& body) {
  return fields::Bind<CreateProductRequest>(body);
}
inline Result<UpdateProductRequest> BindUpdateProductRequest(const std::string& body) {
  return fields::Bind<UpdateProductRequest>(body);
}

}  // namespace korvel::contract
