/*
 * Holds the queries and replies of the analytics reports. The requests share a base that keeps the
 * days as text, while the replies carry them as util::Time in one scope record, so the conversion
 * happens between the two. Reply records name their JSON keys in a static Fields(), and ToJson()
 * on a whole reply writes them out. No figure is calculated here: averages, shares and net amounts
 * stay 0 until the code filling the reply sets them, which has to happen before ToJson().
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "internal/entities/analytics.h"
#include "internal/util/error.h"
#include "internal/util/reply_types.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// What every report query names: the organization (always the caller's, written in by the
// handler), optionally one outlet, and the days, written DD-MM-YYYY.
struct DashboardAnalyticsRequest {
  util::Uuid organization_id;
  // Unset means no outlet was named; the reply scope then drops its `outlet_id` key as well.
  std::optional<util::Uuid> outlet_id;
  std::string date_from;
  std::string date_to;
};

// Query of the reports grouped by a period: `group_by` is "day" when the key is absent and
// stays empty when it is sent empty.
struct PeriodAnalyticsRequest : DashboardAnalyticsRequest {
  // The three aliases below are one and the same type, so a new default here reaches all three
  // reports, and overloads cannot tell their requests apart.
  std::string group_by = "day";
};
using PaymentMethodAnalyticsRequest = PeriodAnalyticsRequest;
using SalesAnalyticsRequest = PeriodAnalyticsRequest;
using ProfitLossAnalyticsRequest = PeriodAnalyticsRequest;

struct ProductAnalyticsRequest : DashboardAnalyticsRequest {
  // Ten rows unless the query says otherwise. The struct sets no bounds, so a zero or negative
  // number is held as given.
  int64_t limit = 10;
};

// Reply records. The rows of the reports are the repository's records themselves.
using SalesAnalyticsData = entities::SalesAnalytics;
using ProductAnalyticsData = entities::ProductAnalytics;
using DashboardOverview = entities::DashboardOverview;
using ProfitLossSummary = entities::ProfitLossSummary;
using ProfitLossData = entities::ProfitLossData;
using ProductProfitData = entities::ProductProfitData;

// A payment-method row with its share of the report's total, in percent.
struct PaymentMethodAnalyticsData : entities::PaymentMethodAnalytics {
  // On a scale of 100: a method that took 50 out of a total of 200 has 25 here, not 0.25.
  double percentage = 0;
  static constexpr auto Fields() {
    // This Fields() hides the one inherited from the row, so the row's keys must be joined in by
    // hand; without tuple_cat the reply would show `percentage` alone.
    return std::tuple_cat(
        entities::PaymentMethodAnalytics::Fields(),
        std::tuple{fields::Key("percentage", &PaymentMethodAnalyticsData::percentage)});
  }
};

struct PaymentMethodSummary {
  double total_amount = 0;
  int64_t total_orders = 0;
  int64_t total_payments = 0;
  double average_order_value = 0;
  static constexpr auto Fields() {
    using R = PaymentMethodSummary;
    // A member added to the struct reaches the reply only once it has an entry in this tuple.
    return std::tuple{fields::Key("total_amount", &R::total_amount),
                      fields::Key("total_orders", &R::total_orders),
                      fields::Key("total_payments", &R::total_payments),
                      fields::Key("average_order_value", &R::average_order_value)};
  }
};

struct SalesSummary {
  double total_sales = 0;
  int64_t total_orders = 0;
  int64_t total_items = 0;
  double average_order_value = 0;
  double total_tax = 0;
  double total_discount = 0;
  // Stored separately from the sales, tax and discount totals; changing one of those does not
  // update it.
  double net_sales = 0;
  static constexpr auto Fields() {
    using R = SalesSummary;
    return std::tuple{fields::Key("total_sales", &R::total_sales),
                      fields::Key("total_orders", &R::total_orders),
                      fields::Key("total_items", &R::total_items),
                      fields::Key("average_order_value", &R::average_order_value),
                      fields::Key("total_tax", &R::total_tax),
                      fields::Key("total_discount", &R::total_discount),
                      fields::Key("net_sales", &R::net_sales)};
  }
};

// The range and scope every reply starts with; `outlet_id` is left out when not given.
struct AnalyticsReplyScope {
  util::Uuid organization_id;
  std::optional<util::Uuid> outlet_id;
  util::Time date_from{};
  util::Time date_to{};
  static constexpr auto Fields() {
    using R = AnalyticsReplyScope;
    // With no outlet given the scope adds three keys to a reply, otherwise four.
    return std::tuple{fields::Key("organization_id", &R::organization_id),
                      fields::Key("outlet_id", &R::outlet_id).OmitEmpty(),
                      fields::Key("date_from", &R::date_from), fields::Key("date_to", &R::date_to)};
  }
};

// Empty lists are written as null, except in the profit-and-loss reply.
struct PaymentMethodAnalyticsResponse {
  AnalyticsReplyScope scope;
  std::string group_by;
  PaymentMethodSummary summary;
  std::vector<PaymentMethodAnalyticsData> data;
  static constexpr auto Fields() {
    using R = PaymentMethodAnalyticsResponse;
    // Inline() puts the scope's keys beside `group_by` and `summary` instead of nesting them under
    // a `scope` key, so a new scope key must not repeat a name used by a reply.
    return std::tuple{fields::Key("scope", &R::scope).Inline(),
                      fields::Key("group_by", &R::group_by), fields::Key("summary", &R::summary),
                      fields::Key("data", &R::data).NullWhenEmpty()};
  }
  Json ToJson() const;
};

struct SalesAnalyticsResponse {
  AnalyticsReplyScope scope;
  std::string group_by;
  SalesSummary summary;
  std::vector<SalesAnalyticsData> data;
  static constexpr auto Fields() {
    using R = SalesAnalyticsResponse;
    return std::tuple{fields::Key("scope", &R::scope).Inline(),
                      fields::Key("group_by", &R::group_by), fields::Key("summary", &R::summary),
                      fields::Key("data", &R::data).NullWhenEmpty()};
  }
  Json ToJson() const;
};

// Its request has no `group_by`, so the reply has none to repeat, and it carries rows without a
// summary.
struct ProductAnalyticsResponse {
  AnalyticsReplyScope scope;
  std::vector<ProductAnalyticsData> data;
  static constexpr auto Fields() {
    using R = ProductAnalyticsResponse;
    return std::tuple{fields::Key("scope", &R::scope).Inline(),
                      fields::Key("data", &R::data).NullWhenEmpty()};
  }
  Json ToJson() const;
};

struct DashboardAnalyticsResponse {
  AnalyticsReplyScope scope;
  DashboardOverview overview;
  std::vector<ProductAnalyticsData> top_products;
  // Same row type as in the payment-method report: `percentage` has to be filled in here too, and
  // a key added to the row shows up in both replies.
  std::vector<PaymentMethodAnalyticsData> payment_methods;
  std::vector<SalesAnalyticsData> recent_sales;
  static constexpr auto Fields() {
    using R = DashboardAnalyticsResponse;
    return std::tuple{fields::Key("scope", &R::scope).Inline(),
                      fields::Key("overview", &R::overview),
                      fields::Key("top_products", &R::top_products).NullWhenEmpty(),
                      fields::Key("payment_methods", &R::payment_methods).NullWhenEmpty(),
                      fields::Key("recent_sales", &R::recent_sales).NullWhenEmpty()};
  }
  Json ToJson() const;
};

struct ProfitLossAnalyticsResponse {
  AnalyticsReplyScope scope;
  std::string group_by;
  ProfitLossSummary summary;
  std::vector<ProfitLossData> data;
  std::vector<ProductProfitData> product_data;
  static constexpr auto Fields() {
    using R = ProfitLossAnalyticsResponse;
    // Neither list is marked NullWhenEmpty(), so a client gets an empty array for a range without
    // rows; adding the mark would change that to null.
    return std::tuple{fields::Key("scope", &R::scope).Inline(),
                      fields::Key("group_by", &R::group_by), fields::Key("summary", &R::summary),
                      fields::Key("data", &R::data), fields::Key("product_data", &R::product_data)};
  }
  Json ToJson() const;
};

}  // namespace korvel::contract
