/*
 * Plain data holders for report figures, with no arithmetic of their own: sums, averages and
 * margins arrive ready-made in the query result. A row goes through db::ReadRow, which walks a
 * record's Fields() table, looks up each column by name and stores it through the member pointer;
 * the same table then gives the JSON its keys. Records made of one row derive from ReportRow for
 * the name used in read errors, while ProfitLossAnalytics only groups such records. A member, its
 * table entry and the query's column have to change together.
 */
#pragma once

// The result records of the reports. Each is described once by its field table: the same
// names are the result columns the records are read from (db::ReadRow) and the JSON keys they
// are written with (fields::ToJson), in table order. A SQL null, a sum over nothing, reads as 0.
// The parts that several reports share are records of their own, and a report's table starts
// with the shared part's.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "internal/util/fields.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::entities {

// What every result record is read as.
struct ReportRow {
  // No SQL table has this name. It only fills the message when reading throws, as in "failed to
  // read a row of report rows: ...", so every derived record reports the same text.
  static constexpr const char* TableName() { return "report rows"; }
};

// A product's sales over the report's orders: the first columns of both product reports.
struct ProductSales : ReportRow {
  util::Uuid product_id;
  std::string product_name;
  util::Uuid category_id;
  std::string category_name;
  // A non-null value that cannot be read as an integer fails the whole row instead of being
  // rounded or zeroed.
  int64_t quantity_sold = 0;
  double revenue = 0;

  // The compiler checks the member pointers but not the strings: a name that differs from the
  // result column only shows up as a failed read at run time.
  static constexpr auto Fields() {
    return std::tuple{
        fields::Both("product_id", &ProductSales::product_id),
        fields::Both("product_name", &ProductSales::product_name),
        fields::Both("category_id", &ProductSales::category_id),
        fields::Both("category_name", &ProductSales::category_name),
        fields::Both("quantity_sold", &ProductSales::quantity_sold),
        fields::Both("revenue", &ProductSales::revenue),
    };
  }
};

struct SalesAnalytics : ReportRow {
  // The empty braces start it at the zero time, which is also what a SQL null reads as.
  util::Time date{};
  double sales = 0;
  int64_t orders = 0;
  int64_t items = 0;
  double tax = 0;
  double discount = 0;
  double net_sales = 0;

  // Columns are found by name, so the query may select them in any order; the order here decides
  // the order of the JSON keys.
  static constexpr auto Fields() {
    return std::tuple{
        fields::Both("date", &SalesAnalytics::date),
        fields::Both("sales", &SalesAnalytics::sales),
        fields::Both("orders", &SalesAnalytics::orders),
        fields::Both("items", &SalesAnalytics::items),
        fields::Both("tax", &SalesAnalytics::tax),
        fields::Both("discount", &SalesAnalytics::discount),
        fields::Both("net_sales", &SalesAnalytics::net_sales),
    };
  }
};

// Inherits the six shared members, so a change to ProductSales also changes the columns this
// report's query has to return.
struct ProductAnalytics : ProductSales {
  double average_price = 0;
  int64_t order_count = 0;

  // Hides ProductSales::Fields(); without it the read would still succeed but leave the two
  // members above at 0. tuple_cat keeps the table flat, giving 6 + 2 = 8 entries, and the base's
  // member pointers work on the derived record too.
  static constexpr auto Fields() {
    return std::tuple_cat(ProductSales::Fields(),
                          std::tuple{
                              fields::Both("average_price", &ProductAnalytics::average_price),
                              fields::Both("order_count", &ProductAnalytics::order_count),
                          });
  }
};

// Here a null id reads as the nil UUID and a null name or type as an empty string, so neither
// fails the row.
struct PaymentMethodAnalytics : ReportRow {
  util::Uuid payment_method_id;
  std::string payment_method_name;
  std::string payment_method_type;
  double total_amount = 0;
  int64_t order_count = 0;
  int64_t payment_count = 0;

  static constexpr auto Fields() {
    return std::tuple{
        fields::Both("payment_method_id", &PaymentMethodAnalytics::payment_method_id),
        fields::Both("payment_method_name", &PaymentMethodAnalytics::payment_method_name),
        fields::Both("payment_method_type", &PaymentMethodAnalytics::payment_method_type),
        fields::Both("total_amount", &PaymentMethodAnalytics::total_amount),
        fields::Both("order_count", &PaymentMethodAnalytics::order_count),
        fields::Both("payment_count", &PaymentMethodAnalytics::payment_count),
    };
  }
};

struct DashboardOverview : ReportRow {
  double total_sales = 0;
  int64_t total_orders = 0;
  // An SQL average over no rows is null and reads as 0, so a 0 here does not tell an empty period
  // from orders worth nothing.
  double average_order_value = 0;
  int64_t total_customers = 0;
  int64_t voided_orders = 0;
  int64_t refunded_orders = 0;

  static constexpr auto Fields() {
    return std::tuple{
        fields::Both("total_sales", &DashboardOverview::total_sales),
        fields::Both("total_orders", &DashboardOverview::total_orders),
        fields::Both("average_order_value", &DashboardOverview::average_order_value),
        fields::Both("total_customers", &DashboardOverview::total_customers),
        fields::Both("voided_orders", &DashboardOverview::voided_orders),
        fields::Both("refunded_orders", &DashboardOverview::refunded_orders),
    };
  }
};

// Margins and ratios are percentages, negative for a loss.
struct ProfitLossSummary : ReportRow {
  double total_revenue = 0;
  double total_cost = 0;
  // Read from its own column and not computed from the two members above, so the record does not
  // enforce that they agree.
  double gross_profit = 0;
  double gross_profit_margin = 0;
  double total_tax = 0;
  double total_discount = 0;
  double net_profit = 0;
  double net_profit_margin = 0;
  int64_t total_orders = 0;
  double average_profit = 0;
  double profitability_ratio = 0;

  // A member added above without an entry here is neither read nor written and silently keeps its
  // default.
  static constexpr auto Fields() {
    return std::tuple{
        fields::Both("total_revenue", &ProfitLossSummary::total_revenue),
        fields::Both("total_cost", &ProfitLossSummary::total_cost),
        fields::Both("gross_profit", &ProfitLossSummary::gross_profit),
        fields::Both("gross_profit_margin", &ProfitLossSummary::gross_profit_margin),
        fields::Both("total_tax", &ProfitLossSummary::total_tax),
        fields::Both("total_discount", &ProfitLossSummary::total_discount),
        fields::Both("net_profit", &ProfitLossSummary::net_profit),
        fields::Both("net_profit_margin", &ProfitLossSummary::net_profit_margin),
        fields::Both("total_orders", &ProfitLossSummary::total_orders),
        fields::Both("average_profit", &ProfitLossSummary::average_profit),
        fields::Both("profitability_ratio", &ProfitLossSummary::profitability_ratio),
    };
  }
};

// Shares figures with ProfitLossSummary under different names, such as revenue for total_revenue
// and orders for total_orders, so neither table can read the other's rows.
struct ProfitLossData : ReportRow {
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

  static constexpr auto Fields() {
    return std::tuple{
        fields::Both("date", &ProfitLossData::date),
        fields::Both("revenue", &ProfitLossData::revenue),
        fields::Both("cost", &ProfitLossData::cost),
        fields::Both("gross_profit", &ProfitLossData::gross_profit),
        fields::Both("gross_profit_margin", &ProfitLossData::gross_profit_margin),
        fields::Both("tax", &ProfitLossData::tax),
        fields::Both("discount", &ProfitLossData::discount),
        fields::Both("net_profit", &ProfitLossData::net_profit),
        fields::Both("net_profit_margin", &ProfitLossData::net_profit_margin),
        fields::Both("orders", &ProfitLossData::orders),
    };
  }
};

// average_price is declared here as well as in ProductAnalytics, not in the shared base, because
// it takes a different place in each table: tenth here, seventh there.
struct ProductProfitData : ProductSales {
  double cost = 0;
  double gross_profit = 0;
  double gross_profit_margin = 0;
  double average_price = 0;
  double average_cost = 0;
  double profit_per_unit = 0;

  // The six shared entries come first, then these six, so a result row needs all twelve columns;
  // one missing column fails the read.
  static constexpr auto Fields() {
    return std::tuple_cat(
        ProductSales::Fields(),
        std::tuple{
            fields::Both("cost", &ProductProfitData::cost),
            fields::Both("gross_profit", &ProductProfitData::gross_profit),
            fields::Both("gross_profit_margin", &ProductProfitData::gross_profit_margin),
            fields::Both("average_price", &ProductProfitData::average_price),
            fields::Both("average_cost", &ProductProfitData::average_cost),
            fields::Both("profit_per_unit", &ProductProfitData::profit_per_unit),
        });
  }
};

// Has no field table and is not a ReportRow, so db::ReadRow cannot fill it in one go: the summary
// comes from one row and each vector from a set of rows.
struct ProfitLossAnalytics {
  ProfitLossSummary summary;
  // Stays an empty vector when there are no rows, while the summary then still holds zeros.
  std::vector<ProfitLossData> data;
  std::vector<ProductProfitData> product_data;
};

}  // namespace korvel::entities
