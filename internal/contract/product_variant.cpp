/*
 * Writes a variant as JSON and reads the bodies that create or update one. The create keys are
 * read in a helper that works on a reader handed in by the caller, so it serves both a body of its
 * own and an entry nested in a product body.
 */
#include "internal/contract/product_variant.h"

namespace korvel::contract {

Json ProductVariantResponse::ToJson() const {
  Json j = Json::object();
  j["id"] = id.ToString();
  j["product_id"] = product_id.ToString();
  j["name"] = name;
  j["price_modifier"] = price_modifier;
  j["cost"] = cost;
  j["metadata"] = metadata;
  j["created_at"] = util::FormatRFC3339(created_at);
  j["updated_at"] = util::FormatRFC3339(updated_at);
  return j;
}

// Only reads the keys and does not call Finish(): whoever owns the reader must do that. The binder
// below does so right after this call, before it returns the request.
void ReadCreateProductVariantRequest(binding::ObjectReader& r, CreateProductVariantRequest& out) {
  r.Uuid("product_id", out.product_id)
      .String("name", out.name)
      .Double("price_modifier", out.price_modifier)
      .Double("cost", out.cost)
      .Object("metadata", out.metadata);
}

Result<CreateProductVariantRequest> BindCreateProductVariantRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  CreateProductVariantRequest req;
  binding::ObjectReader r(*object);
  ReadCreateProductVariantRequest(r, req);
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

Result<UpdateProductVariantRequest> BindUpdateProductVariantRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  UpdateProductVariantRequest req;
  binding::ObjectReader r(*object);
  r.String("name", req.name)
      .Double("price_modifier", req.price_modifier)
      .Double("cost", req.cost)
      .Object("metadata", req.metadata);
  // Checked before the request is returned, so a caller never receives one whose reading failed.
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

}  // namespace korvel::contract
