#include "internal/mappers/product_mapper.h"

#include "internal/constants/enums.h"
#include "internal/mappers/product_variant_mapper.h"

namespace korvel::mappers {

models::ProductResponse ProductEntityToResponse(const entities::Product& product) {
  models::ProductResponse out;
  out.id = product.id;
  out.organization_id = product.organization_id;
  out.category_id = product.category_id;
  out.sku = product.sku;
  out.name = product.name;
  out.description = product.description;
  out.price = product.price;
  out.cost = product.cost;
  out.business_type = product.business_type;
  out.image_url = product.image_url;
  out.printer_type = product.printer_type;
  out.metadata = product.metadata.Value().value_or(nlohmann::json::object());
  out.is_active = product.is_active;
  out.created_at = product.created_at;
  out.updated_at = product.updated_at;
  out.variants.reserve(product.ProductVariants.size());
  for (const auto& variant : product.ProductVariants) {
    out.variants.push_back(ProductVariantEntityToResponse(variant));
  }
  return out;
}

entities::Product CreateProductRequestToEntity(const models::CreateProductRequest& req) {
  entities::Product product;
  product.organization_id = req.organization_id;
  product.category_id = req.category_id;
  product.sku = req.sku;
  product.name = req.name;
  product.description = req.description;
  product.price = req.price;
  product.cost = req.cost < 0 ? 0 : req.cost;
  product.business_type =
      req.business_type.empty() ? constants::kBusinessTypeRestaurant : req.business_type;
  product.image_url = req.image_url;
  product.printer_type = (!req.printer_type || req.printer_type->empty())
                             ? std::string(constants::kPrinterTypeKitchen)
                             : *req.printer_type;
  product.metadata =
      entities::Metadata(req.metadata.is_null() ? nlohmann::json::object() : req.metadata);
  product.is_active = true;
  return product;
}

void UpdateProductEntityFromRequest(entities::Product& product,
                                    const models::UpdateProductRequest& req) {
  if (req.category_id) product.category_id = *req.category_id;
  if (req.sku) product.sku = *req.sku;
  if (req.name) product.name = *req.name;
  if (req.description) product.description = *req.description;
  if (req.price) product.price = *req.price;
  if (req.cost) product.cost = *req.cost;
  if (req.image_url) product.image_url = *req.image_url;
  if (req.printer_type) product.printer_type = *req.printer_type;
  if (req.is_active) product.is_active = *req.is_active;
  nlohmann::json& stored = product.metadata.Ensure();
  if (!stored.is_object()) stored = nlohmann::json::object();
  if (req.metadata.is_object()) {
    for (const auto& [key, value] : req.metadata.items()) stored[key] = value;
  }
}

}  // namespace korvel::mappers
