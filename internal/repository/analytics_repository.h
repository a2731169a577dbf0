#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/analytics.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

// What every report is computed over: the orders of one organization (and, when given, one
// outlet) created between `from` and `to`, both ends inclusive. The payment-method report
// bounds the payments' own creation time instead.
struct AnalyticsScope {
  util::Uuid organization_id;
  std::optional<util::Uuid> outlet_id;
  util::Time from{};
  util::Time to{};
};

// The report statements over orders, order_items and payments, every figure aggregated by
// PostgreSQL. Sales per period, the product report and profit and loss are two statements
// each, run side by side on spare connections of the executor when it has some free
// (db/side_by_side.h). A
// period name other than "hour", "week" or "month" groups by day. Database errors are
// returned unchanged; finding no rows is no error.
class AnalyticsRepository {
 public:
  virtual ~AnalyticsRepository() = default;

  // Per period, oldest first: non-voided orders with their order-level amounts counted once
  // and the quantities of their lines.
  virtual Result<std::vector<entities::SalesAnalytics>> GetSalesAnalytics(
      db::Executor& ex, const AnalyticsScope& scope, std::string_view period) const = 0;
  // Per product, highest revenue first, at most `limit` rows: lines of non-voided orders.
  virtual Result<std::vector<entities::ProductAnalytics>> GetProductAnalytics(
      db::Executor& ex, const AnalyticsScope& scope, int64_t limit) const = 0;
  // Per payment method, largest total first: completed payments created in the range.
  virtual Result<std::vector<entities::PaymentMethodAnalytics>> GetPaymentMethodAnalytics(
      db::Executor& ex, const AnalyticsScope& scope) const = 0;
  // One row over all orders in the range, voided ones counted apart.
  virtual Result<entities::DashboardOverview> GetDashboardOverview(
      db::Executor& ex, const AnalyticsScope& scope) const = 0;
  // Summary, periods and the 20 most profitable products of the completed, fully paid orders
  // that are neither voided nor refunded.
  virtual Result<entities::ProfitLossAnalytics> GetProfitLossAnalytics(
      db::Executor& ex, const AnalyticsScope& scope, std::string_view period) const = 0;
};

std::unique_ptr<AnalyticsRepository> NewAnalyticsRepository();

}  // namespace korvel::repository
