// Times every report over one month and over one year of a large organization, through the
// same processor and statements the service runs. Not a test: it prints figures.
//
//   analytics_bench DSN ORGANIZATION_ID YEAR [RUNS]
//
// Each report runs RUNS times (default 7) per range after one warm-up run; the minimum and the
// median are printed in milliseconds. RUNS 0 runs each report once and prints nothing (for
// the plans logged by auto_explain).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/processor/analytics_processor.h"
#include "internal/repository/analytics_repository.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace {

using korvel::util::Time;
using Millis = std::chrono::duration<double, std::milli>;

struct Range {
  const char* name;
  Time from;
  Time to;
};

Time Day(int year, unsigned month, unsigned day) {
  return std::chrono::sys_days{std::chrono::year{year} / std::chrono::month{month} /
                               std::chrono::day{day}};
}

// Runs `report` once to warm up, then `runs` times; prints min and median.
bool Measure(const std::string& label, int runs, const std::function<bool()>& report) {
  if (!report()) return false;
  if (runs <= 0) return true;
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (!report()) return false;
    times.push_back(Millis(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%-34s min %8.1f ms   median %8.1f ms\n", label.c_str(), times.front(),
              times[times.size() / 2]);
  return true;
}

template <class T>
bool Ok(const korvel::Result<T>& r) {
  if (!r) std::fprintf(stderr, "report failed: %s\n", r.error().message.c_str());
  return r.has_value();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s DSN ORGANIZATION_ID YEAR [RUNS]\n", argv[0]);
    return 2;
  }
  const std::string dsn = argv[1];
  auto organization = korvel::util::Uuid::Parse(argv[2]);
  const int year = std::atoi(argv[3]);
  const int runs = argc > 4 ? std::atoi(argv[4]) : 7;
  if (!organization) {
    std::fprintf(stderr, "bad organization id: %s\n", organization.error().message.c_str());
    return 2;
  }
  // Sized as the deployment configures the service's pool (infra/*.yaml): the reports' side
  // by side reads find idle connections rather than opening new ones each time.
  korvel::db::PoolOptions pool;
  pool.max_idle = 50;
  pool.max_open = 50;
  auto database = korvel::db::Database::Open(dsn, pool);
  if (!database) {
    std::fprintf(stderr, "cannot connect: %s\n", database.error().message.c_str());
    return 1;
  }
  const auto reports = korvel::repository::NewAnalyticsRepository();
  // The dashboard's recent-sales window ends the month; "now" is its last day.
  static Time clock_now;
  const auto processor =
      korvel::processor::NewAnalyticsProcessor(**database, *reports, [] { return clock_now; });

  const std::vector<Range> ranges = {
      {"month", Day(year, 6, 1), Day(year, 6, 30)},
      {"year", Day(year, 1, 1), Day(year, 12, 31)},
  };
  for (const Range& range : ranges) {
    clock_now = range.to;
    const std::string tag = std::string(" (") + range.name + ")";
    korvel::models::PeriodAnalyticsRequest period;
    period.organization_id = *organization;
    period.date_from = range.from;
    period.date_to = range.to;
    period.group_by = "day";
    korvel::models::ProductAnalyticsRequest products;
    products.organization_id = *organization;
    products.date_from = range.from;
    products.date_to = range.to;
    products.limit = 10;
    korvel::models::DashboardAnalyticsRequest dashboard;
    dashboard.organization_id = *organization;
    dashboard.date_from = range.from;
    dashboard.date_to = range.to;
    bool ok = Measure("sales by day" + tag, runs,
                      [&] { return Ok(processor->GetSalesAnalytics(period)); }) &&
              Measure("products, top 10" + tag, runs,
                      [&] { return Ok(processor->GetProductAnalytics(products)); }) &&
              Measure("payment methods" + tag, runs,
                      [&] { return Ok(processor->GetPaymentMethodAnalytics(period)); }) &&
              Measure("dashboard" + tag, runs,
                      [&] { return Ok(processor->GetDashboardAnalytics(dashboard)); }) &&
              Measure("profit and loss" + tag, runs,
                      [&] { return Ok(processor->GetProfitLossAnalytics(period)); });
    if (!ok) return 1;
  }
  return 0;
}
