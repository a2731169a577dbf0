/*
 * Turns analytics requests into models by copying the organization and outlet and reading the
 * written days as instants. Scope fills the shared part, and the days are added afterwards. Most
 * reports drop an unreadable day silently, while the profit and loss report fails on it.
 */
#include "internal/transformer/analytics_transformer.h"

#include <chrono>
#include <string>

namespace korvel::transformer {

namespace {

// True for empty text as well, so callers must check the length themselves.
bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Drops the parse error, so an empty day and a badly written one look the same to the report.
std::optional<util::Time> DayOrUnset(const std::string& text) {
  auto day = ParseReportDay(text);
  if (!day) return std::nullopt;
  return *day;
}

// The range of the reports whose equal days cover the whole day.
void ReadRange(const std::string& from_text, const std::string& to_text,
               std::optional<util::Time>& from, std::optional<util::Time>& to) {
  from = DayOrUnset(from_text);
  to = DayOrUnset(to_text);
  // Compares the texts, not the instants. With 05-03-2025 given twice, `from` is 5 March 00:00 and
  // `to` becomes 6 March 00:00; with 01-03-2025 and 05-03-2025, `to` stays at 5 March 00:00. The
  // test of `to` comes first because two identical unreadable texts leave it unset.
  if (to && from_text == to_text) *to += std::chrono::days(1);
}

// The organization and outlet of a query; its days are read by the caller.
models::DashboardAnalyticsRequest Scope(const contract::DashboardAnalyticsRequest& req) {
  models::DashboardAnalyticsRequest out;
  out.organization_id = req.organization_id;
  out.outlet_id = req.outlet_id;
  return out;
}

}  // namespace

Result<util::Time> ParseReportDay(std::string_view text) {
  std::string quoted = "\"";  // appended: GCC 12 warns falsely on "literal" + string here
  quoted.append(text).append("\"");
  // The length test must stay first: it guards the indexing and substr calls after it against
  // short text.
  if (text.size() != 10 || text[2] != '-' || text[5] != '-' || !AllDigits(text.substr(0, 2)) ||
      !AllDigits(text.substr(3, 2)) || !AllDigits(text.substr(6, 4))) {
    return Fail("cannot parse " + quoted + " as a day written DD-MM-YYYY", ErrorKind::kValidation);
  }
  // Reorders the parts for ParseDate: 31-12-2025 becomes 2025-12-31. A text such as 31-02-2025
  // passes the shape test above, so only ParseDate can turn it down.
  const std::string iso = std::string(text.substr(6, 4)) + "-" + std::string(text.substr(3, 2)) +
                          "-" + std::string(text.substr(0, 2));
  auto day = util::ParseDate(iso);
  if (!day) return Fail("day out of range: " + quoted, ErrorKind::kValidation);
  return *day;
}

models::PaymentMethodAnalyticsRequest PaymentMethodAnalyticsContractToModel(
    const contract::PaymentMethodAnalyticsRequest& req) {
  models::PaymentMethodAnalyticsRequest out{Scope(req), req.group_by};
  ReadRange(req.date_from, req.date_to, out.date_from, out.date_to);
  return out;
}

models::SalesAnalyticsRequest SalesAnalyticsContractToModel(
    const contract::SalesAnalyticsRequest& req) {
  // Relies on the sales types being convertible to and from the payment method ones; a field added
  // to only one of them needs its own mapping here.
  return PaymentMethodAnalyticsContractToModel(req);
}

models::ProductAnalyticsRequest ProductAnalyticsContractToModel(
    const contract::ProductAnalyticsRequest& req) {
  models::ProductAnalyticsRequest out{Scope(req), req.limit};
  ReadRange(req.date_from, req.date_to, out.date_from, out.date_to);
  return out;
}

models::DashboardAnalyticsRequest DashboardAnalyticsContractToModel(
    const contract::DashboardAnalyticsRequest& req) {
  models::DashboardAnalyticsRequest out = Scope(req);
  // Does not use ReadRange, so the same day given twice yields two equal instants.
  out.date_from = DayOrUnset(req.date_from);
  out.date_to = DayOrUnset(req.date_to);
  return out;
}

Result<models::ProfitLossAnalyticsRequest> ProfitLossAnalyticsContractToModel(
    const contract::ProfitLossAnalyticsRequest& req) {
  // Read first, so when both days are bad only date_from is reported.
  KORVEL_TRY_WRAP(auto from, ParseReportDay(req.date_from), "invalid date_from format");
  KORVEL_TRY_WRAP(auto to, ParseReportDay(req.date_to), "invalid date_to format");
  models::ProfitLossAnalyticsRequest out{Scope(req), req.group_by};
  out.date_from = from;
  out.date_to = to;
  return out;
}

}  // namespace korvel::transformer
