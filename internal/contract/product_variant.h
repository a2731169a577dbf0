#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "internal/contract/response.h"
#include "internal/util/binding.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// A new variant; also the shape of one entry of `variants` in a product create body.
struct CreateProductVariantRequest {
  util::Uuid product_id;
  std::string name;
  double price_modifier = 0;
  double cost = 0;
  std::optional<nlohmann::json> metadata;
};

// Every field is optional: only the given ones change.
struct UpdateProductVariantRequest {
  std::optional<std::string> name;
  std::optional<double> price_modifier;
  std::optional<double> cost;
  std::optional<nlohmann::json> metadata;

  bool HasAnyField() const { return name || price_modifier || cost || metadata; }
};

struct ProductVariantResponse {
  util::Uuid id;
  util::Uuid product_id;
  std::string name;
  double price_modifier = 0;
  double cost = 0;
  Json metadata = Json::object();
  util::Time created_at{};
  util::Time updated_at{};

  Json ToJson() const;
};

// Reads the keys of one variant body from `r` into `out`.
void ReadCreateProductVariantRequest(binding::ObjectReader& r, CreateProductVariantRequest& out);

Result<CreateProductVariantRequest> BindCreateProductVariantRequest(const std::string& body);
Result<UpdateProductVariantRequest> BindUpdateProductVariantRequest(const std::string& body);

}  // namespace korvel::contract
