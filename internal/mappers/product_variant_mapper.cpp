/*
 * Turns a stored product variant into its API reply, copying all fields but the metadata as they
 * are.
 */
#include "internal/mappers/product_variant_mapper.h"

namespace korvel::mappers {

models::ProductVariantResponse ProductVariantEntityToResponse(
    const entities::ProductVariant& variant) {
  models::ProductVariantResponse out;
  out.id = variant.id;
  out.product_id = variant.product_id;
  out.name = variant.name;
  out.price_modifier = variant.price_modifier;
  out.cost = variant.cost;
  // The default {} steps in for absent metadata only; a stored JSON null is passed on.
  out.metadata = contract::Json(variant.metadata.Value().value_or(nlohmann::json::object()));
  out.created_at = variant.created_at;
  out.updated_at = variant.updated_at;
  return out;
}

}  // namespace korvel::mappers
