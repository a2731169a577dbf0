/*
 * Writes payment methods and their paged list as JSON, and builds requests from JSON bodies and
 * from the query string. The two body binders can fail: they pass on the parse error or the
 * reader's error and return a request only after Finish() succeeds. The query binder has no error
 * path and always returns a request.
 */
#include "internal/contract/payment_method.h"

#include <utility>

#include "internal/http/binding.h"

namespace korvel::contract {

Json PaymentMethodResponse::ToJson() const {
  Json out = Json::object();
  out["id"] = id.ToString();
  out["organization_id"] = organization_id.ToString();
  out["name"] = name;
  out["type"] = type;
  // Without a processor the key is left out instead of being sent as null; a processor set to ""
  // is still written.
  if (processor) out["processor"] = *processor;
  // An absent value, a JSON null and an empty container all drop the key: {} and [] are left out,
  // while {"a":1} is written. The optional is tested first because the two later tests dereference
  // it.
  if (configuration && !configuration->is_null() && !configuration->empty()) {
    out["configuration"] = Json(*configuration);
  }
  out["is_active"] = is_active;
  out["created_at"] = util::FormatRFC3339(created_at);
  out["updated_at"] = util::FormatRFC3339(updated_at);
  return out;
}

Json ListPaymentMethodsResponse::ToJson() const {
  Json out = Json::object();
  Json list = Json::array();
  for (const auto& m : payment_methods) list.push_back(m.ToJson());
  out["payment_methods"] = std::move(list);
  out["total_count"] = total_count;
  out["page"] = page;
  out["limit"] = limit;
  out["total_pages"] = total_pages;
  return out;
}

Result<CreatePaymentMethodRequest> BindCreatePaymentMethodRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  CreatePaymentMethodRequest req;
  binding::ObjectReader r(*object);
  r.Uuid("organization_id", req.organization_id)
      .String("name", req.name)
      .String("type", req.type)
      .String("processor", req.processor)
      .Object("configuration", req.configuration)
      .Bool("is_active", req.is_active);
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

Result<UpdatePaymentMethodRequest> BindUpdatePaymentMethodRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  UpdatePaymentMethodRequest req;
  binding::ObjectReader r(*object);
  r.String("name", req.name)
      .String("type", req.type)
      .String("processor", req.processor)
      .Object("configuration", req.configuration)
      .Bool("is_active", req.is_active);
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

ListPaymentMethodsRequest BindListPaymentMethodsRequest(const http::Request& req) {
  ListPaymentMethodsRequest out;
  // The last argument is the fallback, so a query without page or limit asks for page 1 with 10
  // entries.
  out.page = binding::QueryInt(req, "page", 1);
  out.limit = binding::QueryInt(req, "limit", 10);
  out.organization_id = binding::QueryUuid(req, "organization_id");
  // An empty text counts as not given: "?search=" leaves the filter as it was constructed, just
  // like a query without the key. The type filter below follows the same rule.
  if (auto search = binding::QueryString(req, "search"); search && !search->empty()) {
    out.search = *search;
  }
  if (auto type = binding::QueryString(req, "type"); type && !type->empty()) out.type = *type;
  out.is_active = binding::QueryBool(req, "is_active");
  return out;
}

}  // namespace korvel::contract
