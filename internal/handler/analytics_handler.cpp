#include "internal/handler/analytics_handler.h"

#include <optional>
#include <string>

#include "internal/constants/http_errors.h"
#include "internal/handler/operation_reply.h"
#include "internal/http/binding.h"
#include "internal/transformer/analytics_transformer.h"

namespace korvel::handler {

namespace {

// A report call: failures are answered without a log line of their own.
class ReportCall : public OperationReply {
 public:
  ReportCall(http::Request& req, http::Response& res, std::string_view operation)
      : OperationReply(req, res, "AnalyticsHandler::" + std::string(operation)) {}

  // The bound query with the caller's organization, or nullopt once "invalid_request" is
  // answered.
  template <class Query>
  std::optional<Query> Bound(Result<Query> query) const {
    if (!query) {
      Refuse(constants::kCodeInvalidRequest, query.error().message);
      return std::nullopt;
    }
    query->organization_id = Info().OrganizationID;
    return std::move(*query);
  }
  // Writes the report, or the service's failure as "internal_error".
  template <class Reply>
  void Answer(const Result<Reply>& reply) const {
    if (!reply) return Refuse(constants::kCodeInternalError, reply.error().message);
    Succeed(reply->ToJson());
  }
};

// The value of `key`, or "" when the key is absent.
std::string QueryText(const http::Request& req, const char* key) {
  return binding::QueryString(req, key).value_or("");
}

// An `outlet_id` that is not a UUID is a binding failure; an empty value counts as absent.
Result<std::optional<util::Uuid>> BindOutlet(const http::Request& req) {
  auto raw = binding::QueryString(req, "outlet_id");
  if (!raw || raw->empty()) return std::optional<util::Uuid>{};
  auto id = util::Uuid::Parse(*raw);
  if (!id) {
    return Fail("query: field \"outlet_id\": " + id.error().message, ErrorKind::kValidation);
  }
  return std::optional<util::Uuid>(*id);
}

// The query of the reports grouped by a period: `group_by` is "day" when the key is absent and
// stays empty when it is sent empty.
Result<contract::PeriodAnalyticsRequest> BindPeriodQuery(const http::Request& req) {
  contract::PeriodAnalyticsRequest out;
  KORVEL_TRY(out.outlet_id, BindOutlet(req));
  out.date_from = QueryText(req, "date_from");
  out.date_to = QueryText(req, "date_to");
  if (auto group_by = binding::QueryString(req, "group_by")) out.group_by = *group_by;
  return out;
}

// A `limit` that is not an integer is a binding failure.
Result<contract::ProductAnalyticsRequest> BindProductQuery(const http::Request& req) {
  contract::ProductAnalyticsRequest out;
  KORVEL_TRY(out.outlet_id, BindOutlet(req));
  out.date_from = QueryText(req, "date_from");
  out.date_to = QueryText(req, "date_to");
  KORVEL_TRY(out.limit, binding::QueryIntStrict(req, "limit", 10));
  return out;
}

Result<contract::DashboardAnalyticsRequest> BindDashboardQuery(const http::Request& req) {
  contract::DashboardAnalyticsRequest out;
  KORVEL_TRY(out.outlet_id, BindOutlet(req));
  out.date_from = QueryText(req, "date_from");
  out.date_to = QueryText(req, "date_to");
  return out;
}

}  // namespace

void AnalyticsHandler::GetPaymentMethodAnalytics(http::Request& req, http::Response& res) const {
  ReportCall op(req, res, "GetPaymentMethodAnalytics");
  auto query = op.Bound(BindPeriodQuery(req));
  if (!query) return;
  op.Answer(service_.GetPaymentMethodAnalytics(
      transformer::PaymentMethodAnalyticsContractToModel(*query)));
}

void AnalyticsHandler::GetSalesAnalytics(http::Request& req, http::Response& res) const {
  ReportCall op(req, res, "GetSalesAnalytics");
  auto query = op.Bound(BindPeriodQuery(req));
  if (!query) return;
  op.Answer(service_.GetSalesAnalytics(transformer::SalesAnalyticsContractToModel(*query)));
}

void AnalyticsHandler::GetProductAnalytics(http::Request& req, http::Response& res) const {
  ReportCall op(req, res, "GetProductAnalytics");
  auto query = op.Bound(BindProductQuery(req));
  if (!query) return;
  op.Answer(service_.GetProductAnalytics(transformer::ProductAnalyticsContractToModel(*query)));
}

void AnalyticsHandler::GetDashboardAnalytics(http::Request& req, http::Response& res) const {
  ReportCall op(req, res, "GetDashboardAnalytics");
  auto query = op.Bound(BindDashboardQuery(req));
  if (!query) return;
  op.Answer(service_.GetDashboardAnalytics(transformer::DashboardAnalyticsContractToModel(*query)));
}

void AnalyticsHandler::GetProfitLossAnalytics(http::Request& req, http::Response& res) const {
  ReportCall op(req, res, "GetProfitLossAnalytics");
  auto query = op.Bound(BindPeriodQuery(req));
  if (!query) return;
  auto model = transformer::ProfitLossAnalyticsContractToModel(*query);
  if (!model) return op.Refuse(constants::kCodeInvalidRequest, model.error().message);
  op.Answer(service_.GetProfitLossAnalytics(*model));
}

}  // namespace korvel::handler
