#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/http/envelope.h"
#include "internal/entities/analytics.h"
#include "internal/http/http.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// Query of the reports grouped by a period. Days are written DD-MM-YYYY; `group_by` is "day"
// when the key is absent and stays empty when it is sent empty. The organization is always
// the caller's, written in by the handler.
struct PeriodAnalyticsRequest {
  util::Uuid organization_id;
  std::optional<util::Uuid> outlet_id;
  std::string date_from;
  std::string date_to;
  std::string group_by = "day";
};
using PaymentMethodAnalyticsRequest = PeriodAnalyticsRequest;
using SalesAnalyticsRequest = PeriodAnalyticsRequest;
using ProfitLossAnalyticsRequest = PeriodAnalyticsRequest;

struct ProductAnalyticsRequest {
  util::Uuid organization_id;
  std::optional<util::Uuid> outlet_id;
  std::string date_from;
  std::string date_to;
  int64_t limit = 10;
};

struct DashboardAnalyticsRequest {
  util::Uuid organization_id;
  std::optional<util::Uuid> outlet_id;
  std::string date_from;
  std::string date_to;
};

// The query binders. An `outlet_id` that is not a UUID and a `limit` that is not an integer
// are binding failures; an empty value counts as absent.
Result<PeriodAnalyticsRequest> BindPeriodAnalyticsRequest(const http::Request& req);
Result<ProductAnalyticsRequest> BindProductAnalyticsRequest(const http::Request& req);
Result<DashboardAnalyticsRequest> BindDashboardAnalyticsRequest(const http::Request& req);

// Reply records. The rows of the reports are the repository's records themselves.
using SalesAnalyticsData = entities::SalesAnalytics;
using ProductAnalyticsData = entities::ProductAnalytics;
using DashboardOverview = entities::DashboardOverview;
using ProfitLossSummary = entities::ProfitLossSummary;
using ProfitLossData = entities::ProfitLossData;
using ProductProfitData = entities::ProductProfitData;

// A payment-method row with its share of the report's total, in percent.
struct PaymentMethodAnalyticsData {
  entities::PaymentMethodAnalytics row;
  double percentage = 0;
  Json ToJson() const;
};

struct PaymentMethodSummary {
  double total_amount = 0;
  int64_t total_orders = 0;
  int64_t total_payments = 0;
  double average_order_value = 0;
  Json ToJson() const;
};

struct SalesSummary {
  double total_sales = 0;
  int64_t total_orders = 0;
  int64_t total_items = 0;
  double average_order_value = 0;
  double total_tax = 0;
  double total_discount = 0;
  double net_sales = 0;
  Json ToJson() const;
};

// The range and scope every reply starts with; `outlet_id` is left out when not given.
struct AnalyticsReplyScope {
  util::Uuid organization_id;
  std::optional<util::Uuid> outlet_id;
  util::Time date_from{};
  util::Time date_to{};
  void WriteTo(Json& out) const;
};

// Empty lists are written as null, except in the profit-and-loss reply.
struct PaymentMethodAnalyticsResponse {
  AnalyticsReplyScope scope;
  std::string group_by;
  PaymentMethodSummary summary;
  std::vector<PaymentMethodAnalyticsData> data;
  Json ToJson() const;
};

struct SalesAnalyticsResponse {
  AnalyticsReplyScope scope;
  std::string group_by;
  SalesSummary summary;
  std::vector<SalesAnalyticsData> data;
  Json ToJson() const;
};

struct ProductAnalyticsResponse {
  AnalyticsReplyScope scope;
  std::vector<ProductAnalyticsData> data;
  Json ToJson() const;
};

struct DashboardAnalyticsResponse {
  AnalyticsReplyScope scope;
  DashboardOverview overview;
  std::vector<ProductAnalyticsData> top_products;
  std::vector<PaymentMethodAnalyticsData> payment_methods;
  std::vector<SalesAnalyticsData> recent_sales;
  Json ToJson() const;
};

struct ProfitLossAnalyticsResponse {
  AnalyticsReplyScope scope;
  std::string group_by;
  ProfitLossSummary summary;
  std::vector<ProfitLossData> data;
  std::vector<ProductProfitData> product_data;
  Json ToJson() const;
};

}  // namespace korvel::contract
