#pragma once

#include <memory>

#include "internal/db/postgres.h"
#include "internal/models/analytics.h"
#include "internal/repository/analytics_repository.h"
#include "internal/util/error.h"
#include "internal/util/time.h"

namespace korvel::processor {

// Composes the reports from the repository's rows: summaries, shares, the dashboard. The
// requests reach it checked by the service, both days set.
class AnalyticsProcessor {
 public:
  virtual ~AnalyticsProcessor() = default;
  virtual Result<models::PaymentMethodAnalyticsResponse> GetPaymentMethodAnalytics(
      const models::PaymentMethodAnalyticsRequest& req) const = 0;
  virtual Result<models::SalesAnalyticsResponse> GetSalesAnalytics(
      const models::SalesAnalyticsRequest& req) const = 0;
  virtual Result<models::ProductAnalyticsResponse> GetProductAnalytics(
      const models::ProductAnalyticsRequest& req) const = 0;
  virtual Result<models::DashboardAnalyticsResponse> GetDashboardAnalytics(
      const models::DashboardAnalyticsRequest& req) const = 0;
  virtual Result<models::ProfitLossAnalyticsResponse> GetProfitLossAnalytics(
      const models::ProfitLossAnalyticsRequest& req) const = 0;
};

// The current time, as the dashboard's recent-sales window reads it.
using Clock = util::Time (*)();

// `now` gives the current time that the dashboard's recent-sales window starts from.
std::unique_ptr<AnalyticsProcessor> NewAnalyticsProcessor(
    db::Executor& db, const repository::AnalyticsRepository& analytics, Clock now = &util::Now);

}  // namespace korvel::processor
