/*
 * Declares the report interface and the factory for its implementation. Callers hold the abstract
 * type and get either a typed response or an Error, never a finished HTTP envelope.
 */
#pragma once

#include <memory>

#include "internal/models/analytics.h"
#include "internal/processor/analytics_processor.h"
#include "internal/util/error.h"

namespace korvel::service {

// Checks the report requests ("validation error: ..."), then asks the processor and wraps its
// failures with the report's name.
class AnalyticsService {
 public:
  // Virtual because the implementation is destroyed through a pointer to this base.
  virtual ~AnalyticsService() = default;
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

// The caller owns the service, but the processor is kept by reference and has to live at least as
// long.
std::unique_ptr<AnalyticsService> NewAnalyticsService(
    const processor::AnalyticsProcessor& processor);

}  // namespace korvel::service
