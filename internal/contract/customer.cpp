#include "internal/contract/customer.h"

#include <utility>

#include "internal/util/binding.h"

namespace korvel::contract {

Json CustomerResponse::ToJson() const {
  Json out = Json::object();
  out["id"] = id.ToString();
  out["organization_id"] = organization_id.ToString();
  out["name"] = name;
  if (email) out["email"] = *email;
  if (phone) out["phone"] = *phone;
  if (address) out["address"] = *address;
  out["is_default"] = is_default;
  out["is_active"] = is_active;
  out["metadata"] = Json(metadata);
  out["created_at"] = util::FormatRFC3339(created_at);
  out["updated_at"] = util::FormatRFC3339(updated_at);
  return out;
}

Json PaginatedCustomerResponse::ToJson() const {
  Json out = Json::object();
  Json list = Json::array();
  for (const auto& c : data) list.push_back(c.ToJson());
  out["data"] = std::move(list);
  out["total_count"] = total_count;
  out["page"] = page;
  out["limit"] = limit;
  out["total_pages"] = total_pages;
  return out;
}

Result<CreateCustomerRequest> BindCreateCustomerRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  CreateCustomerRequest req;
  binding::ObjectReader r(*object);
  r.String("name", req.name)
      .String("email", req.email)
      .String("phone", req.phone)
      .String("address", req.address);
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

Result<UpdateCustomerRequest> BindUpdateCustomerRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  UpdateCustomerRequest req;
  binding::ObjectReader r(*object);
  r.String("name", req.name)
      .String("email", req.email)
      .String("phone", req.phone)
      .String("address", req.address)
      .Bool("is_active", req.is_active);
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

Result<SetDefaultCustomerRequest> BindSetDefaultCustomerRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  SetDefaultCustomerRequest req;
  binding::ObjectReader r(*object);
  r.Uuid("customer_id", req.customer_id);
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

ListCustomersRequest BindListCustomersRequest(const http::Request& req) {
  ListCustomersRequest out;
  out.page = binding::QueryInt(req, "page", 1);
  out.limit = binding::QueryInt(req, "limit", 10);
  out.search = binding::QueryString(req, "search").value_or("");
  out.sort_by = binding::QueryString(req, "sort_by").value_or("");
  out.sort_order = binding::QueryString(req, "sort_order").value_or("");
  out.is_active = binding::QueryBool(req, "is_active");
  out.is_default = binding::QueryBool(req, "is_default");
  return out;
}

}  // namespace korvel::contract
