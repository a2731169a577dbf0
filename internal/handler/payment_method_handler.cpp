#include "internal/handler/payment_method_handler.h"

#include <string>

#include "internal/appcontext/context.h"
#include "internal/constants/http_errors.h"
#include "internal/contract/response.h"
#include "internal/util/response.h"

namespace korvel::handler {

namespace {

constexpr const char* kRequestEntity = "request";

void Reject(http::Request& req, http::Response& res, const char* code, const std::string& cause,
            std::string_view method) {
  util::HandleResponse(
      res, req,
      contract::BuildErrorResponse({contract::NewResponseError(code, kRequestEntity, cause)}),
      method);
}

// Writes the service's envelope, logging its first error when it failed.
void Finish(http::Request& req, http::Response& res, const contract::Response& envelope,
            const std::string& method, std::string_view failure_text) {
  if (envelope.HasErrors()) {
    appcontext::NewContextLogger(req.context, method)
        .Errorf(envelope.errors->front().String(), method + " -> " + std::string(failure_text));
  }
  util::HandleResponse(res, req, envelope, method);
}

}  // namespace

void PaymentMethodHandler::CreatePaymentMethod(http::Request& req, http::Response& res) const {
  const std::string method = "PaymentMethodHandler::CreatePaymentMethod";
  auto info = appcontext::FromRequestContext(req.context);
  auto body = contract::BindCreatePaymentMethodRequest(req.body);
  if (!body) {
    appcontext::NewContextLogger(req.context, method)
        .Errorf(body.error(), method + " -> request binding failed");
    Reject(req, res, constants::kCodeMissingInput, body.error().message, method);
    return;
  }
  if (auto valid = validator_.ValidateCreatePaymentMethodRequest(*body); !valid) {
    Reject(req, res, constants::kCodeValidation, valid.error().message, method);
    return;
  }
  Finish(req, res, service_.CreatePaymentMethod(info.OrganizationID, *body), method,
         "Failed to create payment method from service");
}

void PaymentMethodHandler::ListPaymentMethods(http::Request& req, http::Response& res) const {
  const std::string method = "PaymentMethodHandler::ListPaymentMethods";
  auto info = appcontext::FromRequestContext(req.context);
  auto query = contract::BindListPaymentMethodsRequest(req);
  if (auto valid = validator_.ValidateListPaymentMethodsRequest(query); !valid) {
    appcontext::NewContextLogger(req.context, method)
        .Errorf(valid.error(), method + " -> request validation failed");
    Reject(req, res, constants::kCodeValidation, valid.error().message, method);
    return;
  }
  Finish(req, res, service_.ListPaymentMethods(info.OrganizationID, query), method,
         "Failed to list payment methods from service");
}

void PaymentMethodHandler::GetPaymentMethod(http::Request& req, http::Response& res) const {
  const std::string method = "PaymentMethodHandler::GetPaymentMethod";
  auto info = appcontext::FromRequestContext(req.context);
  auto id = util::Uuid::Parse(req.Param("id"));
  if (!id) {
    appcontext::NewContextLogger(req.context, method)
        .Errorf(id.error(), method + " -> Invalid payment method ID");
    Reject(req, res, constants::kCodeBadFormat, "Invalid payment method ID", method);
    return;
  }
  Finish(req, res, service_.GetPaymentMethodByID(info.OrganizationID, *id), method,
         "Failed to get payment method from service");
}

void PaymentMethodHandler::UpdatePaymentMethod(http::Request& req, http::Response& res) const {
  const std::string method = "PaymentMethodHandler::UpdatePaymentMethod";
  auto info = appcontext::FromRequestContext(req.context);
  auto id = util::Uuid::Parse(req.Param("id"));
  if (!id) {
    appcontext::NewContextLogger(req.context, method)
        .Errorf(id.error(), method + " -> Invalid payment method ID");
    Reject(req, res, constants::kCodeBadFormat, "Invalid payment method ID", method);
    return;
  }
  auto body = contract::BindUpdatePaymentMethodRequest(req.body);
  if (!body) {
    appcontext::NewContextLogger(req.context, method)
        .Errorf(body.error(), method + " -> request binding failed");
    Reject(req, res, constants::kCodeMissingInput, "Invalid request body", method);
    return;
  }
  if (auto valid = validator_.ValidateUpdatePaymentMethodRequest(*body); !valid) {
    Reject(req, res, constants::kCodeValidation, valid.error().message, method);
    return;
  }
  Finish(req, res, service_.UpdatePaymentMethod(info.OrganizationID, *id, *body), method,
         "Failed to update payment method from service");
}

void PaymentMethodHandler::DeletePaymentMethod(http::Request& req, http::Response& res) const {
  const std::string method = "PaymentMethodHandler::DeletePaymentMethod";
  auto info = appcontext::FromRequestContext(req.context);
  auto id = util::Uuid::Parse(req.Param("id"));
  if (!id) {
    appcontext::NewContextLogger(req.context, method)
        .Errorf(id.error(), method + " -> Invalid payment method ID");
    Reject(req, res, constants::kCodeBadFormat, "Invalid payment method ID", method);
    return;
  }
  Finish(req, res, service_.DeletePaymentMethod(info.OrganizationID, *id), method,
         "Failed to delete payment method from service");
}

void PaymentMethodHandler::GetActivePaymentMethodsByOrganization(http::Request& req,
                                                                 http::Response& res) const {
  const std::string method = "PaymentMethodHandler::GetActivePaymentMethodsByOrganization";
  auto info = appcontext::FromRequestContext(req.context);
  auto organization_id = util::Uuid::Parse(req.Param("organization_id"));
  if (!organization_id) {
    appcontext::NewContextLogger(req.context, method)
        .Errorf(organization_id.error(), method + " -> Invalid organization ID");
    Reject(req, res, constants::kCodeBadFormat, "Invalid organization ID", method);
    return;
  }
  Finish(req, res,
         service_.GetActivePaymentMethodsByOrganization(info.OrganizationID, *organization_id),
         method, "Failed to get active payment methods from service");
}

}  // namespace korvel::handler
