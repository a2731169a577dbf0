/*
 * Reads the customer list query into a request; it returns the record directly, so it cannot
 * report a bad value as a failure.
 */
#include "internal/contract/customer.h"

#include <utility>

#include "internal/http/binding.h"

namespace korvel::contract {

ListCustomersRequest BindListCustomersRequest(const http::Request& req) {
  ListCustomersRequest out;
  // The fallbacks match the struct's defaults; no range is enforced here.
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
