#pragma once

// The routes the standing probes walk. One line per route: a new route is probed by adding its
// line here (ids in the path as {placeholders}, filled with the records of one organization).

#include <string>
#include <vector>

namespace korvel::testing {

struct ProbeRoute {
  std::string method;
  std::string path;  // may hold {category}, {product}, {variant}, {customer}, {payment_method},
                     // {user}, {outlet}, {inventory}, {organization}, {order}, {payment}, {file},
                     // {register}, {session}
  std::string body;  // a well-formed body for POST and PUT ("" for none)
};

// A period of the reports (days are written DD-MM-YYYY) wide enough to hold every seeded
// record, and the same narrowed to one outlet.
inline const std::string kWholePeriod = "date_from=01-01-2020&date_to=31-12-2099";
inline const std::string kReportPeriod = "outlet_id={outlet}&" + kWholePeriod;
// The same for the journal export, whose days are written YYYY-MM-DD.
inline const std::string kJournalPeriod = "date_from=2020-01-01&date_to=2099-12-31";

// Every route behind the token guard (probe_list_test.cpp holds this list to the route table).
inline const std::vector<ProbeRoute>& GuardedRoutes() {
  static const std::vector<ProbeRoute> routes = {
      {"POST", "/api/v1/users",
       R"({"name":"Beta","email":"beta-user@example.com","password":"secret","role":"cashier"})"},
      {"GET", "/api/v1/users", ""},
      {"GET", "/api/v1/users/{user}", ""},
      {"PUT", "/api/v1/users/{user}", R"({"name":"Beta"})"},
      {"DELETE", "/api/v1/users/{user}", ""},
      {"PUT", "/api/v1/users/{user}/activate", ""},
      {"PUT", "/api/v1/users/{user}/deactivate", ""},
      {"PUT", "/api/v1/users/{user}/password",
       R"({"current_password":"x","new_password":"beta-secret"})"},
      {"GET", "/api/v1/organizations", ""},
      {"GET", "/api/v1/organizations/{organization}", ""},
      {"PUT", "/api/v1/organizations/{organization}", R"({"name":"Beta"})"},
      {"DELETE", "/api/v1/organizations/{organization}", ""},
      {"POST", "/api/v1/categories", R"({"name":"Beta"})"},
      {"GET", "/api/v1/categories", ""},
      {"GET", "/api/v1/categories/{category}", ""},
      {"PUT", "/api/v1/categories/{category}", R"({"name":"Beta"})"},
      {"DELETE", "/api/v1/categories/{category}", ""},
      {"POST", "/api/v1/products",
       R"({"category_id":"{category}","name":"Beta","price":1,"cost":1})"},
      {"GET", "/api/v1/products", ""},
      {"GET", "/api/v1/products/{product}", ""},
      {"PUT", "/api/v1/products/{product}", R"({"name":"Beta"})"},
      {"DELETE", "/api/v1/products/{product}", ""},
      {"GET", "/api/v1/products/{product}/variants", ""},
      // The body's product is not used: the path names the variant's product.
      {"POST", "/api/v1/products/{product}/variants",
       R"({"product_id":"{product}","name":"Beta","price_modifier":1})"},
      {"PUT", "/api/v1/products/{product}/variants/{variant}", R"({"name":"Beta","cost":1})"},
      {"DELETE", "/api/v1/products/{product}/variants/{variant}", ""},
      {"POST", "/api/v1/inventory",
       R"({"outlet_id":"{outlet}","product_id":"{product}","quantity":1,"reorder_level":1})"},
      {"GET", "/api/v1/inventory", ""},
      {"GET", "/api/v1/inventory/{inventory}", ""},
      {"PUT", "/api/v1/inventory/{inventory}", R"({"quantity":99,"reorder_level":9})"},
      {"DELETE", "/api/v1/inventory/{inventory}", ""},
      {"POST", "/api/v1/inventory/adjust",
       R"({"product_id":"{product}","outlet_id":"{outlet}","delta":5,"reason":"probe"})"},
      {"GET", "/api/v1/inventory/movements", ""},
      {"GET", "/api/v1/inventory/low-stock/{outlet}", ""},
      {"GET", "/api/v1/inventory/zero-stock/{outlet}", ""},
      {"POST", "/api/v1/payment-methods",
       R"({"organization_id":"{organization}","name":"Beta","type":"card"})"},
      {"GET", "/api/v1/payment-methods", ""},
      {"GET", "/api/v1/payment-methods/{payment_method}", ""},
      {"PUT", "/api/v1/payment-methods/{payment_method}", R"({"name":"Beta"})"},
      {"DELETE", "/api/v1/payment-methods/{payment_method}", ""},
      {"GET", "/api/v1/payment-methods/organization/{organization}/active", ""},
      {"GET", "/api/v1/outlets/list", ""},
      {"GET", "/api/v1/outlets/{outlet}", ""},
      {"PUT", "/api/v1/outlets/{outlet}", R"({"name":"Beta"})"},
      {"GET", "/api/v1/outlets/printer-setting/{outlet}", ""},
      {"PUT", "/api/v1/outlets/printer-setting/{outlet}",
       R"({"outlet_name":"Beta","footer":"Beta"})"},
      {"POST", "/api/v1/customers", R"({"name":"Beta"})"},
      {"GET", "/api/v1/customers", ""},
      {"GET", "/api/v1/customers/{customer}", ""},
      {"PUT", "/api/v1/customers/{customer}", R"({"name":"Beta"})"},
      {"DELETE", "/api/v1/customers/{customer}", ""},
      {"POST", "/api/v1/customers/set-default", R"({"customer_id":"{customer}"})"},
      {"GET", "/api/v1/customers/default", ""},
      {"POST", "/api/v1/orders",
       R"({"outlet_id":"{outlet}","order_type":"dine_in","order_items":[{"product_id":"{product}","quantity":1}]})"},
      {"GET", "/api/v1/orders", ""},
      {"GET", "/api/v1/orders/{order}", ""},
      {"PUT", "/api/v1/orders/{order}", R"({"table_number":"B9","discount_amount":1})"},
      {"POST", "/api/v1/orders/{order}/add-items",
       R"({"order_items":[{"product_id":"{product}","quantity":1}]})"},
      {"PUT", "/api/v1/orders/{order}/customer", R"({"customer_id":"{customer}"})"},
      {"POST", "/api/v1/payments",
       R"({"order_id":"{order}","payment_method_id":"{payment_method}","amount":1})"},
      {"POST", "/api/v1/payments/{payment}/refund", R"({"refund_amount":1,"reason":"Beta"})"},
      {"POST", "/api/v1/orders/void", R"({"order_id":"{order}","reason":"Beta","type":"ALL"})"},
      {"POST", "/api/v1/orders/{order}/refund", R"({"refund_amount":1,"reason":"Beta"})"},
      {"GET", "/api/v1/files/organization", ""},
      {"GET", "/api/v1/files/user", ""},
      // A multipart form, not JSON: the token guard answers before the body is read, and the
      // form itself is probed by the upload tests.
      {"POST", "/api/v1/files/upload", ""},
      {"GET", "/api/v1/files/{file}", ""},
      {"PUT", "/api/v1/files/{file}", R"({"is_public":false,"metadata":{"k":"Beta"}})"},
      {"GET", "/api/v1/analytics/payment-methods?" + kReportPeriod, ""},
      {"GET", "/api/v1/analytics/sales?" + kReportPeriod, ""},
      {"GET", "/api/v1/analytics/products?" + kReportPeriod, ""},
      {"GET", "/api/v1/analytics/dashboard?" + kReportPeriod, ""},
      {"GET", "/api/v1/analytics/profit-loss?" + kReportPeriod, ""},
      {"POST", "/api/v1/registers", R"({"outlet_id":"{outlet}","name":"Beta"})"},
      {"GET", "/api/v1/registers", ""},
      {"GET", "/api/v1/registers/{register}", ""},
      {"PUT", "/api/v1/registers/{register}", R"({"name":"Beta","is_active":true})"},
      {"POST", "/api/v1/registers/{register}/open", R"({"opening_float":1})"},
      {"GET", "/api/v1/register-sessions", ""},
      {"GET", "/api/v1/register-sessions/{session}", ""},
      {"POST", "/api/v1/register-sessions/{session}/cash-movements",
       R"({"type":"pay_in","amount":1,"reason":"Beta"})"},
      {"POST", "/api/v1/register-sessions/{session}/close", R"({"counted_cash":1,"notes":"Beta"})"},
      {"DELETE", "/api/v1/registers/{register}", ""},
      {"GET", "/api/v1/organization/till-access", ""},
      {"PUT", "/api/v1/organization/till-access", R"({"till_staff_roles":["cashier"]})"},
      // The order's and payment's ids are taken: by the owner's own sale and payment (so the
      // owner is answered "order id already used with different content"), and another
      // organization is refused them without being told whose they are.
      {"POST", "/api/v1/sync/orders",
       R"({"orders":[{"id":"{order}","outlet_id":"{outlet}","occurred_at":"2020-01-01T00:00:00Z","order_type":"dine_in","customer_id":"{customer}","register_session_id":"{session}","items":[{"product_id":"{product}","variant_id":"{variant}","quantity":1,"unit_price":10}],"payments":[{"id":"{payment}","payment_method_id":"{payment_method}","amount":10}]}]})"},
      {"GET", "/api/v1/journal?outlet_id={outlet}", ""},
      {"GET", "/api/v1/journal/verify?outlet_id={outlet}", ""},
      {"GET", "/api/v1/journal/export?outlet_id={outlet}&" + kJournalPeriod, ""},
  };
  return routes;
}

// Routes that take a JSON body, for the bad-input table.
inline std::vector<ProbeRoute> BodyRoutes() {
  std::vector<ProbeRoute> out;
  for (const auto& r : GuardedRoutes()) {
    if (!r.body.empty()) out.push_back(r);
  }
  out.push_back({"POST", "/api/v1/auth/login", R"({"email":"a@example.com","password":"x"})"});
  out.push_back({"POST", "/api/v1/organizations", R"({"organization_name":"x"})"});
  return out;
}

// List routes and the query keys they filter by, for injection strings.
struct ProbeFilter {
  std::string path;  // may carry a query the filters are added to
  std::vector<std::string> keys;
};
inline const std::vector<ProbeFilter>& FilterRoutes() {
  static const std::vector<ProbeFilter> filters = {
      {"/api/v1/users", {"search", "role", "outlet_id", "is_active", "page", "limit"}},
      {"/api/v1/categories", {"search", "business_type", "page", "limit"}},
      {"/api/v1/products",
       {"search", "business_type", "category_id", "is_active", "min_price", "max_price", "page",
        "limit"}},
      {"/api/v1/inventory", {"outlet_id", "product_id", "page", "limit"}},
      {"/api/v1/inventory/movements", {"outlet_id", "product_id", "type", "page", "limit"}},
      {"/api/v1/payment-methods", {"search", "type", "is_active", "page", "limit"}},
      {"/api/v1/outlets/list", {"search", "page", "limit"}},
      {"/api/v1/customers", {"search", "is_active", "page", "limit"}},
      {"/api/v1/orders",
       {"organization_id", "outlet_id", "user_id", "customer_id", "order_type", "status",
        "payment_status", "is_void", "is_refund", "date_from", "date_to", "search", "page",
        "limit"}},
      {"/api/v1/files/organization", {"page", "limit", "file_type", "is_public"}},
      {"/api/v1/files/user", {"page", "limit", "file_type", "is_public"}},
      {"/api/v1/registers", {"outlet_id", "is_active", "page", "limit"}},
      {"/api/v1/register-sessions",
       {"register_id", "outlet_id", "status", "date_from", "date_to", "page", "limit"}},
      // The reports refuse a query without both days, so each filter is tried beside them.
      {"/api/v1/analytics/payment-methods?" + kWholePeriod, {"outlet_id", "group_by"}},
      {"/api/v1/analytics/sales?" + kWholePeriod, {"outlet_id", "group_by"}},
      {"/api/v1/analytics/products?" + kWholePeriod, {"outlet_id", "limit"}},
      {"/api/v1/analytics/dashboard?" + kWholePeriod, {"outlet_id"}},
      {"/api/v1/analytics/profit-loss?" + kWholePeriod, {"outlet_id", "group_by"}},
      {"/api/v1/analytics/sales?date_to=31-12-2099", {"date_from"}},
      {"/api/v1/analytics/sales?date_from=01-01-2020", {"date_to"}},
      {"/api/v1/analytics/profit-loss?date_to=31-12-2099", {"date_from"}},
      {"/api/v1/analytics/profit-loss?date_from=01-01-2020", {"date_to"}},
      {"/api/v1/journal", {"outlet_id", "from_seq", "limit"}},
      {"/api/v1/journal/verify", {"outlet_id"}},
      {"/api/v1/journal/export?" + kJournalPeriod, {"outlet_id"}},
      {"/api/v1/journal/export?date_to=2099-12-31", {"date_from"}},
  };
  return filters;
}

// Fills the {placeholders} of `text` from `ids` (placeholder name -> id).
template <class Map>
std::string FillIds(std::string text, const Map& ids) {
  for (const auto& [name, id] : ids) {
    const std::string placeholder = "{" + name + "}";
    for (size_t pos = text.find(placeholder); pos != std::string::npos;
         pos = text.find(placeholder, pos + id.size())) {
      text.replace(pos, placeholder.size(), id);
    }
  }
  return text;
}

}  // namespace korvel::testing
