// The composition rules of the reports over a repository that records what it was asked:
// the dashboard's recent-sales window, which of its failing steps it answers, the sales
// summary of periods held at the integer bound, and the shares of the payment methods.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "internal/processor/analytics_processor.h"
#include "internal/util/time.h"

namespace korvel::processor {
namespace {

using std::chrono::days;
using std::chrono::hours;

// Every statement fails, so a processor that queried the database itself instead of going through
// the repository would turn the expected reply into an error.
class NoStatements final : public db::Executor {
 public:
  Result<pqxx::result> Exec(const db::Statement&, const db::Params&) override {
    return Fail("no statement expected");
  }
};

// Answers every report with fixed rows and keeps the scope of the last sales call; the
// reports named in `failing` fail instead ("sales", "products", "methods", "overview").
class RecordingRepository final : public repository::AnalyticsRepository {
 public:
  std::vector<entities::PaymentMethodAnalytics> methods;
  std::vector<entities::SalesAnalytics> sales;
  std::set<std::string> failing;
  // Mutable because the overridden report methods are const; it stays empty until sales are asked
  // for, which lets a test tell a missing call from a wrong range.
  mutable std::optional<repository::AnalyticsScope> sales_scope;

  Result<std::vector<entities::SalesAnalytics>> GetSalesAnalytics(
      db::Executor&, const repository::AnalyticsScope& scope, std::string_view) const override {
    // Kept before the failure check, so the scope is on record even when the call is set to fail.
    sales_scope = scope;
    if (failing.contains("sales")) return Fail("sales unreadable");
    return sales;
  }
  Result<std::vector<entities::ProductAnalytics>> GetProductAnalytics(
      db::Executor&, const repository::AnalyticsScope&, int64_t) const override {
    if (failing.contains("products")) return Fail("products unreadable");
    return std::vector<entities::ProductAnalytics>{};
  }
  Result<std::vector<entities::PaymentMethodAnalytics>> GetPaymentMethodAnalytics(
      db::Executor&, const repository::AnalyticsScope&) const override {
    if (failing.contains("methods")) return Fail("methods unreadable");
    return methods;
  }
  Result<entities::DashboardOverview> GetDashboardOverview(
      db::Executor&, const repository::AnalyticsScope&) const override {
    if (failing.contains("overview")) return Fail("overview unreadable");
    return entities::DashboardOverview{};
  }
  Result<entities::ProfitLossAnalytics> GetProfitLossAnalytics(db::Executor&,
                                                               const repository::AnalyticsScope&,
                                                               std::string_view) const override {
    return entities::ProfitLossAnalytics{};
  }
};

entities::PaymentMethodAnalytics Method(double total, int64_t orders, int64_t payments) {
  entities::PaymentMethodAnalytics m;
  m.total_amount = total;
  m.order_count = orders;
  m.payment_count = payments;
  return m;
}

// Held at 14:00 rather than midnight, so a window start counted from the clock differs from one
// cut to the day: a week earlier is 8 June 14:00, not 8 June 00:00.
const util::Time kNow = std::chrono::sys_days{std::chrono::year{2025} / 6 / 15} + hours(14);
util::Time FixedNow() { return kNow; }

// The window starts a week before now unless date_to lies before that point, in which case it
// starts a week before date_to; it ends at date_to either way.
TEST(AnalyticsProcessorTest, RecentSalesWindowEndsAtDateTo) {
  const util::Time june_15 = std::chrono::sys_days{std::chrono::year{2025} / 6 / 15};
  struct Case {
    const char* name;
    util::Time date_to;
    util::Time want_from;
  };
  // With now at 15 June 14:00, the first two rows start at 8 June 14:00. The second sits on the
  // boundary, so its window begins and ends at the same instant. The third ends on 16 May and so
  // starts on 9 May.
  const std::vector<Case> cases = {
      {"date_to after now", june_15 + days(1), kNow - days(7)},
      {"date_to exactly a week before now", kNow - days(7), kNow - days(7)},
      {"date_to more than a week back", june_15 - days(30), june_15 - days(37)},
  };
  for (const auto& c : cases) {
    NoStatements ex;
    // A new repository for each case, so a scope recorded by an earlier case cannot stand in for a
    // missing call.
    RecordingRepository repo;
    const auto processor = NewAnalyticsProcessor(ex, repo, &FixedNow);
    models::DashboardAnalyticsRequest req;
    req.organization_id = util::Uuid::NewV4();
    // Sixty days back is earlier than each expected start, so passing the request's own date_from
    // on to the sales report would be noticed.
    req.date_from = c.date_to - days(60);
    req.date_to = c.date_to;
    auto reply = processor->GetDashboardAnalytics(req);
    ASSERT_TRUE(reply.has_value()) << c.name << ": " << reply.error().message;
    ASSERT_TRUE(repo.sales_scope.has_value()) << c.name;
    EXPECT_EQ(repo.sales_scope->from, c.want_from) << c.name;
    EXPECT_EQ(repo.sales_scope->to, c.date_to) << c.name;
  }
}

// The steps rank as overview, top products, payment methods, recent sales. Where several are made
// to fail at once, the reply must carry the error of the highest-ranked one, made of the step's
// own prefix and the repository's message.
TEST(AnalyticsProcessorTest, DashboardAnswersTheFirstFailingStepInItsOrder) {
  struct Case {
    std::set<std::string> failing;
    const char* error;  // "" for a reply
  };
  const std::vector<Case> cases = {
      {{"overview", "products", "methods", "sales"},
       "failed to get dashboard overview: overview unreadable"},
      {{"products", "sales"}, "failed to get top products: products unreadable"},
      {{"products", "methods", "sales"}, "failed to get top products: products unreadable"},
      {{"methods", "sales"}, "failed to get payment methods: methods unreadable"},
      {{"sales"}, "failed to get recent sales: sales unreadable"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    NoStatements ex;
    RecordingRepository repo;
    repo.failing = c.failing;
    const auto processor = NewAnalyticsProcessor(ex, repo, &FixedNow);
    models::DashboardAnalyticsRequest req;
    req.organization_id = util::Uuid::NewV4();
    req.date_from = kNow - days(30);
    req.date_to = kNow;
    auto reply = processor->GetDashboardAnalytics(req);
    if (std::string(c.error).empty()) {
      EXPECT_TRUE(reply.has_value()) << reply.error().message;
    } else {
      ASSERT_FALSE(reply.has_value());
      EXPECT_EQ(reply.error().message, c.error);
    }
  }
}

// Periods whose item counts are held at the largest integer (the statements bound each sum)
// add up to that bound, not past it.
TEST(AnalyticsProcessorTest, SalesSummaryOfItemsStaysWithinTheIntegerRange) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    std::vector<int64_t> items;
    int64_t total;
  };
  // Plain addition would overflow in the last two rows, which is undefined for signed integers;
  // the total has to stop at the bound it would pass. So kMax + kMax gives kMax, and kMin + -1
  // gives kMin.
  const Case cases[] = {
      {{3, 4}, 7},
      {{kMax, kMax}, kMax},
      {{kMin, -1}, kMin},
  };
  for (const Case& c : cases) {
    NoStatements ex;
    RecordingRepository repo;
    for (int64_t items : c.items) {
      entities::SalesAnalytics row;
      // One order per row makes the expected order total equal the number of rows, 2 in each case.
      row.orders = 1;
      row.items = items;
      repo.sales.push_back(row);
    }
    const auto processor = NewAnalyticsProcessor(ex, repo, &FixedNow);
    models::SalesAnalyticsRequest req;
    req.organization_id = util::Uuid::NewV4();
    req.date_from = kNow - days(30);
    req.date_to = kNow;
    auto reply = processor->GetSalesAnalytics(req);
    ASSERT_TRUE(reply.has_value()) << reply.error().message;
    EXPECT_EQ(reply->summary.total_items, c.total);
    EXPECT_EQ(reply->summary.total_orders, static_cast<int64_t>(c.items.size()));
  }
}

TEST(AnalyticsProcessorTest, PaymentMethodSharesAndSummary) {
  const util::Time day = std::chrono::sys_days{std::chrono::year{2025} / 3 / 1};
  models::PaymentMethodAnalyticsRequest req;
  req.organization_id = util::Uuid::NewV4();
  req.date_from = day;
  req.date_to = day + days(1);
  req.group_by = "week";
  NoStatements ex;
  RecordingRepository repo;
  // The processor is made once while repo.methods is refilled later, so both halves depend on it
  // reading this same repository at each call.
  const auto processor = NewAnalyticsProcessor(ex, repo, &FixedNow);

  // The amounts add up to 40, so the shares are 30 / 40 = 75 and 10 / 40 = 25 percent. The average
  // divides by the 3 + 2 orders, giving 8; dividing by the 6 payments would give about 6.67.
  repo.methods = {Method(30, 3, 4), Method(10, 2, 2)};
  auto reply = processor->GetPaymentMethodAnalytics(req);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->group_by, "week");
  EXPECT_DOUBLE_EQ(reply->data[0].percentage, 75);
  EXPECT_DOUBLE_EQ(reply->data[1].percentage, 25);
  EXPECT_DOUBLE_EQ(reply->summary.total_amount, 40);
  EXPECT_EQ(reply->summary.total_orders, 5);
  EXPECT_EQ(reply->summary.total_payments, 6);
  EXPECT_DOUBLE_EQ(reply->summary.average_order_value, 8);

  // Nothing taken: every share and the average are 0, not a division by zero.
  repo.methods = {Method(0, 0, 1)};
  auto zero = processor->GetPaymentMethodAnalytics(req);
  ASSERT_TRUE(zero.has_value());
  EXPECT_EQ(zero->data[0].percentage, 0);
  EXPECT_EQ(zero->summary.average_order_value, 0);
}

}  // namespace
}  // namespace korvel::processor
