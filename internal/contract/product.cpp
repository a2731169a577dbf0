/*
 * Converts products between JSON and their records: replies for one product or a page of them, and
 * requests from create and update bodies. A page is built by calling the single-product writer for
 * each entry, so both replies show a product alike. Each binder parses the body, fills the request
 * through one reader and returns it only if Finish() succeeds. A create body may also carry
 * variants, which are read by the function that reads a variant sent on its own.
 */
#include "internal/contract/product.h"

#include "internal/util/binding.h"

namespace korvel::contract {

namespace {
// Gives an absent text as null so that its key stays in the reply; a present but empty text stays
// "".
Json OptText(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}
}  // namespace

Json ProductResponse::ToJson() const {
  Json j = Json::object();
  j["id"] = id.ToString();
  j["organization_id"] = organization_id.ToString();
  j["category_id"] = category_id.ToString();
  j["sku"] = OptText(sku);
  j["name"] = name;
  j["description"] = OptText(description);
  j["price"] = price;
  j["cost"] = cost;
  j["business_type"] = business_type;
  j["image_url"] = OptText(image_url);
  j["printer_type"] = printer_type;
  j["metadata"] = metadata;
  j["is_active"] = is_active;
  j["created_at"] = util::FormatRFC3339(created_at);
  j["updated_at"] = util::FormatRFC3339(updated_at);
  // A product without variants has no "variants" key at all, not an empty array, so a client must
  // allow for its absence.
  if (!variants.empty()) {
    Json list = Json::array();
    for (const auto& v : variants) list.push_back(v.ToJson());
    j["variants"] = std::move(list);
  }
  return j;
}

Json ListProductsResponse::ToJson() const {
  Json list = Json::array();
  for (const auto& p : products) list.push_back(p.ToJson());
  Json j = Json::object();
  // The array is moved because it is not used again; with no products the reply still holds
  // "products" as [].
  j["products"] = std::move(list);
  j["total_count"] = total_count;
  j["page"] = page;
  j["limit"] = limit;
  j["total_pages"] = total_pages;
  return j;
}

Result<CreateProductRequest> BindCreateProductRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  CreateProductRequest req;
  binding::ObjectReader r(*object);
  r.Uuid("category_id", req.category_id)
      .String("sku", req.sku)
      .String("name", req.name)
      .String("description", req.description)
      .Double("price", req.price)
      .Double("cost", req.cost)
      .String("business_type", req.business_type)
      .String("image_url", req.image_url)
      .String("printer_type", req.printer_type)
      .Object("metadata", req.metadata)
      .Bool("is_active", req.is_active)
      .ObjectList("variants", req.variants,
                  [](binding::ObjectReader& e, CreateProductVariantRequest& v) {
                    // Runs for the entries of the list with the entry's own reader, so a change to
                    // the variant keys reaches product creation as well.
                    ReadCreateProductVariantRequest(e, v);
                  })
      .Int("initial_stock", req.initial_stock)
      .Int("reorder_level", req.reorder_level)
      .Bool("create_inventory", req.create_inventory);
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

Result<UpdateProductRequest> BindUpdateProductRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  UpdateProductRequest req;
  binding::ObjectReader r(*object);
  // Here category_id, name and price go into optionals, which keeps a price of 0 distinct from no
  // price. In the create request price is a plain number that starts at 0.
  r.Uuid("category_id", req.category_id)
      .String("sku", req.sku)
      .String("name", req.name)
      .String("description", req.description)
      .Double("price", req.price)
      .Double("cost", req.cost)
      .String("business_type", req.business_type)
      .String("image_url", req.image_url)
      .String("printer_type", req.printer_type)
      .Object("metadata", req.metadata)
      .Bool("is_active", req.is_active)
      .Int("reorder_level", req.reorder_level);
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

}  // namespace korvel::contract
