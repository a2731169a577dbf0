/*
 * Turns the rows of the analytics repository into report replies. A request becomes a query scope,
 * a reversed range is refused before any query runs, and the rows read for that scope are moved
 * into a reply that repeats the requested scope. Totals, averages and shares are worked out here,
 * except for profit and loss, whose summary arrives ready from the repository. The dashboard
 * combines four reads and takes its payment shares from the same helper as the payment-method
 * report. Between calls the processor holds just two references and a clock.
 */
#include "internal/processor/analytics_processor.h"

#include <array>
#include <chrono>
#include <limits>
#include <utility>
#include <vector>

#include "internal/db/side_by_side.h"

namespace korvel::processor {

namespace {

constexpr const char* kDateOrder = "date_from cannot be after date_to";
constexpr int64_t kDefaultProductLimit = 10;
constexpr int64_t kDashboardTopProducts = 5;
constexpr auto kRecentSalesWindow = std::chrono::days(7);

// Works for any request type with these field names. An absent day becomes the default Time value,
// not an open end of the range.
template <class Request>
repository::AnalyticsScope ScopeOf(const Request& req) {
  return repository::AnalyticsScope{.organization_id = req.organization_id,
                                    .outlet_id = req.outlet_id,
                                    .from = req.date_from.value_or(util::Time{}),
                                    .to = req.date_to.value_or(util::Time{})};
}

// Repeats the dates as requested, so the shifted recent-sales window of the dashboard does not
// appear in the reply's scope.
template <class Request>
contract::AnalyticsReplyScope ReplyScopeOf(const Request& req) {
  return contract::AnalyticsReplyScope{.organization_id = req.organization_id,
                                       .outlet_id = req.outlet_id,
                                       .date_from = req.date_from.value_or(util::Time{}),
                                       .date_to = req.date_to.value_or(util::Time{})};
}

// The comparison is strict: a range that starts and ends at the same instant passes.
bool Reversed(const repository::AnalyticsScope& scope) { return scope.from > scope.to; }

// A whole of zero or below gives 0, so a period without takings yields shares of 0 instead of a
// division by zero.
double Ratio(double part, double whole) { return whole > 0 ? part / whole : 0; }

// Each method's share of the total and the summary over all methods. An order paid with two
// methods counts once per method.
std::pair<contract::PaymentMethodSummary, std::vector<contract::PaymentMethodAnalyticsData>>
SummarizePaymentMethods(std::vector<entities::PaymentMethodAnalytics> rows) {
  contract::PaymentMethodSummary summary;
  // The totals must be complete before the second loop, because each share is divided by them. Two
  // methods with 75 and 25 give a total of 100 and shares of 75 and 25 percent.
  for (const auto& r : rows) {
    summary.total_amount += r.total_amount;
    summary.total_orders += r.order_count;
    summary.total_payments += r.payment_count;
  }
  summary.average_order_value =
      summary.total_orders > 0 ? summary.total_amount / static_cast<double>(summary.total_orders)
                               : 0;
  std::vector<contract::PaymentMethodAnalyticsData> data;
  data.reserve(rows.size());
  for (auto& r : rows) {
    // Computed before the push below moves the row away.
    const double percentage = Ratio(r.total_amount, summary.total_amount) * 100;
    data.push_back({std::move(r), percentage});
  }
  return {summary, std::move(data)};
}

// a + b, held at the bounds of int64_t where it would overflow: the periods' item sums
// arrive held there already (the statements bound them), and so does their total.
int64_t BoundedSum(int64_t a, int64_t b) {
  int64_t sum = 0;
  // An addition can overflow only when both operands have the same sign, so the sign of b alone
  // picks the bound: the maximum plus 1 stays at the maximum.
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

contract::SalesSummary SummarizeSales(const std::vector<entities::SalesAnalytics>& rows) {
  contract::SalesSummary s;
  for (const auto& r : rows) {
    s.total_sales += r.sales;
    s.total_orders += r.orders;
    s.total_items = BoundedSum(s.total_items, r.items);
    s.total_tax += r.tax;
    s.total_discount += r.discount;
    s.net_sales += r.net_sales;
  }
  // The average comes from the totals, not from the periods' own averages: 100 from one order and
  // 100 from four give 200 / 5 = 40, while averaging 100 and 25 would give 62.5. Without orders it
  // is 0.
  s.average_order_value =
      s.total_orders > 0 ? s.total_sales / static_cast<double>(s.total_orders) : 0;
  return s;
}

}  // namespace

class AnalyticsProcessorImpl final : public AnalyticsProcessor {
 public:
  AnalyticsProcessorImpl(db::Executor& db, const repository::AnalyticsRepository& analytics,
                         Clock now = &util::Now)
      : db_(db), analytics_(analytics), now_(now) {}

  Result<models::PaymentMethodAnalyticsResponse> GetPaymentMethodAnalytics(
      const models::PaymentMethodAnalyticsRequest& req) const override {
    const auto scope = ScopeOf(req);
    if (Reversed(scope)) return Fail(kDateOrder, ErrorKind::kValidation);
    KORVEL_TRY_WRAP(auto rows, analytics_.GetPaymentMethodAnalytics(db_, scope),
                    "failed to get payment method analytics");
    models::PaymentMethodAnalyticsResponse out;
    out.scope = ReplyScopeOf(req);
    out.group_by = req.group_by;
    std::tie(out.summary, out.data) = SummarizePaymentMethods(std::move(rows));
    return out;
  }

  Result<models::SalesAnalyticsResponse> GetSalesAnalytics(
      const models::SalesAnalyticsRequest& req) const override {
    const auto scope = ScopeOf(req);
    if (Reversed(scope)) return Fail(kDateOrder, ErrorKind::kValidation);
    // An empty grouping means daily; the reply reports the grouping actually used, not the empty
    // string.
    const std::string period = req.group_by.empty() ? "day" : req.group_by;
    KORVEL_TRY_WRAP(auto rows, analytics_.GetSalesAnalytics(db_, scope, period),
                    "failed to get sales analytics");
    models::SalesAnalyticsResponse out;
    out.scope = ReplyScopeOf(req);
    out.group_by = period;
    // Has to run before the next line moves the rows out.
    out.summary = SummarizeSales(rows);
    out.data = std::move(rows);
    return out;
  }

  Result<models::ProductAnalyticsResponse> GetProductAnalytics(
      const models::ProductAnalyticsRequest& req) const override {
    const auto scope = ScopeOf(req);
    if (Reversed(scope)) return Fail(kDateOrder, ErrorKind::kValidation);
    // Zero and negative limits both fall back to the default of 10; there is no upper bound at
    // this point.
    const int64_t limit = req.limit > 0 ? req.limit : kDefaultProductLimit;
    KORVEL_TRY_WRAP(auto rows, analytics_.GetProductAnalytics(db_, scope, limit),
                    "failed to get product analytics");
    models::ProductAnalyticsResponse out;
    out.scope = ReplyScopeOf(req);
    out.data = std::move(rows);
    return out;
  }

  Result<models::DashboardAnalyticsResponse> GetDashboardAnalytics(
      const models::DashboardAnalyticsRequest& req) const override {
    const auto scope = ScopeOf(req);
    if (Reversed(scope)) return Fail(kDateOrder, ErrorKind::kValidation);

    // The last seven days up to date_to; a period that ended more than a week ago shows the
    // seven days before its end instead of refusing the whole dashboard.
    repository::AnalyticsScope recent = scope;
    // The start counts back from the current time while the end stays at date_to, and date_from
    // plays no part. If date_to lies 20 days back, the start of 7 days ago would fall after it, so
    // the next line moves the start to 27 days ago.
    recent.from = now_() - kRecentSalesWindow;
    if (recent.from > recent.to) recent.from = recent.to - kRecentSalesWindow;

    // The four reads are independent: the two over orders run one after the other on the
    // request's connection, the top products and the payment methods beside them on spare
    // connections when the pool has some free. Whatever ran at once, the answer is the first
    // step that failed in the order overview, top products, payment methods, recent sales: the
    // recent sales keep their outcome apart from the read that runs them, and count last.
    entities::DashboardOverview overview;
    std::vector<entities::SalesAnalytics> recent_sales;
    std::vector<entities::ProductAnalytics> top_products;
    std::vector<entities::PaymentMethodAnalytics> methods;
    Status recent_status;
    // The tasks write through reference captures, each into locals no other task touches, so they
    // need no lock. Those locals, and both scopes, must outlive the call that runs the reads.
    const std::array<db::Read, 3> reads{
        [&](db::Executor& on) -> Status {
          KORVEL_TRY_WRAP(overview, analytics_.GetDashboardOverview(on, scope),
                          "failed to get dashboard overview");
          // The inner lambda catches the early return of the macro. Without it a failed
          // recent-sales query would end this task with an error and could be reported ahead of
          // the top products or payment methods.
          recent_status = [&]() -> Status {
            KORVEL_TRY_WRAP(recent_sales, analytics_.GetSalesAnalytics(on, recent, "day"),
                            "failed to get recent sales");
            return {};
          }();
          return {};
        },
        [&](db::Executor& on) -> Status {
          KORVEL_TRY_WRAP(top_products,
                          analytics_.GetProductAnalytics(on, scope, kDashboardTopProducts),
                          "failed to get top products");
          return {};
        },
        [&](db::Executor& on) -> Status {
          KORVEL_TRY_WRAP(methods, analytics_.GetPaymentMethodAnalytics(on, scope),
                          "failed to get payment methods");
          return {};
        },
    };
    // The results are complete only once this returns. Checking recent_status second gives the
    // recent sales the lowest priority among the failures.
    KORVEL_CHECK(db::ReadSideBySide(db_, reads));
    KORVEL_CHECK(recent_status);

    models::DashboardAnalyticsResponse out;
    out.scope = ReplyScopeOf(req);
    out.overview = overview;
    out.top_products = std::move(top_products);
    // The dashboard shows only the per-method shares; the summary half of the pair is dropped.
    out.payment_methods = SummarizePaymentMethods(std::move(methods)).second;
    out.recent_sales = std::move(recent_sales);
    return out;
  }

  Result<models::ProfitLossAnalyticsResponse> GetProfitLossAnalytics(
      const models::ProfitLossAnalyticsRequest& req) const override {
    const auto scope = ScopeOf(req);
    if (Reversed(scope)) return Fail(kDateOrder, ErrorKind::kValidation);
    // The grouping is passed on as given, with no daily default as in the sales report.
    KORVEL_TRY_WRAP(auto report, analytics_.GetProfitLossAnalytics(db_, scope, req.group_by),
                    "failed to get profit/loss analytics");
    models::ProfitLossAnalyticsResponse out;
    out.scope = ReplyScopeOf(req);
    out.group_by = req.group_by;
    out.summary = report.summary;
    out.data = std::move(report.data);
    out.product_data = std::move(report.product_data);
    return out;
  }

 private:
  // Both references are borrowed, so the executor and the repository must outlive the processor.
  db::Executor& db_;
  const repository::AnalyticsRepository& analytics_;
  // Read by the dashboard alone; passing another function shifts its recent-sales window.
  Clock now_;
};

std::unique_ptr<AnalyticsProcessor> NewAnalyticsProcessor(
    db::Executor& db, const repository::AnalyticsRepository& analytics, Clock now) {
  return std::make_unique<AnalyticsProcessorImpl>(db, analytics, now);
}

}  // namespace korvel::processor
