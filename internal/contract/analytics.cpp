/*
 * Turns the query strings of the analytics reports into request records, and finished reports into
 * JSON replies. On the way in, the binders share BindOutlet, which can fail, while the dates are
 * copied as raw text without a check. On the way out, a reply lets its scope write the
 * organization, outlet and range into the top-level object and then adds its own keys.
 * organization_id is not read from the query, so it has to be set after binding.
 */
#include "internal/contract/analytics.h"

#include <utility>

#include "internal/http/binding.h"

namespace korvel::contract {

namespace {

// The value of `key`, or "" when the key is absent.
std::string QueryText(const http::Request& req, const char* key) {
  return binding::QueryString(req, key).value_or("");
}

// Succeeds with nullopt when the key is absent or empty, so "?outlet_id=" binds like a query
// without the key. A non-empty value that Uuid::Parse rejects becomes a kValidation failure naming
// the field.
Result<std::optional<util::Uuid>> BindOutlet(const http::Request& req) {
  auto raw = binding::QueryString(req, "outlet_id");
  if (!raw || raw->empty()) return std::optional<util::Uuid>{};
  auto id = util::Uuid::Parse(*raw);
  if (!id) {
    return Fail("query: field \"outlet_id\": " + id.error().message, ErrorKind::kValidation);
  }
  return std::optional<util::Uuid>(*id);
}

// Writes the rows with `write`, or null when there are none.
template <class Row, class Write>
Json ListOrNull(const std::vector<Row>& rows, Write write) {
  if (rows.empty()) return nullptr;
  Json list = Json::array();
  for (const auto& r : rows) list.push_back(write(r));
  return list;
}

// Starts from Json::array(), so no rows gives [] where ListOrNull gives null.
template <class Row>
Json ArrayOf(const std::vector<Row>& rows) {
  Json list = Json::array();
  for (const auto& r : rows) list.push_back(fields::ToJson(r));
  return list;
}

// Row writers for ListOrNull: the first goes through the row's field table, the second calls the
// row's own ToJson.
constexpr auto RecordJson = [](const auto& r) { return fields::ToJson(r); };
constexpr auto ObjectJson = [](const auto& r) { return r.ToJson(); };

}  // namespace

Result<PeriodAnalyticsRequest> BindPeriodAnalyticsRequest(const http::Request& req) {
  PeriodAnalyticsRequest out;
  auto outlet = BindOutlet(req);
  if (!outlet) return Fail(outlet.error());
  out.outlet_id = *outlet;
  out.date_from = QueryText(req, "date_from");
  out.date_to = QueryText(req, "date_to");
  // The assignment is skipped for an absent key, which leaves the struct's default in place;
  // value_or("") would erase it.
  if (auto group_by = binding::QueryString(req, "group_by")) out.group_by = *group_by;
  return out;
}

Result<ProductAnalyticsRequest> BindProductAnalyticsRequest(const http::Request& req) {
  ProductAnalyticsRequest out;
  auto outlet = BindOutlet(req);
  if (!outlet) return Fail(outlet.error());
  out.outlet_id = *outlet;
  out.date_from = QueryText(req, "date_from");
  out.date_to = QueryText(req, "date_to");
  // A limit that QueryIntStrict refuses fails the whole binding. The fallback of 10 repeats the
  // struct's default, so change both together.
  auto limit = binding::QueryIntStrict(req, "limit", 10);
  if (!limit) return Fail(limit.error());
  out.limit = *limit;
  return out;
}

Result<DashboardAnalyticsRequest> BindDashboardAnalyticsRequest(const http::Request& req) {
  DashboardAnalyticsRequest out;
  auto outlet = BindOutlet(req);
  if (!outlet) return Fail(outlet.error());
  out.outlet_id = *outlet;
  out.date_from = QueryText(req, "date_from");
  out.date_to = QueryText(req, "date_to");
  return out;
}

Json PaymentMethodAnalyticsData::ToJson() const {
  Json out = fields::ToJson(row);
  out["percentage"] = percentage;
  return out;
}

// The average is copied, not divided here, so a report with zero orders needs no special case at
// this point.
Json PaymentMethodSummary::ToJson() const {
  Json out = Json::object();
  out["total_amount"] = total_amount;
  out["total_orders"] = total_orders;
  out["total_payments"] = total_payments;
  out["average_order_value"] = average_order_value;
  return out;
}

// net_sales is copied as given and not derived from sales, tax and discount, so whoever fills the
// summary keeps the figures consistent.
Json SalesSummary::ToJson() const {
  Json out = Json::object();
  out["total_sales"] = total_sales;
  out["total_orders"] = total_orders;
  out["total_items"] = total_items;
  out["average_order_value"] = average_order_value;
  out["total_tax"] = total_tax;
  out["total_discount"] = total_discount;
  out["net_sales"] = net_sales;
  return out;
}

// Adds its keys to the caller's object, so they sit at the top level of the reply and not under a
// "scope" key.
void AnalyticsReplyScope::WriteTo(Json& out) const {
  out["organization_id"] = organization_id.ToString();
  if (outlet_id) out["outlet_id"] = outlet_id->ToString();
  out["date_from"] = util::FormatRFC3339(date_from);
  out["date_to"] = util::FormatRFC3339(date_to);
}

Json PaymentMethodAnalyticsResponse::ToJson() const {
  Json out = Json::object();
  scope.WriteTo(out);
  out["group_by"] = group_by;
  out["summary"] = summary.ToJson();
  out["data"] = ListOrNull(data, ObjectJson);
  return out;
}

Json SalesAnalyticsResponse::ToJson() const {
  Json out = Json::object();
  scope.WriteTo(out);
  out["group_by"] = group_by;
  out["summary"] = summary.ToJson();
  out["data"] = ListOrNull(data, RecordJson);
  return out;
}

Json ProductAnalyticsResponse::ToJson() const {
  Json out = Json::object();
  scope.WriteTo(out);
  out["data"] = ListOrNull(data, RecordJson);
  return out;
}

// The three lists are tested for emptiness separately, so one can be null while the others hold
// rows.
Json DashboardAnalyticsResponse::ToJson() const {
  Json out = Json::object();
  scope.WriteTo(out);
  out["overview"] = fields::ToJson(overview);
  out["top_products"] = ListOrNull(top_products, RecordJson);
  out["payment_methods"] = ListOrNull(payment_methods, ObjectJson);
  out["recent_sales"] = ListOrNull(recent_sales, RecordJson);
  return out;
}

Json ProfitLossAnalyticsResponse::ToJson() const {
  Json out = Json::object();
  scope.WriteTo(out);
  out["group_by"] = group_by;
  out["summary"] = fields::ToJson(summary);
  // Switching these two to ListOrNull would change what clients receive for an empty report from
  // [] to null.
  out["data"] = ArrayOf(data);
  out["product_data"] = ArrayOf(product_data);
  return out;
}

}  // namespace korvel::contract
