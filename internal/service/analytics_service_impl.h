/*
 * Declares the concrete analytics service, which holds nothing but a reference to the processor it
 * asks for the reports.
 */
#pragma once

#include "internal/service/analytics_service.h"

namespace korvel::service {

class AnalyticsServiceImpl final : public AnalyticsService {
 public:
  explicit AnalyticsServiceImpl(const processor::AnalyticsProcessor& processor)
      : processor_(processor) {}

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
  // Not owned: the processor must outlive this object. Being a reference, it also rules out
  // assigning one service to another.
  const processor::AnalyticsProcessor& processor_;
};

}  // namespace korvel::service
