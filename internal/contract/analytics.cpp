/*
 * Turns each of the five analytics replies into JSON by handing it to fields::ToJson, which keeps
 * that template call out of the header.
 */
#include "internal/contract/analytics.h"

#include <utility>

namespace korvel::contract {

Json PaymentMethodAnalyticsResponse::ToJson() const { return fields::ToJson(*this); }

Json SalesAnalyticsResponse::ToJson() const { return fields::ToJson(*this); }

Json ProductAnalyticsResponse::ToJson() const { return fields::ToJson(*this); }

Json DashboardAnalyticsResponse::ToJson() const { return fields::ToJson(*this); }

Json ProfitLossAnalyticsResponse::ToJson() const { return fields::ToJson(*this); }

}  // namespace korvel::contract
