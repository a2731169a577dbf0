#include "internal/handler/customer_handler.h"

#include <string>
#include <utility>

#include "internal/appcontext/context.h"
#include "internal/constants/http_errors.h"
#include "internal/contract/response.h"
#include "internal/util/response.h"

namespace korvel::handler {

namespace {

constexpr const char* kRequestEntity = "request";

// Logs the rejection and writes it as a one-entry envelope.
void Reject(http::Request& req, http::Response& res, const std::string& method,
            const std::string& code, const std::string& cause, const std::string& log_text,
            const Error& err) {
  appcontext::NewContextLogger(req.context, method).Errorf(err, method + " -> " + log_text);
  util::HandleResponse(
      res, req,
      contract::BuildErrorResponse({contract::NewResponseError(code, kRequestEntity, cause)}),
      method);
}

void Finish(http::Request& req, http::Response& res, const contract::Response& envelope,
            const std::string& method, const std::string& failure_text) {
  if (envelope.HasErrors()) {
    appcontext::NewContextLogger(req.context, method)
        .Errorf(envelope.errors->front().String(), method + " -> " + failure_text);
  }
  util::HandleResponse(res, req, envelope, method);
}

Result<util::Uuid> PathID(http::Request& req, http::Response& res, const std::string& method) {
  auto id = util::Uuid::Parse(req.Param("id"));
  if (!id) {
    Reject(req, res, method, constants::kCodeBadFormat, "Invalid customer ID",
           "Invalid customer ID", id.error());
  }
  return id;
}

// The reply record in the field-name form of log lines: {ID:... Name:... Email:<nil> ...}.
std::string DescribeCustomer(const contract::Json& c) {
  auto text = [&c](const char* key) -> std::string {
    if (!c.contains(key)) return "<nil>";
    const auto& v = c.at(key);
    return v.is_string() ? v.get<std::string>() : v.dump();
  };
  return "{ID:" + text("id") + " OrganizationID:" + text("organization_id") +
         " Name:" + text("name") + " Email:" + text("email") + " Phone:" + text("phone") +
         " Address:" + text("address") + " IsDefault:" + text("is_default") +
         " IsActive:" + text("is_active") + " Metadata:" + text("metadata") +
         " CreatedAt:" + text("created_at") + " UpdatedAt:" + text("updated_at") + "}";
}

}  // namespace

void CustomerHandler::CreateCustomer(http::Request& req, http::Response& res) const {
  const std::string method = "CustomerHandler::CreateCustomer";
  auto info = appcontext::FromRequestContext(req.context);
  auto body = contract::BindCreateCustomerRequest(req.body);
  if (!body) {
    Reject(req, res, method, constants::kCodeMissingInput, body.error().message,
           "request binding failed", body.error());
    return;
  }
  if (auto valid = validator_.ValidateCreateCustomerRequest(*body); !valid) {
    Reject(req, res, method, valid.error().code, valid.error().message, "request validation failed",
           valid.error());
    return;
  }
  auto envelope = service_.CreateCustomer(*body, info.OrganizationID);
  if (!envelope.HasErrors()) {
    appcontext::NewContextLogger(req.context, method)
        .Infof(method + " -> Successfully created customer = " + DescribeCustomer(envelope.data));
  }
  Finish(req, res, envelope, method, "Failed to create customer from service");
}

void CustomerHandler::ListCustomers(http::Request& req, http::Response& res) const {
  const std::string method = "CustomerHandler::ListCustomers";
  auto info = appcontext::FromRequestContext(req.context);
  auto query = contract::BindListCustomersRequest(req);
  if (auto valid = validator_.ValidateListCustomersRequest(query); !valid) {
    Reject(req, res, method, valid.error().code, valid.error().message, "request validation failed",
           valid.error());
    return;
  }
  Finish(req, res, service_.ListCustomers(query, info.OrganizationID), method,
         "Failed to list customers from service");
}

void CustomerHandler::GetCustomer(http::Request& req, http::Response& res) const {
  const std::string method = "CustomerHandler::GetCustomer";
  auto info = appcontext::FromRequestContext(req.context);
  auto id = PathID(req, res, method);
  if (!id) return;
  Finish(req, res, service_.GetCustomer(*id, info.OrganizationID), method,
         "Failed to get customer from service");
}

void CustomerHandler::UpdateCustomer(http::Request& req, http::Response& res) const {
  const std::string method = "CustomerHandler::UpdateCustomer";
  auto info = appcontext::FromRequestContext(req.context);
  auto id = PathID(req, res, method);
  if (!id) return;
  auto body = contract::BindUpdateCustomerRequest(req.body);
  if (!body) {
    Reject(req, res, method, constants::kCodeMissingInput, body.error().message,
           "request binding failed", body.error());
    return;
  }
  if (auto valid = validator_.ValidateUpdateCustomerRequest(*body); !valid) {
    Reject(req, res, method, valid.error().code, valid.error().message, "request validation failed",
           valid.error());
    return;
  }
  Finish(req, res, service_.UpdateCustomer(*id, info.OrganizationID, *body), method,
         "Failed to update customer from service");
}

void CustomerHandler::DeleteCustomer(http::Request& req, http::Response& res) const {
  const std::string method = "CustomerHandler::DeleteCustomer";
  auto info = appcontext::FromRequestContext(req.context);
  auto id = PathID(req, res, method);
  if (!id) return;
  Finish(req, res, service_.DeleteCustomer(*id, info.OrganizationID), method,
         "Failed to delete customer from service");
}

void CustomerHandler::SetDefaultCustomer(http::Request& req, http::Response& res) const {
  const std::string method = "CustomerHandler::SetDefaultCustomer";
  auto info = appcontext::FromRequestContext(req.context);
  auto body = contract::BindSetDefaultCustomerRequest(req.body);
  if (!body) {
    Reject(req, res, method, constants::kCodeMissingInput, body.error().message,
           "request binding failed", body.error());
    return;
  }
  if (auto valid = validator_.ValidateSetDefaultCustomerRequest(*body); !valid) {
    Reject(req, res, method, valid.error().code, valid.error().message, "request validation failed",
           valid.error());
    return;
  }
  Finish(req, res, service_.SetDefaultCustomer(body->customer_id, info.OrganizationID), method,
         "Failed to set default customer from service");
}

void CustomerHandler::GetDefaultCustomer(http::Request& req, http::Response& res) const {
  const std::string method = "CustomerHandler::GetDefaultCustomer";
  auto info = appcontext::FromRequestContext(req.context);
  Finish(req, res, service_.GetDefaultCustomer(info.OrganizationID), method,
         "Failed to get default customer from service");
}

}  // namespace korvel::handler
