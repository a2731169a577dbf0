#pragma once

#include <optional>
#include <string_view>

#include "internal/contract/analytics.h"
#include "internal/models/analytics.h"
#include "internal/util/error.h"
#include "internal/util/time.h"

namespace korvel::transformer {

// Reads a day written DD-MM-YYYY (31-12-2025) as 00:00:00 UTC of that day.
Result<util::Time> ParseReportDay(std::string_view text);

// Days to instants; a day that is empty or unreadable stays unset. When both days are written
// identically the range ends at the following midnight, so that a one-day report covers the
// whole day; otherwise it ends at the first instant of `date_to`.
models::PaymentMethodAnalyticsRequest PaymentMethodAnalyticsContractToModel(
    const contract::PaymentMethodAnalyticsRequest& req);
models::SalesAnalyticsRequest SalesAnalyticsContractToModel(
    const contract::SalesAnalyticsRequest& req);
models::ProductAnalyticsRequest ProductAnalyticsContractToModel(
    const contract::ProductAnalyticsRequest& req);
// As above, but the range always ends at the first instant of `date_to`.
models::DashboardAnalyticsRequest DashboardAnalyticsContractToModel(
    const contract::DashboardAnalyticsRequest& req);
// Fails on a day that does not parse: "invalid date_from format: ..." / "invalid date_to
// format: ...". The range ends at the first instant of `date_to`.
Result<models::ProfitLossAnalyticsRequest> ProfitLossAnalyticsContractToModel(
    const contract::ProfitLossAnalyticsRequest& req);

}  // namespace korvel::transformer
