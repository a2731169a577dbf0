/*
 * Writes categories and their paged list as JSON, and reads the create and update bodies. Both
 * binders parse the text into an object, pull the keys through a chained ObjectReader, and return
 * the request only if Finish succeeds.
 */
#include "internal/contract/category.h"

#include "internal/util/binding.h"

namespace korvel::contract {

Json CategoryResponse::ToJson() const {
  Json j = Json::object();
  j["id"] = id.ToString();
  j["organization_id"] = organization_id.ToString();
  j["name"] = name;
  // Keeps the key in the reply with null when there is no description. Both branches are Json
  // because the conditional operator needs a common type.
  j["description"] = description ? Json(*description) : Json(nullptr);
  j["business_type"] = business_type;
  j["metadata"] = metadata;
  j["created_at"] = util::FormatRFC3339(created_at);
  j["updated_at"] = util::FormatRFC3339(updated_at);
  return j;
}

Json ListCategoriesResponse::ToJson() const {
  Json list = Json::array();
  for (const auto& c : categories) list.push_back(c.ToJson());
  Json j = Json::object();
  j["categories"] = std::move(list);
  j["total_count"] = total_count;
  j["page"] = page;
  j["limit"] = limit;
  j["total_pages"] = total_pages;
  return j;
}

Result<CreateCategoryRequest> BindCreateCategoryRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  CreateCategoryRequest req;
  binding::ObjectReader r(*object);
  r.String("name", req.name)
      .String("description", req.description)
      .String("business_type", req.business_type)
      .Object("metadata", req.metadata);
  // The chained reads hand back no status of their own, so a failure among them is picked up here.
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

Result<UpdateCategoryRequest> BindUpdateCategoryRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  UpdateCategoryRequest req;
  binding::ObjectReader r(*object);
  r.String("name", req.name)
      .String("description", req.description)
      .String("business_type", req.business_type)
      .Object("metadata", req.metadata);
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

}  // namespace korvel::contract
