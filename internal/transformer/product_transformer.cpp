/*
 * Maps product bodies to internal requests and product records to API replies. Creation fills
 * defaults for absent optional fields, whereas an update passes most optional fields on unchanged.
 * Lists reuse the single-record conversion, so both replies have the same shape.
 */
#include "internal/transformer/product_transformer.h"

#include "internal/constants/enums.h"

namespace korvel::transformer {

models::CreateProductRequest CreateProductRequestToModel(
    const util::Uuid& organization_id, const contract::CreateProductRequest& req) {
  models::CreateProductRequest out;
  out.organization_id = organization_id;
  out.category_id = req.category_id;
  out.sku = req.sku;
  out.name = req.name;
  out.description = req.description;
  out.price = req.price;
  // An absent cost is stored in the request as 0, so later steps cannot tell it from a cost sent
  // as 0.
  out.cost = req.cost.value_or(0);
  out.business_type = req.business_type.value_or(constants::kBusinessTypeRestaurant);
  out.image_url = req.image_url;
  out.printer_type = req.printer_type;
  out.metadata = req.metadata.value_or(nlohmann::json::object());
  // Without variants in the body, the model's list keeps its default.
  if (req.variants) out.variants = *req.variants;
  out.initial_stock = req.initial_stock;
  out.reorder_level = req.reorder_level;
  out.create_inventory = req.create_inventory;
  return out;
}

models::UpdateProductRequest UpdateProductRequestToModel(
    const contract::UpdateProductRequest& req) {
  models::UpdateProductRequest out;
  out.category_id = req.category_id;
  out.sku = req.sku;
  out.name = req.name;
  out.description = req.description;
  out.price = req.price;
  // Unlike in creation, no default is applied: the cost is handed on just as the body gave it.
  out.cost = req.cost;
  out.image_url = req.image_url;
  out.printer_type = req.printer_type;
  // Metadata is the one field here that gets a default: an absent value and an empty object look
  // the same from this point on.
  out.metadata = req.metadata.value_or(nlohmann::json::object());
  out.is_active = req.is_active;
  out.reorder_level = req.reorder_level;
  return out;
}

contract::ProductResponse ProductModelResponseToResponse(const models::ProductResponse& res) {
  contract::ProductResponse out;
  out.id = res.id;
  out.organization_id = res.organization_id;
  out.category_id = res.category_id;
  out.sku = res.sku;
  out.name = res.name;
  out.description = res.description;
  out.price = res.price;
  out.cost = res.cost;
  out.business_type = res.business_type;
  out.image_url = res.image_url;
  out.printer_type = res.printer_type;
  out.metadata = contract::Json(res.metadata);
  out.is_active = res.is_active;
  out.created_at = res.created_at;
  out.updated_at = res.updated_at;
  out.variants = res.variants;
  return out;
}

std::vector<contract::ProductResponse> ProductsToResponses(
    const std::vector<models::ProductResponse>& res) {
  std::vector<contract::ProductResponse> out;
  out.reserve(res.size());
  // Keeps the order of the input; an empty input gives an empty list.
  for (const auto& p : res) out.push_back(ProductModelResponseToResponse(p));
  return out;
}

}  // namespace korvel::transformer
