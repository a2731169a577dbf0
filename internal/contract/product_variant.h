#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "internal/entities/product_variant.h"
#include "internal/util/error.h"
#include "internal/util/fields.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// A new variant; also the shape of one entry of `variants` in a product create body.
struct CreateProductVariantRequest {
  util::Uuid product_id;
  std::string name;
  // A plain number starting at 0, as is cost: the record cannot show whether the body sent 0 or
  // left the key out.
  double price_modifier = 0;
  double cost = 0;
  std::optional<nlohmann::json> metadata;

  static constexpr auto Fields() {
    using R = CreateProductVariantRequest;
    return std::tuple{fields::Key("product_id", &R::product_id), fields::Key("name", &R::name),
                      fields::Key("price_modifier", &R::price_modifier),
                      fields::Key("cost", &R::cost), fields::Key("metadata", &R::metadata)};
  }
};

// Every field is optional: only the given ones change.
struct UpdateProductVariantRequest {
  std::optional<std::string> name;
  std::optional<double> price_modifier;
  std::optional<double> cost;
  std::optional<nlohmann::json> metadata;

  // There is no product_id key, so an update body has no field for moving a variant to another
  // product.
  static constexpr auto Fields() {
    using R = UpdateProductVariantRequest;
    return std::tuple{fields::Key("name", &R::name),
                      fields::Key("price_modifier", &R::price_modifier),
                      fields::Key("cost", &R::cost), fields::Key("metadata", &R::metadata)};
  }
  // Lets a caller detect an update that gives nothing to change before acting on it.
  bool HasAnyField() const { return fields::AnyGiven(*this); }
};

// A variant is shown as its stored row.
using ProductVariantResponse = entities::ProductVariant;

inline Result<CreateProductVariantRequest> BindCreateProductVariantRequest(
    const std::string& body) {
  return fields::Bind<CreateProductVariantRequest>(body);
}
inline Result<UpdateProductVariantRequest> BindUpdateProductVariantRequest(
    const std::string& body) {
  return fields::Bind<UpdateProductVariantRequest>(body);
}

}  // namespace korvel::contract
