#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "internal/contract/analytics.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::models {

// A report request with its days read as instants; a day that was missing or unreadable is
// left unset, which the service reports as missing.
struct DashboardAnalyticsRequest {
  util::Uuid organization_id;
  std::optional<util::Uuid> outlet_id;
  std::optional<util::Time> date_from;
  std::optional<util::Time> date_to;
};

struct PeriodAnalyticsRequest : DashboardAnalyticsRequest {
  std::string group_by;
};
using PaymentMethodAnalyticsRequest = PeriodAnalyticsRequest;
using SalesAnalyticsRequest = PeriodAnalyticsRequest;
using ProfitLossAnalyticsRequest = PeriodAnalyticsRequest;

struct ProductAnalyticsRequest : DashboardAnalyticsRequest {
  int64_t limit = 0;
};

// The internal replies are the API's reply records field for field, so the same types serve.
using PaymentMethodAnalyticsResponse = contract::PaymentMethodAnalyticsResponse;
using SalesAnalyticsResponse = contract::SalesAnalyticsResponse;
using ProductAnalyticsResponse = contract::ProductAnalyticsResponse;
using DashboardAnalyticsResponse = contract::DashboardAnalyticsResponse;
using ProfitLossAnalyticsResponse = contract::ProfitLossAnalyticsResponse;

}  // namespace korvel::models
