/*
 * Handles the creation, listing, reading, updating and deletion of payment methods, plus the list
 * of active ones for an organization. Each handler takes the caller's organization from the
 * request context and passes it as the first argument of the service call. Path ids, bodies and
 * list queries are checked before that call, and a failed check sends a rejection and returns. The
 * service result is then turned into the reply by ReplyWithServiceOutcome.
 */
#include "internal/handler/payment_method_handler.h"

#include <string>

#include "internal/appcontext/context.h"
#include "internal/constants/http_errors.h"
#include "internal/handler/handler_support.h"
#include "internal/http/binding.h"

namespace korvel::handler {

namespace {

constexpr const char* kInvalidPaymentMethodID = "Invalid payment method ID";
// Used for the organization id in the path of the active list; the caller's own organization comes
// from the context and is not parsed here.
constexpr const char* kInvalidOrganizationID = "Invalid organization ID";

// The list query; values that do not parse keep their defaults or stay unset, and empty texts
// narrow nothing.
contract::ListPaymentMethodsRequest BindListPaymentMethodsRequest(const http::Request& req) {
  contract::ListPaymentMethodsRequest out;
  // An empty query gives page 1 with 10 entries; ?page=3 gives page 3, still with 10.
  out.page = binding::QueryInt(req, "page", 1);
  out.limit = binding::QueryInt(req, "limit", 10);
  if (auto search = binding::QueryString(req, "search"); search && !search->empty()) {
    out.search = *search;
  }
  // The emptiness test keeps ?type= from becoming a filter that asks for an empty type.
  if (auto type = binding::QueryString(req, "type"); type && !type->empty()) out.type = *type;
  out.is_active = binding::QueryBool(req, "is_active");
  return out;
}

}  // namespace

void PaymentMethodHandler::CreatePaymentMethod(http::Request& req, http::Response& res) const {
  const std::string method = "PaymentMethodHandler::CreatePaymentMethod";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto body = contract::BindCreatePaymentMethodRequest(req.body);
  // A body that did not bind leaves nothing to validate, so this return guards both uses of *body
  // below.
  if (!body) {
    RejectUnboundBody(res, req, log, method, body.error(), body.error().message);
    return;
  }
  if (auto valid = validator_.ValidateCreatePaymentMethodRequest(*body); !valid) {
    // RejectRequest is not handed the logger, unlike LogAndRejectRequest in ListPaymentMethods;
    // the validator's message is passed on unchanged.
    RejectRequest(res, req, method, constants::kCodeValidation, valid.error().message);
    return;
  }
  // The service call is an argument, so it has finished before the helper starts on the reply. The
  // organization comes from the context, separate from the body.
  ReplyWithServiceOutcome(res, req, log, service_.CreatePaymentMethod(info.OrganizationID, *body),
                          method, "Failed to create payment method from service");
}

void PaymentMethodHandler::ListPaymentMethods(http::Request& req, http::Response& res) const {
  const std::string method = "PaymentMethodHandler::ListPaymentMethods";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  // Building the query cannot fail: unusable values fall back as described at the binder, and only
  // the validation below can reject the list.
  auto query = BindListPaymentMethodsRequest(req);
  if (auto valid = validator_.ValidateListPaymentMethodsRequest(query); !valid) {
    LogAndRejectRequest(res, req, log, method, kValidationFailedText, valid.error(),
                        constants::kCodeValidation, valid.error().message);
    return;
  }
  ReplyWithServiceOutcome(res, req, log, service_.ListPaymentMethods(info.OrganizationID, query),
                          method, "Failed to list payment methods from service");
}

void PaymentMethodHandler::GetPaymentMethod(http::Request& req, http::Response& res) const {
  const std::string method = "PaymentMethodHandler::GetPaymentMethod";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  // An empty result means the rejection was already handled, so each caller of this helper returns
  // at once without replying again.
  auto id = PathIdOrReject(req, res, log, method, "id", kInvalidPaymentMethodID);
  if (!id) return;
  ReplyWithServiceOutcome(res, req, log, service_.GetPaymentMethodByID(info.OrganizationID, *id),
                          method, "Failed to get payment method from service");
}

void PaymentMethodHandler::UpdatePaymentMethod(http::Request& req, http::Response& res) const {
  const std::string method = "PaymentMethodHandler::UpdatePaymentMethod";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  // The id is checked ahead of the body, so a request with both wrong is rejected with the text
  // for the id.
  auto id = PathIdOrReject(req, res, log, method, "id", kInvalidPaymentMethodID);
  if (!id) return;
  auto body = contract::BindUpdatePaymentMethodRequest(req.body);
  if (!body) {
    // Uses the fixed text in place of the binder's message, which still goes to the helper inside
    // the error.
    RejectUnboundBody(res, req, log, method, body.error(), kInvalidRequestBody);
    return;
  }
  if (auto valid = validator_.ValidateUpdatePaymentMethodRequest(*body); !valid) {
    RejectRequest(res, req, method, constants::kCodeValidation, valid.error().message);
    return;
  }
  // Three things meet here: the organization from the context, the id from the path and the new
  // values from the validated body.
  ReplyWithServiceOutcome(res, req, log,
                          service_.UpdatePaymentMethod(info.OrganizationID, *id, *body), method,
                          "Failed to update payment method from service");
}

void PaymentMethodHandler::DeletePaymentMethod(http::Request& req, http::Response& res) const {
  const std::string method = "PaymentMethodHandler::DeletePaymentMethod";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto id = PathIdOrReject(req, res, log, method, "id", kInvalidPaymentMethodID);
  if (!id) return;
  // The organization accompanies the id, so the service is told on whose behalf the payment method
  // is deleted.
  ReplyWithServiceOutcome(res, req, log, service_.DeletePaymentMethod(info.OrganizationID, *id),
                          method, "Failed to delete payment method from service");
}

void PaymentMethodHandler::GetActivePaymentMethodsByOrganization(http::Request& req,
                                                                 http::Response& res) const {
  const std::string method = "PaymentMethodHandler::GetActivePaymentMethodsByOrganization";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  // Reads the path parameter organization_id, where the other handlers read id.
  auto organization_id =
      PathIdOrReject(req, res, log, method, "organization_id", kInvalidOrganizationID);
  if (!organization_id) return;
  // Both organizations are passed, the caller's first and the one from the path second. The
  // handler does not compare them, so the service has to decide what a mismatch means.
  ReplyWithServiceOutcome(
      res, req, log,
      service_.GetActivePaymentMethodsByOrganization(info.OrganizationID, *organization_id), method,
      "Failed to get active payment methods from service");
}

}  // namespace korvel::handler
