#include "internal/handler/analytics_handler.h"

#include <string>

#include "internal/appcontext/context.h"
#include "internal/constants/http_errors.h"
#include "internal/transformer/analytics_transformer.h"
#include "internal/http/reply.h"

namespace korvel::handler {

namespace {

void Reject(http::Response& res, const http::Request& req, const char* method, const char* code,
            const std::string& cause) {
  util::HandleResponse(
      res, req, contract::BuildErrorResponse({contract::NewResponseError(code, method, cause)}),
      method);
}

// Writes the report, or the service's failure as "internal_error".
template <class Reply>
void Answer(http::Response& res, const http::Request& req, const char* method,
            const Result<Reply>& reply) {
  if (!reply) {
    Reject(res, req, method, constants::kCodeInternalError, reply.error().message);
    return;
  }
  util::HandleResponse(res, req, contract::BuildSuccessResponse(reply->ToJson()), method);
}

util::Uuid CallerOrganization(const http::Request& req) {
  return appcontext::FromRequestContext(req.context).OrganizationID;
}

}  // namespace

void AnalyticsHandler::GetPaymentMethodAnalytics(http::Request& req, http::Response& res) const {
  const char* method = "AnalyticsHandler::GetPaymentMethodAnalytics";
  auto query = contract::BindPeriodAnalyticsRequest(req);
  if (!query)
    return Reject(res, req, method, constants::kCodeInvalidRequest, query.error().message);
  query->organization_id = CallerOrganization(req);
  Answer(res, req, method,
         service_.GetPaymentMethodAnalytics(
             transformer::PaymentMethodAnalyticsContractToModel(*query)));
}

void AnalyticsHandler::GetSalesAnalytics(http::Request& req, http::Response& res) const {
  const char* method = "AnalyticsHandler::GetSalesAnalytics";
  auto query = contract::BindPeriodAnalyticsRequest(req);
  if (!query)
    return Reject(res, req, method, constants::kCodeInvalidRequest, query.error().message);
  query->organization_id = CallerOrganization(req);
  Answer(res, req, method,
         service_.GetSalesAnalytics(transformer::SalesAnalyticsContractToModel(*query)));
}

void AnalyticsHandler::GetProductAnalytics(http::Request& req, http::Response& res) const {
  const char* method = "AnalyticsHandler::GetProductAnalytics";
  auto query = contract::BindProductAnalyticsRequest(req);
  if (!query)
    return Reject(res, req, method, constants::kCodeInvalidRequest, query.error().message);
  query->organization_id = CallerOrganization(req);
  Answer(res, req, method,
         service_.GetProductAnalytics(transformer::ProductAnalyticsContractToModel(*query)));
}

void AnalyticsHandler::GetDashboardAnalytics(http::Request& req, http::Response& res) const {
  const char* method = "AnalyticsHandler::GetDashboardAnalytics";
  auto query = contract::BindDashboardAnalyticsRequest(req);
  if (!query)
    return Reject(res, req, method, constants::kCodeInvalidRequest, query.error().message);
  query->organization_id = CallerOrganization(req);
  Answer(res, req, method,
         service_.GetDashboardAnalytics(transformer::DashboardAnalyticsContractToModel(*query)));
}

void AnalyticsHandler::GetProfitLossAnalytics(http::Request& req, http::Response& res) const {
  const char* method = "AnalyticsHandler::GetProfitLossAnalytics";
  auto query = contract::BindPeriodAnalyticsRequest(req);
  if (!query)
    return Reject(res, req, method, constants::kCodeInvalidRequest, query.error().message);
  query->organization_id = CallerOrganization(req);
  auto model = transformer::ProfitLossAnalyticsContractToModel(*query);
  if (!model)
    return Reject(res, req, method, constants::kCodeInvalidRequest, model.error().message);
  Answer(res, req, method, service_.GetProfitLossAnalytics(*model));
}

}  // namespace korvel::handler
