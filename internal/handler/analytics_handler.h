#pragma once

#include "internal/http/http.h"
#include "internal/service/analytics_service.h"

namespace korvel::handler {

// The report routes under /analytics. Every report is of the caller's organization; failures
// answer the word codes "invalid_request" and "internal_error" with the operation's name as
// the entity.
class AnalyticsHandler {
 public:
  explicit AnalyticsHandler(const service::AnalyticsService& service) : service_(service) {}

  void GetPaymentMethodAnalytics(http::Request& req, http::Response& res) const;
  void GetSalesAnalytics(http::Request& req, http::Response& res) const;
  void GetProductAnalytics(http::Request& req, http::Response& res) const;
  void GetDashboardAnalytics(http::Request& req, http::Response& res) const;
  void GetProfitLossAnalytics(http::Request& req, http::Response& res) const;

 private:
  const service::AnalyticsService& service_;
};

}  // namespace korvel::handler
