/*
 * Declares the analytics processor that works on a database executor, an analytics repository and
 * a clock, all handed in by its creator.
 */
#pragma once

#include "internal/processor/analytics_processor.h"

namespace korvel::processor {

class AnalyticsProcessorImpl final : public AnalyticsProcessor {
 public:
  using Clock = util::Time (*)();

  // `now` gives the current time that the dashboard's recent-sales window starts from.
  AnalyticsProcessorImpl(db::Executor& db, const repository::AnalyticsRepository& analytics,
                         Clock now = &util::Now)
      : db_(db), analytics_(analytics), now_(now) {}

  Result<models::PaymentMethodAnalyticsResponse> GetPaymentMethodAnalytics(
      const models::PaymentMethodAnalyticsRequest& req) const override;
  Result<models::SalesAnalyticsResponse> GetSalesAnalytics(
      const models::SalesAnalyticsRequest& req) const override;
  Result<models::ProductAnalyticsResponse> GetProductAnalytics(
      const models::ProductAnalyticsRequest& req) const override;
  Result<models::DashboardAnalyticsResponse> GetDashboardAnalytics(
      const models::DashboardAnalyticsRequest& req) const override;
  Result<models::ProfitLossAnalyticsResponse> GetProfitLossAnalytics(
      const models::ProfitLossAnalyticsRequest& req) const override;

 private:
  // Both references are borrowed, so the executor and the repository must outlive the processor.
  db::Executor& db_;
  const repository::AnalyticsRepository& analytics_;
  // A plain function pointer, called once per dashboard request. A test can pass a function
  // returning a fixed time to pin the recent-sales window; the other reports never read it.
  Clock now_;
};

}  // namespace korvel::processor
