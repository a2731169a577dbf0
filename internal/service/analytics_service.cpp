/*
 * Guards the analytics reports: a request is checked here first, and only one that passes reaches
 * the processor that computes the figures. RangeProblem runs the checks common to the reports and
 * yields the text of the first failure; each method then adds its own test, of group_by or of
 * limit, where it has one. Invalid turns such a text into a validation error, while Wrapped puts
 * the report's name on an error that comes back from the processor.
 */
#include "internal/service/analytics_service.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvel::service {

namespace {

constexpr const char* kOrganizationRequired = "organization ID is required";
// Profit and loss names the request field itself, where the other four reports use the wording
// above.
constexpr const char* kProfitLossOrganizationRequired = "organization_id is required";

// The match is exact, so "Day" is refused. An empty name is no period either, which is why callers
// test for empty first.
bool IsPeriod(std::string_view name) {
  return name == "hour" || name == "day" || name == "week" || name == "month";
}

// Returning the bare unexpected lets one helper serve every report, since it converts to a Result
// of whichever response type.
std::unexpected<Error> Invalid(const std::string& message) {
  return Fail(Error("validation error: " + message, ErrorKind::kValidation));
}

// The checks every report shares, in their order; the message of the first failure.
template <class Request>
std::optional<std::string> RangeProblem(const Request& req, const char* organization_message) {
  if (req.organization_id.IsNil()) return organization_message;
  if (!req.date_from) return "date_from is required";
  if (!req.date_to) return "date_to is required";
  // Both optionals must be known to hold a value before they are dereferenced here. Equal ends
  // pass, so a range may start and end at the same moment.
  if (*req.date_from > *req.date_to) return "date_from cannot be after date_to";
  return std::nullopt;
}

// Takes the result by value so that the error can be moved out; a success is handed on as it came.
template <class T>
Result<T> Wrapped(Result<T> result, std::string_view prefix) {
  if (!result) return Fail(Wrap(prefix, std::move(result.error())));
  return result;
}

}  // namespace

class AnalyticsServiceImpl final : public AnalyticsService {
 public:
  explicit AnalyticsServiceImpl(const processor::AnalyticsProcessor& processor)
      : processor_(processor) {}

  Result<models::PaymentMethodAnalyticsResponse> GetPaymentMethodAnalytics(
      const models::PaymentMethodAnalyticsRequest& req) const override {
    if (auto problem = RangeProblem(req, kOrganizationRequired)) return Invalid(*problem);
    // An empty group_by is allowed and goes on to the processor as it is.
    if (!req.group_by.empty() && !IsPeriod(req.group_by)) {
      return Invalid("invalid group_by value: " + req.group_by);
    }
    return Wrapped(processor_.GetPaymentMethodAnalytics(req),
                   "failed to get payment method analytics");
  }

  Result<models::SalesAnalyticsResponse> GetSalesAnalytics(
      const models::SalesAnalyticsRequest& req) const override {
    if (auto problem = RangeProblem(req, kOrganizationRequired)) return Invalid(*problem);
    if (!req.group_by.empty() && !IsPeriod(req.group_by)) {
      return Invalid("invalid group_by value: " + req.group_by);
    }
    return Wrapped(processor_.GetSalesAnalytics(req), "failed to get sales analytics");
  }

  Result<models::ProductAnalyticsResponse> GetProductAnalytics(
      const models::ProductAnalyticsRequest& req) const override {
    if (auto problem = RangeProblem(req, kOrganizationRequired)) return Invalid(*problem);
    // Both ends are allowed: 1 and 100 pass, 0 and 101 fail.
    if (req.limit < 1 || req.limit > 100) return Invalid("limit must be between 1 and 100");
    return Wrapped(processor_.GetProductAnalytics(req), "failed to get product analytics");
  }

  Result<models::DashboardAnalyticsResponse> GetDashboardAnalytics(
      const models::DashboardAnalyticsRequest& req) const override {
    if (auto problem = RangeProblem(req, kOrganizationRequired)) return Invalid(*problem);
    return Wrapped(processor_.GetDashboardAnalytics(req), "failed to get dashboard analytics");
  }

  Result<models::ProfitLossAnalyticsResponse> GetProfitLossAnalytics(
      const models::ProfitLossAnalyticsRequest& req) const override {
    if (auto problem = RangeProblem(req, kProfitLossOrganizationRequired)) {
      return Invalid(*problem);
    }
    if (!req.group_by.empty() && !IsPeriod(req.group_by)) {
      return Invalid("invalid group_by value, must be one of: hour, day, week, month");
    }
    return Wrapped(processor_.GetProfitLossAnalytics(req), "failed to get profit/loss analytics");
  }

 private:
  // Borrowed, so the processor must outlive the service.
  const processor::AnalyticsProcessor& processor_;
};

std::unique_ptr<AnalyticsService> NewAnalyticsService(
    const processor::AnalyticsProcessor& processor) {
  return std::make_unique<AnalyticsServiceImpl>(processor);
}

}  // namespace korvel::service
