/*
 * Converts stock records to JSON and reads the create, update, adjust and list requests. The body
 * binders parse an object, read its keys and return an error from either step, while the list
 * binder takes its values from the query and always returns a record. They check form only;
 * whether the values make sense is not decided here.
 */
#include "internal/contract/inventory.h"

#include <utility>

#include "internal/http/binding.h"

namespace korvel::contract {

Json InventoryResponse::ToJson() const {
  Json out = Json::object();
  out["id"] = id.ToString();
  out["outlet_id"] = outlet_id.ToString();
  out["product_id"] = product_id.ToString();
  out["quantity"] = quantity;
  out["reorder_level"] = reorder_level;
  out["is_low_stock"] = is_low_stock;
  out["updated_at"] = util::FormatRFC3339(updated_at);
  return out;
}

// Gives a bare array, [] when there are no records; ListInventoryResponse::ToJson wraps it with
// the paging keys.
Json InventoryListToJson(const std::vector<InventoryResponse>& records) {
  Json list = Json::array();
  for (const auto& r : records) list.push_back(r.ToJson());
  return list;
}

Json ListInventoryResponse::ToJson() const {
  Json out = Json::object();
  out["inventory"] = InventoryListToJson(inventory);
  out["total_count"] = total_count;
  out["page"] = page;
  out["limit"] = limit;
  out["total_pages"] = total_pages;
  return out;
}

Result<CreateInventoryRequest> BindCreateInventoryRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  CreateInventoryRequest req;
  binding::ObjectReader r(*object);
  r.Uuid("outlet_id", req.outlet_id)
      .Uuid("product_id", req.product_id)
      .Int("quantity", req.quantity)
      .Int("reorder_level", req.reorder_level);
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

Result<UpdateInventoryRequest> BindUpdateInventoryRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  UpdateInventoryRequest req;
  binding::ObjectReader r(*object);
  // Both targets are optionals, so a quantity sent as 0 stays distinct from one not given, and
  // HasAnyField relies on that difference.
  r.Int("quantity", req.quantity).Int("reorder_level", req.reorder_level);
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

Result<AdjustInventoryRequest> BindAdjustInventoryRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  AdjustInventoryRequest req;
  binding::ObjectReader r(*object);
  // delta is signed, so -5 binds as well as 5; neither a zero delta nor an empty reason is turned
  // away here.
  r.Uuid("product_id", req.product_id)
      .Uuid("outlet_id", req.outlet_id)
      .Int("delta", req.delta)
      .String("reason", req.reason);
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

ListInventoryRequest BindListInventoryRequest(const http::Request& req) {
  ListInventoryRequest out;
  out.page = binding::QueryInt(req, "page", 1);
  out.limit = binding::QueryInt(req, "limit", 10);
  out.search = binding::QueryString(req, "search").value_or("");
  // With a plain record as the return type, a malformed id cannot be reported from here, unlike
  // outlet_id in the analytics binders.
  out.outlet_id = binding::QueryUuid(req, "outlet_id");
  out.product_id = binding::QueryUuid(req, "product_id");
  out.category_id = binding::QueryUuid(req, "category_id");
  // The two stock flags are read independently, so a query may set both; the binder does not
  // choose between them.
  out.low_stock_only = binding::QueryBool(req, "low_stock_only");
  out.zero_stock_only = binding::QueryBool(req, "zero_stock_only");
  return out;
}

}  // namespace korvel::contract
