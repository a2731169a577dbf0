#include "internal/repository/analytics_repository.h"

#include <array>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "internal/db/records.h"
#include "internal/db/side_by_side.h"

namespace korvel::repository {

namespace {

// Every report statement is planned for the range it is given (db::Statement::plan_each_run):
// planning costs a few milliseconds, a generic plan for a year of orders seconds.
constexpr bool kPlanEachRun = true;

// Parameters shared by every statement: $1 organization, $2 outlet (null for all outlets of
// the organization), $3 and $4 the inclusive bounds of the range. The period of the grouped
// statements is one of the fixed DATE_TRUNC field names chosen by PeriodField, bound as a
// value; truncation runs in the session's time zone, UTC.
//
// Lines and payments carry copies of their order's organization (and, for lines, its creation
// time), which the database keeps (db/schema.sql), so a period's lines and payments are one
// range of an index each. The order conditions
// of a report are then applied by leaving out the lines of the few orders of that organization
// and range which fail them (an anti-join on orders found through the same range), rather than
// by looking up every line's order. Orders are never deleted, so every line has its order.
//
// Money sums are numeric and never overflow. A sum of quantities is numeric too, but the
// records hold 64-bit integers: it is reported within the bigint range (LEAST/GREATEST before the
// cast), so that stored quantities near 2^63 give the largest figure instead of a failed report.

// Sales per period are two statements run side by side (db::ReadSideBySide): the order-level
// sums, and the quantities of the lines, joined by period in the repository. Aggregated apart,
// every order's own amounts count once however many lines it has, and no per-order grouping
// is needed.
constexpr db::Statement kSelectSalesAmounts{
    "analytics_sales_amounts",
    "SELECT DATE_TRUNC($5::text, o.created_at) AS date, "
    "COALESCE(SUM(o.total_amount), 0) AS sales, COUNT(*) AS orders, "
    "COALESCE(SUM(o.tax_amount), 0) AS tax, COALESCE(SUM(o.discount_amount), 0) AS discount, "
    "COALESCE(SUM(o.total_amount - o.tax_amount - o.discount_amount), 0) AS net_sales "
    "FROM orders o "
    "WHERE o.organization_id = $1 AND ($2::uuid IS NULL OR o.outlet_id = $2::uuid) "
    "AND o.created_at >= $3::timestamptz AND o.created_at <= $4::timestamptz "
    "AND o.is_void = false "
    "GROUP BY 1 "
    "ORDER BY 1 ASC",
    kPlanEachRun};

constexpr db::Statement kSelectSalesItems{
    "analytics_sales_items",
    "SELECT DATE_TRUNC($5::text, oi.order_created_at) AS date, "
    "LEAST(GREATEST(SUM(oi.quantity), -9223372036854775808), 9223372036854775807)::bigint "
    "AS items FROM order_items oi "
    "WHERE oi.organization_id = $1 "
    "AND oi.order_created_at >= $3::timestamptz AND oi.order_created_at <= $4::timestamptz "
    "AND NOT EXISTS (SELECT 1 FROM orders v WHERE v.id = oi.order_id "
    "AND v.organization_id = $1 "
    "AND v.created_at >= $3::timestamptz AND v.created_at <= $4::timestamptz "
    "AND (v.is_void IS NOT FALSE OR ($2::uuid IS NOT NULL AND v.outlet_id <> $2::uuid))) "
    "GROUP BY 1",
    kPlanEachRun};

// The product report is two statements run side by side (db::ReadSideBySide), each about
// half the work of one statement doing both: the per-product sums with the product and category
// rows, ranked and limited, and the number of distinct orders of every product sold.
//
// Lines are summed per product before the product and category rows are joined.
constexpr db::Statement kSelectProductSales{
    "analytics_product_sales",
    "WITH sums AS (SELECT oi.product_id, COALESCE(SUM(oi.quantity), 0) AS quantity_sold, "
    "COALESCE(SUM(oi.total_price), 0) AS revenue "
    "FROM order_items oi "
    "WHERE oi.organization_id = $1 "
    "AND oi.order_created_at >= $3::timestamptz AND oi.order_created_at <= $4::timestamptz "
    "AND NOT EXISTS (SELECT 1 FROM orders v WHERE v.id = oi.order_id "
    "AND v.organization_id = $1 "
    "AND v.created_at >= $3::timestamptz AND v.created_at <= $4::timestamptz "
    "AND (v.is_void IS NOT FALSE OR ($2::uuid IS NOT NULL AND v.outlet_id <> $2::uuid))) "
    "GROUP BY oi.product_id) "
    "SELECT p.id AS product_id, p.name AS product_name, c.id AS category_id, "
    "c.name AS category_name, "
    "LEAST(GREATEST(s.quantity_sold, -9223372036854775808), 9223372036854775807)::bigint "
    "AS quantity_sold, s.revenue, "
    "CASE WHEN s.quantity_sold > 0 THEN s.revenue / s.quantity_sold ELSE 0 END "
    "AS average_price "
    "FROM sums s "
    "JOIN products p ON s.product_id = p.id "
    "JOIN categories c ON p.category_id = c.id "
    "ORDER BY s.revenue DESC, p.id "
    "LIMIT $5",
    kPlanEachRun};

// An order with the same product on two lines counts once for it: the lines are grouped by
// order and product first, which the index hands over in that order (a running group, no sort
// and no hash of every pair), and only then counted per product.
constexpr db::Statement kSelectProductOrderCounts{
    "analytics_product_order_counts",
    "SELECT pairs.product_id, COUNT(*) AS order_count "
    "FROM (SELECT oi.order_id, oi.product_id FROM order_items oi "
    "WHERE oi.organization_id = $1 "
    "AND oi.order_created_at >= $3::timestamptz AND oi.order_created_at <= $4::timestamptz "
    "GROUP BY oi.order_created_at, oi.order_id, oi.product_id) pairs "
    "WHERE NOT EXISTS (SELECT 1 FROM orders v WHERE v.id = pairs.order_id "
    "AND v.organization_id = $1 "
    "AND v.created_at >= $3::timestamptz AND v.created_at <= $4::timestamptz "
    "AND (v.is_void IS NOT FALSE OR ($2::uuid IS NOT NULL AND v.outlet_id <> $2::uuid))) "
    "GROUP BY pairs.product_id",
    kPlanEachRun};

// Payments carry their order's organization; the order is read only to narrow to one outlet.
// Payments are summed per method before the method rows are joined.
constexpr db::Statement kSelectPaymentMethodAnalytics{
    "analytics_payment_methods",
    "WITH sums AS (SELECT p.payment_method_id, "
    "COALESCE(SUM(p.amount), 0) AS total_amount, "
    "COUNT(DISTINCT p.order_id) AS order_count, "
    "COUNT(p.id) AS payment_count "
    "FROM payments p "
    "WHERE p.organization_id = $1 "
    "AND ($2::uuid IS NULL OR EXISTS (SELECT 1 FROM orders o "
    "WHERE o.id = p.order_id AND o.outlet_id = $2::uuid)) "
    "AND p.created_at >= $3::timestamptz AND p.created_at <= $4::timestamptz "
    "AND p.status = $5 "
    "GROUP BY p.payment_method_id) "
    "SELECT pm.id AS payment_method_id, pm.name AS payment_method_name, "
    "pm.type AS payment_method_type, s.total_amount, s.order_count, s.payment_count "
    "FROM sums s "
    "JOIN payment_methods pm ON s.payment_method_id = pm.id "
    "ORDER BY s.total_amount DESC, pm.id",
    kPlanEachRun};

// No status condition: voided orders are in the set and separated by CASE expressions.
constexpr db::Statement kSelectDashboardOverview{
    "analytics_dashboard_overview",
    "SELECT "
    "COALESCE(SUM(CASE WHEN o.is_void = false THEN o.total_amount ELSE 0 END), 0) "
    "AS total_sales, "
    "COUNT(CASE WHEN o.is_void = false THEN 1 END) AS total_orders, "
    "CASE WHEN COUNT(CASE WHEN o.is_void = false THEN 1 END) > 0 "
    "THEN COALESCE(SUM(CASE WHEN o.is_void = false THEN o.total_amount ELSE 0 END), 0) "
    "/ COUNT(CASE WHEN o.is_void = false THEN 1 END) ELSE 0 END AS average_order_value, "
    "COUNT(DISTINCT o.customer_id) AS total_customers, "
    "COUNT(CASE WHEN o.is_void = true THEN 1 END) AS voided_orders, "
    "COUNT(CASE WHEN o.is_refund = true THEN 1 END) AS refunded_orders "
    "FROM orders o "
    "WHERE o.organization_id = $1 AND ($2::uuid IS NULL OR o.outlet_id = $2::uuid) "
    "AND o.created_at >= $3::timestamptz AND o.created_at <= $4::timestamptz",
    kPlanEachRun};

// Profit and loss counts completed ($5), fully paid ($6) orders that are neither voided nor
// refunded. The summary and the periods are one pass over the orders: the grouping set ()
// gives the summary row, which comes first (is_summary), then the periods oldest first. Both
// kinds of row carry every column, named as the record each is read as; PostgreSQL computes
// an aggregate written twice once.
constexpr db::Statement kSelectProfitLossTotals{
    "analytics_profit_loss_totals",
    "SELECT GROUPING(DATE_TRUNC($7::text, o.created_at)) = 1 AS is_summary, "
    "DATE_TRUNC($7::text, o.created_at) AS date, "
    "COALESCE(SUM(o.total_amount), 0) AS revenue, "
    "COALESCE(SUM(o.total_amount), 0) AS total_revenue, "
    "COALESCE(SUM(o.total_cost), 0) AS cost, "
    "COALESCE(SUM(o.total_cost), 0) AS total_cost, "
    "COALESCE(SUM(o.total_amount - o.total_cost), 0) AS gross_profit, "
    "CASE WHEN COALESCE(SUM(o.total_amount), 0) > 0 "
    "THEN SUM(o.total_amount - o.total_cost) / SUM(o.total_amount) * 100 ELSE 0 END "
    "AS gross_profit_margin, "
    "COALESCE(SUM(o.tax_amount), 0) AS tax, "
    "COALESCE(SUM(o.tax_amount), 0) AS total_tax, "
    "COALESCE(SUM(o.discount_amount), 0) AS discount, "
    "COALESCE(SUM(o.discount_amount), 0) AS total_discount, "
    "COALESCE(SUM(o.total_amount - o.total_cost - o.discount_amount), 0) AS net_profit, "
    "CASE WHEN COALESCE(SUM(o.total_amount), 0) > 0 "
    "THEN SUM(o.total_amount - o.total_cost - o.discount_amount) / SUM(o.total_amount) * 100 "
    "ELSE 0 END AS net_profit_margin, "
    "COUNT(o.id) AS orders, "
    "COUNT(o.id) AS total_orders, "
    "CASE WHEN COUNT(o.id) > 0 "
    "THEN COALESCE(SUM(o.total_amount - o.total_cost - o.discount_amount), 0) / COUNT(o.id) "
    "ELSE 0 END AS average_profit, "
    "CASE WHEN COALESCE(SUM(o.total_cost), 0) > 0 "
    "THEN SUM(o.total_amount - o.total_cost) / SUM(o.total_cost) * 100 ELSE 0 END "
    "AS profitability_ratio "
    "FROM orders o "
    "WHERE o.organization_id = $1 AND ($2::uuid IS NULL OR o.outlet_id = $2::uuid) "
    "AND o.created_at >= $3::timestamptz AND o.created_at <= $4::timestamptz "
    "AND o.status = $5 AND o.payment_status = $6 "
    "AND o.is_void = false AND o.is_refund = false "
    "GROUP BY GROUPING SETS ((DATE_TRUNC($7::text, o.created_at)), ()) "
    "ORDER BY is_summary DESC, date ASC",
    kPlanEachRun};

// The lines of orders that fail the profit-and-loss conditions are left out; the rest are
// summed per product before the product and category rows are joined.
constexpr db::Statement kSelectProfitLossByProduct{
    "analytics_profit_loss_by_product",
    "WITH sums AS (SELECT oi.product_id, "
    "SUM(oi.quantity) AS quantity_sold, "
    "SUM(oi.total_price) AS revenue, "
    "SUM(oi.total_cost) AS cost, "
    "SUM(oi.total_price - oi.total_cost) AS gross_profit, "
    "CASE WHEN SUM(oi.total_price) > 0 "
    "THEN SUM(oi.total_price - oi.total_cost) / SUM(oi.total_price) * 100 ELSE 0 END "
    "AS gross_profit_margin, "
    "AVG(oi.unit_price) AS average_price, "
    "AVG(oi.unit_cost) AS average_cost, "
    "AVG(oi.unit_price - oi.unit_cost) AS profit_per_unit "
    "FROM order_items oi "
    "WHERE oi.organization_id = $1 "
    "AND oi.order_created_at >= $3::timestamptz AND oi.order_created_at <= $4::timestamptz "
    "AND NOT EXISTS (SELECT 1 FROM orders v WHERE v.id = oi.order_id "
    "AND v.organization_id = $1 "
    "AND v.created_at >= $3::timestamptz AND v.created_at <= $4::timestamptz "
    "AND ((v.status = $5 AND v.payment_status = $6 "
    "AND v.is_void = false AND v.is_refund = false) IS NOT TRUE "
    "OR ($2::uuid IS NOT NULL AND v.outlet_id <> $2::uuid))) "
    "GROUP BY oi.product_id) "
    "SELECT p.id AS product_id, p.name AS product_name, c.id AS category_id, "
    "c.name AS category_name, "
    "LEAST(GREATEST(s.quantity_sold, -9223372036854775808), 9223372036854775807)::bigint "
    "AS quantity_sold, s.revenue, s.cost, s.gross_profit, "
    "s.gross_profit_margin, s.average_price, s.average_cost, s.profit_per_unit "
    "FROM sums s "
    "JOIN products p ON s.product_id = p.id "
    "JOIN categories c ON p.category_id = c.id "
    "ORDER BY s.gross_profit DESC NULLS LAST, p.id "
    "LIMIT 20",
    kPlanEachRun};

constexpr const char* kCompleted = "completed";

// The DATE_TRUNC field of a period name; anything unknown groups by day.
const char* PeriodField(std::string_view period) {
  if (period == "hour") return "hour";
  if (period == "week") return "week";
  if (period == "month") return "month";
  return "day";
}

db::Params ScopeParams(const AnalyticsScope& scope) {
  return db::Params::Of(scope.organization_id, scope.outlet_id, scope.from, scope.to);
}

// The columns of kSelectSalesAmounts: every column of a sales period but its items.
constexpr auto kSalesAmountColumns = std::tuple{
    fields::Both("date", &entities::SalesAnalytics::date),
    fields::Both("sales", &entities::SalesAnalytics::sales),
    fields::Both("orders", &entities::SalesAnalytics::orders),
    fields::Both("tax", &entities::SalesAnalytics::tax),
    fields::Both("discount", &entities::SalesAnalytics::discount),
    fields::Both("net_sales", &entities::SalesAnalytics::net_sales),
};

// The columns of kSelectProductSales: every column of the product report but the order count.
constexpr auto kProductSalesColumns = std::tuple_cat(
    entities::ProductSales::Fields(),
    std::tuple{fields::Both("average_price", &entities::ProductAnalytics::average_price)});

// The count of column `count` per value of column `key`, one row per key.
template <class Map>
Result<Map> ReadCountsBy(const Result<pqxx::result>& result, const char* key, const char* count) {
  if (!result) return Fail(result.error());
  Map counts;
  for (const auto& row : *result) {
    KORVEL_TRY(auto k, db::ReadValue<typename Map::key_type>(row[key]));
    KORVEL_TRY(auto n, db::ReadValue<int64_t>(row[count]));
    counts.emplace(std::move(k), n);
  }
  return counts;
}

// A read for db::ReadSideBySide: runs `stmt` and keeps what `read` makes of its rows in `out`.
template <class T, class Reader>
db::Read ReadInto(T& out, db::Statement stmt, const db::Params& params, Reader read) {
  return [&out, stmt, &params, read](db::Executor& on) -> Status {
    KORVEL_TRY(out, read(on.Exec(stmt, params)));
    return {};
  };
}

// The summary row of kSelectProfitLossTotals, which comes first, and the period rows after it.
Status ReadProfitLossTotals(const Result<pqxx::result>& result,
                            entities::ProfitLossAnalytics& out) {
  if (!result) return Fail(result.error());
  for (const auto& row : *result) {
    KORVEL_TRY(bool is_summary, db::ReadValue<bool>(row["is_summary"]));
    if (is_summary) {
      KORVEL_TRY(out.summary, db::ReadRow<entities::ProfitLossSummary>(row));
    } else {
      KORVEL_TRY(auto period, db::ReadRow<entities::ProfitLossData>(row));
      out.data.push_back(std::move(period));
    }
  }
  return {};
}

}  // namespace

class AnalyticsRepositoryImpl final : public AnalyticsRepository {
 public:
  Result<std::vector<entities::SalesAnalytics>> GetSalesAnalytics(
      db::Executor& ex, const AnalyticsScope& scope, std::string_view period) const override {
    db::Params params = ScopeParams(scope);
    params.Add(PeriodField(period));

    std::vector<entities::SalesAnalytics> rows;
    std::map<util::Time, int64_t> items;
    const std::array<db::Read, 2> reads{
        ReadInto(rows, kSelectSalesAmounts, params,
                 [](const auto& result) {
                   return db::ReadRows<entities::SalesAnalytics>(result, kSalesAmountColumns);
                 }),
        ReadInto(items, kSelectSalesItems, params,
                 [](const auto& result) {
                   return ReadCountsBy<std::map<util::Time, int64_t>>(result, "date", "items");
                 }),
    };
    KORVEL_CHECK(db::ReadSideBySide(ex, reads));
    // A period with orders but no lines (or only lines of other outlets) has no items.
    for (auto& row : rows) {
      auto found = items.find(row.date);
      if (found != items.end()) row.items = found->second;
    }
    return rows;
  }

  Result<std::vector<entities::ProductAnalytics>> GetProductAnalytics(
      db::Executor& ex, const AnalyticsScope& scope, int64_t limit) const override {
    const db::Params params = ScopeParams(scope);
    db::Params limited = params;
    limited.Add(limit);

    std::vector<entities::ProductAnalytics> rows;
    std::unordered_map<util::Uuid, int64_t> order_counts;
    const std::array<db::Read, 2> reads{
        ReadInto(rows, kSelectProductSales, limited,
                 [](const auto& result) {
                   return db::ReadRows<entities::ProductAnalytics>(result, kProductSalesColumns);
                 }),
        ReadInto(order_counts, kSelectProductOrderCounts, params,
                 [](const auto& result) {
                   return ReadCountsBy<std::unordered_map<util::Uuid, int64_t>>(
                       result, "product_id", "order_count");
                 }),
    };
    KORVEL_CHECK(db::ReadSideBySide(ex, reads));
    for (auto& row : rows) {
      auto count = order_counts.find(row.product_id);
      if (count != order_counts.end()) row.order_count = count->second;
    }
    return rows;
  }

  Result<std::vector<entities::PaymentMethodAnalytics>> GetPaymentMethodAnalytics(
      db::Executor& ex, const AnalyticsScope& scope) const override {
    db::Params params = ScopeParams(scope);
    params.Add(kCompleted);
    return db::ReadRows<entities::PaymentMethodAnalytics>(
        ex.Exec(kSelectPaymentMethodAnalytics, params));
  }

  Result<entities::DashboardOverview> GetDashboardOverview(
      db::Executor& ex, const AnalyticsScope& scope) const override {
    return db::ReadOne<entities::DashboardOverview>(
        ex.QueryOne(kSelectDashboardOverview, ScopeParams(scope)));
  }

  Result<entities::ProfitLossAnalytics> GetProfitLossAnalytics(
      db::Executor& ex, const AnalyticsScope& scope, std::string_view period) const override {
    db::Params params = ScopeParams(scope);
    params.Add(kCompleted).Add(kCompleted);
    db::Params period_params = params;
    period_params.Add(PeriodField(period));

    entities::ProfitLossAnalytics out;
    const std::array<db::Read, 2> reads{
        [&](db::Executor& on) -> Status {
          return ReadProfitLossTotals(on.Exec(kSelectProfitLossTotals, period_params), out);
        },
        ReadInto(
            out.product_data, kSelectProfitLossByProduct, params,
            [](const auto& result) { return db::ReadRows<entities::ProductProfitData>(result); }),
    };
    KORVEL_CHECK(db::ReadSideBySide(ex, reads));
    return out;
  }
};

std::unique_ptr<AnalyticsRepository> NewAnalyticsRepository() {
  return std::make_unique<AnalyticsRepositoryImpl>();
}

}  // namespace korvel::repository
