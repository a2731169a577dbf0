#pragma once

// The result records of the reports. Each is described once by its field list: the same
// names are the result columns the records are read from and the JSON keys they are written
// with, in the listed order.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <string>
#include <tuple>
#include <vector>

#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::entities {

// One named member of a report record.
template <class Record, class T>
struct ReportField {
  const char* name;
  T Record::*member;
};

struct SalesAnalytics {
  util::Time date{};
  double sales = 0;
  int64_t orders = 0;
  int64_t items = 0;
  double tax = 0;
  double discount = 0;
  double net_sales = 0;

  static constexpr auto kFields =
      std::tuple{ReportField<SalesAnalytics, util::Time>{"date", &SalesAnalytics::date},
                 ReportField<SalesAnalytics, double>{"sales", &SalesAnalytics::sales},
                 ReportField<SalesAnalytics, int64_t>{"orders", &SalesAnalytics::orders},
                 ReportField<SalesAnalytics, int64_t>{"items", &SalesAnalytics::items},
                 ReportField<SalesAnalytics, double>{"tax", &SalesAnalytics::tax},
                 ReportField<SalesAnalytics, double>{"discount", &SalesAnalytics::discount},
                 ReportField<SalesAnalytics, double>{"net_sales", &SalesAnalytics::net_sales}};
};

struct ProductAnalytics {
  util::Uuid product_id;
  std::string product_name;
  util::Uuid category_id;
  std::string category_name;
  int64_t quantity_sold = 0;
  double revenue = 0;
  double average_price = 0;
  int64_t order_count = 0;

  static constexpr auto kFields = std::tuple{
      ReportField<ProductAnalytics, util::Uuid>{"product_id", &ProductAnalytics::product_id},
      ReportField<ProductAnalytics, std::string>{"product_name", &ProductAnalytics::product_name},
      ReportField<ProductAnalytics, util::Uuid>{"category_id", &ProductAnalytics::category_id},
      ReportField<ProductAnalytics, std::string>{"category_name", &ProductAnalytics::category_name},
      ReportField<ProductAnalytics, int64_t>{"quantity_sold", &ProductAnalytics::quantity_sold},
      ReportField<ProductAnalytics, double>{"revenue", &ProductAnalytics::revenue},
      ReportField<ProductAnalytics, double>{"average_price", &ProductAnalytics::average_price},
      ReportField<ProductAnalytics, int64_t>{"order_count", &ProductAnalytics::order_count}};
};

struct PaymentMethodAnalytics {
  util::Uuid payment_method_id;
  std::string payment_method_name;
  std::string payment_method_type;
  double total_amount = 0;
  int64_t order_count = 0;
  int64_t payment_count = 0;

  static constexpr auto kFields =
      std::tuple{ReportField<PaymentMethodAnalytics, util::Uuid>{
                     "payment_method_id", &PaymentMethodAnalytics::payment_method_id},
                 ReportField<PaymentMethodAnalytics, std::string>{
                     "payment_method_name", &PaymentMethodAnalytics::payment_method_name},
                 ReportField<PaymentMethodAnalytics, std::string>{
                     "payment_method_type", &PaymentMethodAnalytics::payment_method_type},
                 ReportField<PaymentMethodAnalytics, double>{"total_amount",
                                                             &PaymentMethodAnalytics::total_amount},
                 ReportField<PaymentMethodAnalytics, int64_t>{"order_count",
                                                              &PaymentMethodAnalytics::order_count},
                 ReportField<PaymentMethodAnalytics, int64_t>{
                     "payment_count", &PaymentMethodAnalytics::payment_count}};
};

struct DashboardOverview {
  double total_sales = 0;
  int64_t total_orders = 0;
  double average_order_value = 0;
  int64_t total_customers = 0;
  int64_t voided_orders = 0;
  int64_t refunded_orders = 0;

  static constexpr auto kFields = std::tuple{
      ReportField<DashboardOverview, double>{"total_sales", &DashboardOverview::total_sales},
      ReportField<DashboardOverview, int64_t>{"total_orders", &DashboardOverview::total_orders},
      ReportField<DashboardOverview, double>{"average_order_value",
                                             &DashboardOverview::average_order_value},
      ReportField<DashboardOverview, int64_t>{"total_customers",
                                              &DashboardOverview::total_customers},
      ReportField<DashboardOverview, int64_t>{"voided_orders", &DashboardOverview::voided_orders},
      ReportField<DashboardOverview, int64_t>{"refunded_orders",
                                              &DashboardOverview::refunded_orders}};
};

// Margins and ratios are percentages, negative for a loss.
struct ProfitLossSummary {
  double total_revenue = 0;
  double total_cost = 0;
  double gross_profit = 0;
  double gross_profit_margin = 0;
  double total_tax = 0;
  double total_discount = 0;
  double net_profit = 0;
  double net_profit_margin = 0;
  int64_t total_orders = 0;
  double average_profit = 0;
  double profitability_ratio = 0;

  using S = ProfitLossSummary;
  static constexpr auto kFields =
      std::tuple{ReportField<S, double>{"total_revenue", &S::total_revenue},
                 ReportField<S, double>{"total_cost", &S::total_cost},
                 ReportField<S, double>{"gross_profit", &S::gross_profit},
                 ReportField<S, double>{"gross_profit_margin", &S::gross_profit_margin},
                 ReportField<S, double>{"total_tax", &S::total_tax},
                 ReportField<S, double>{"total_discount", &S::total_discount},
                 ReportField<S, double>{"net_profit", &S::net_profit},
                 ReportField<S, double>{"net_profit_margin", &S::net_profit_margin},
                 ReportField<S, int64_t>{"total_orders", &S::total_orders},
                 ReportField<S, double>{"average_profit", &S::average_profit},
                 ReportField<S, double>{"profitability_ratio", &S::profitability_ratio}};
};

struct ProfitLossData {
  util::Time date{};
  double revenue = 0;
  double cost = 0;
  double gross_profit = 0;
  double gross_profit_margin = 0;
  double tax = 0;
  double discount = 0;
  double net_profit = 0;
  double net_profit_margin = 0;
  int64_t orders = 0;

  using D = ProfitLossData;
  static constexpr auto kFields =
      std::tuple{ReportField<D, util::Time>{"date", &D::date},
                 ReportField<D, double>{"revenue", &D::revenue},
                 ReportField<D, double>{"cost", &D::cost},
                 ReportField<D, double>{"gross_profit", &D::gross_profit},
                 ReportField<D, double>{"gross_profit_margin", &D::gross_profit_margin},
                 ReportField<D, double>{"tax", &D::tax},
                 ReportField<D, double>{"discount", &D::discount},
                 ReportField<D, double>{"net_profit", &D::net_profit},
                 ReportField<D, double>{"net_profit_margin", &D::net_profit_margin},
                 ReportField<D, int64_t>{"orders", &D::orders}};
};

struct ProductProfitData {
  util::Uuid product_id;
  std::string product_name;
  util::Uuid category_id;
  std::string category_name;
  int64_t quantity_sold = 0;
  double revenue = 0;
  double cost = 0;
  double gross_profit = 0;
  double gross_profit_margin = 0;
  double average_price = 0;
  double average_cost = 0;
  double profit_per_unit = 0;

  using P = ProductProfitData;
  static constexpr auto kFields =
      std::tuple{ReportField<P, util::Uuid>{"product_id", &P::product_id},
                 ReportField<P, std::string>{"product_name", &P::product_name},
                 ReportField<P, util::Uuid>{"category_id", &P::category_id},
                 ReportField<P, std::string>{"category_name", &P::category_name},
                 ReportField<P, int64_t>{"quantity_sold", &P::quantity_sold},
                 ReportField<P, double>{"revenue", &P::revenue},
                 ReportField<P, double>{"cost", &P::cost},
                 ReportField<P, double>{"gross_profit", &P::gross_profit},
                 ReportField<P, double>{"gross_profit_margin", &P::gross_profit_margin},
                 ReportField<P, double>{"average_price", &P::average_price},
                 ReportField<P, double>{"average_cost", &P::average_cost},
                 ReportField<P, double>{"profit_per_unit", &P::profit_per_unit}};
};

struct ProfitLossAnalytics {
  ProfitLossSummary summary;
  std::vector<ProfitLossData> data;
  std::vector<ProductProfitData> product_data;
};

// Column readers and JSON writers of the field types above. A SQL null reads as the zero
// value (sums over nothing, averages of no line).
void ReadReportValue(const pqxx::field& f, util::Time& out);
void ReadReportValue(const pqxx::field& f, double& out);
void ReadReportValue(const pqxx::field& f, int64_t& out);
void ReadReportValue(const pqxx::field& f, util::Uuid& out);
void ReadReportValue(const pqxx::field& f, std::string& out);
nlohmann::ordered_json ReportJsonValue(const util::Time& v);
nlohmann::ordered_json ReportJsonValue(const util::Uuid& v);
template <class T>
nlohmann::ordered_json ReportJsonValue(const T& v) {
  return v;
}

// Reads a record from the result columns named by its fields.
template <class Record>
Result<Record> ReadReportRow(const pqxx::row& row) {
  try {
    Record r;
    std::apply([&](const auto&... f) { (ReadReportValue(row[f.name], r.*(f.member)), ...); },
               Record::kFields);
    return r;
  } catch (const std::exception& e) {
    return Fail(std::string("failed to read a report row: ") + e.what());
  }
}

// Writes a record as a JSON object, keys in field order.
template <class Record>
nlohmann::ordered_json ReportToJson(const Record& r) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  std::apply([&](const auto&... f) { ((out[f.name] = ReportJsonValue(r.*(f.member))), ...); },
             Record::kFields);
  return out;
}

}  // namespace korvel::entities
