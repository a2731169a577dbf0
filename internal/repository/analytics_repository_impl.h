/*
 * Declares the concrete report repository, which overrides each pure virtual of
 * AnalyticsRepository and adds nothing public of its own. It has no data members and its methods
 * are const, so no state passes from one report to the next: the executor, the scope and the
 * period or limit arrive with each call.
 */
#pragma once

#include "internal/repository/analytics_repository.h"

namespace korvel::repository {

class AnalyticsRepositoryImpl final : public AnalyticsRepository {
 public:
  Result<std::vector<entities::SalesAnalytics>> GetSalesAnalytics(
      db::Executor& ex, const AnalyticsScope& scope, std::string_view period) const override;
  Result<std::vector<entities::ProductAnalytics>> GetProductAnalytics(db::Executor& ex,
                                                                      const AnalyticsScope& scope,
                                                                      int64_t limit) const override;
  Result<std::vector<entities::PaymentMethodAnalytics>> GetPaymentMethodAnalytics(
      db::Executor& ex, const AnalyticsScope& scope) const override;
  Result<entities::DashboardOverview> GetDashboardOverview(
      db::Executor& ex, const AnalyticsScope& scope) const override;
  Result<entities::ProfitLossAnalytics> GetProfitLossAnalytics(
      db::Executor& ex, const AnalyticsScope& scope, std::string_view period) const override;
};

}  // namespace korvel::repository
