#include "internal/contract/analytics.h"

#include <utility>

namespace korvel::contract {

namespace {

// Writes the rows with `write`, or null when there are none.
template <class Row, class Write>
Json ListOrNull(const std::vector<Row>& rows, Write write) {
  if (rows.empty()) return nullptr;
  Json list = Json::array();
  for (const auto& r : rows) list.push_back(write(r));
  return list;
}

template <class Row>
Json ArrayOf(const std::vector<Row>& rows) {
  Json list = Json::array();
  for (const auto& r : rows) list.push_back(fields::ToJson(r));
  return list;
}

constexpr auto RecordJson = [](const auto& r) { return fields::ToJson(r); };

}  // namespace

Json PaymentMethodAnalyticsResponse::ToJson() const {
  Json out = fields::ToJson(scope);
  out["group_by"] = group_by;
  out["summary"] = fields::ToJson(summary);
  out["data"] = ListOrNull(data, RecordJson);
  return out;
}

Json SalesAnalyticsResponse::ToJson() const {
  Json out = fields::ToJson(scope);
  out["group_by"] = group_by;
  out["summary"] = fields::ToJson(summary);
  out["data"] = ListOrNull(data, RecordJson);
  return out;
}

Json ProductAnalyticsResponse::ToJson() const {
  Json out = fields::ToJson(scope);
  out["data"] = ListOrNull(data, RecordJson);
  return out;
}

Json DashboardAnalyticsResponse::ToJson() const {
  Json out = fields::ToJson(scope);
  out["overview"] = fields::ToJson(overview);
  out["top_products"] = ListOrNull(top_products, RecordJson);
  out["payment_methods"] = ListOrNull(payment_methods, RecordJson);
  out["recent_sales"] = ListOrNull(recent_sales, RecordJson);
  return out;
}

Json ProfitLossAnalyticsResponse::ToJson() const {
  Json out = fields::ToJson(scope);
  out["group_by"] = group_by;
  out["summary"] = fields::ToJson(summary);
  out["data"] = ArrayOf(data);
  out["product_data"] = ArrayOf(product_data);
  return out;
}

}  // namespace korvel::contract
