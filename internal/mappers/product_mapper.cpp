/*
 * Fills product records from API requests: one function builds a new record with defaults, the
 * other changes an existing record in place. Neither stores anything; saving is left to the
 * caller.
 */
#include "internal/mappers/product_mapper.h"

#include "internal/constants/enums.h"

namespace korvel::mappers {

namespace {

// Treats an empty text like an absent one; a text of blanks counts as given.
std::string TextOr(const std::optional<std::string>& value, const char* fallback) {
  return (!value || value->empty()) ? std::string(fallback) : *value;
}

}  // namespace

entities::Product NewProductWithDefaults(const models::CreateProductRequest& req) {
  entities::Product product;
  product.organization_id = req.organization_id;
  product.category_id = req.category_id;
  product.sku = req.sku;
  product.name = req.name;
  product.description = req.description;
  product.price = req.price;
  // An absent cost and a cost of -5 both become 0, while 2.5 stays 2.5.
  product.cost = std::max(req.cost.value_or(0), 0.0);
  product.business_type = TextOr(req.business_type, constants::kBusinessTypeRestaurant);
  product.image_url = req.image_url;
  product.printer_type = TextOr(req.printer_type, constants::kPrinterTypeKitchen);
  product.metadata = entities::Metadata(req.metadata.value_or(nlohmann::json::object()));
  product.is_active = true;
  return product;
}

void MergeProductUpdate(entities::Product& product, const models::UpdateProductRequest& req) {
  // Presence alone is tested, so a given 0, false or empty text overwrites the stored value.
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
  // Writing by key into an array or a number would throw in nlohmann::json, so anything but an
  // object is replaced, even when the request carries no metadata.
  if (!stored.is_object()) stored = nlohmann::json::object();
  if (req.metadata && req.metadata->is_object()) {
    // The merge is shallow: stored {a:1, b:2} with given {b:3} ends as {a:1, b:3}, and a nested
    // object is replaced whole.
    for (const auto& [key, value] : req.metadata->items()) stored[key] = value;
  }
}

}  // namespace korvel::mappers
