/*
 * Turns HTTP requests about customers into service calls and answers with the envelope the service
 * returns. Each handler builds a logger carrying its own name and reads the caller's details from
 * the request context before it looks at any input. Where there is input, it is checked in a fixed
 * order: path id, then body binding, then validation. The first step that fails has already
 * written the reply, so the handler returns at once and the service is not called. The
 * organization passed to the service comes from the request context, not from the path, query or
 * body.
 */
#include "internal/handler/customer_handler.h"

#include <string>

#include "internal/appcontext/context.h"
#include "internal/handler/handler_support.h"
#include "internal/http/binding.h"

namespace korvel::handler {

namespace {

// Get, update and delete pass this to PathIdOrReject, which uses it both as the log text and as
// the cause in the reply.
constexpr const char* kInvalidCustomerID = "Invalid customer ID";

// The reply record in the field-name form of log lines: {ID:... Name:... Email:<nil> ...}.
std::string DescribeCustomer(const contract::Json& c) {
  // A missing key gives "<nil>", while a key that is present with a JSON null goes through dump()
  // and reads "null". Strings are taken with get() because dump() would put quotes around them; a
  // boolean such as true prints as true.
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

// The list query; values that do not parse keep their defaults or stay unset.
contract::ListCustomersRequest BindListCustomersRequest(const http::Request& req) {
  contract::ListCustomersRequest out;
  // These two numbers apply when the parameter is absent or does not parse, so "?limit=abc" is
  // treated as page 1 with limit 10. Ranges are left to the validator, which runs on the finished
  // request.
  out.page = binding::QueryInt(req, "page", 1);
  out.limit = binding::QueryInt(req, "limit", 10);
  // An absent string parameter becomes an empty string, so from here on a missing search and an
  // empty one look the same.
  out.search = binding::QueryString(req, "search").value_or("");
  out.sort_by = binding::QueryString(req, "sort_by").value_or("");
  out.sort_order = binding::QueryString(req, "sort_order").value_or("");
  // No value_or here: the two flags keep three states, so leaving out is_active stays distinct
  // from asking for is_active=false.
  out.is_active = binding::QueryBool(req, "is_active");
  out.is_default = binding::QueryBool(req, "is_default");
  return out;
}

}  // namespace

void CustomerHandler::CreateCustomer(http::Request& req, http::Response& res) const {
  const std::string method = "CustomerHandler::CreateCustomer";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  // Binding comes first because the validator and the service both need the typed request, which
  // exists only when binding succeeded.
  auto body = contract::BindCreateCustomerRequest(req.body);
  if (!body) {
    // The binder's own message is given as the cause, so the client reads what was wrong with the
    // body instead of a fixed text.
    RejectUnboundBody(res, req, log, method, body.error(), body.error().message);
    return;
  }
  if (auto valid = validator_.ValidateCreateCustomerRequest(*body); !valid) {
    LogAndRejectInvalid(res, req, log, method, valid.error());
    return;
  }
  // Kept in a variable because the envelope is used twice, first for the success line and then for
  // the reply.
  auto envelope = service_.CreateCustomer(*body, info.OrganizationID);
  // The record is described only when the envelope has no errors. This line has to be logged here,
  // since ReplyWithServiceOutcome is called without a success text and then logs failures only.
  if (!envelope.HasErrors()) {
    log.Infof(method + " -> Successfully created customer = " + DescribeCustomer(envelope.data));
  }
  ReplyWithServiceOutcome(res, req, log, envelope, method,
                          "Failed to create customer from service");
}

void CustomerHandler::ListCustomers(http::Request& req, http::Response& res) const {
  const std::string method = "CustomerHandler::ListCustomers";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto query = BindListCustomersRequest(req);
  // Validation sees the defaults already filled in, so a request without query parameters is
  // checked as page 1, limit 10.
  if (auto valid = validator_.ValidateListCustomersRequest(query); !valid) {
    LogAndRejectInvalid(res, req, log, method, valid.error());
    return;
  }
  ReplyWithServiceOutcome(res, req, log, service_.ListCustomers(query, info.OrganizationID), method,
                          "Failed to list customers from service");
}

void CustomerHandler::GetCustomer(http::Request& req, http::Response& res) const {
  const std::string method = "CustomerHandler::GetCustomer";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto id = PathIdOrReject(req, res, log, method, "id", kInvalidCustomerID);
  // An empty id means PathIdOrReject has already logged and answered; writing to the response
  // again would replace that reply.
  if (!id) return;
  ReplyWithServiceOutcome(res, req, log, service_.GetCustomer(*id, info.OrganizationID), method,
                          "Failed to get customer from service");
}

void CustomerHandler::UpdateCustomer(http::Request& req, http::Response& res) const {
  const std::string method = "CustomerHandler::UpdateCustomer";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto id = PathIdOrReject(req, res, log, method, "id", kInvalidCustomerID);
  if (!id) return;
  // The body is bound only after the id has parsed, so a request with both wrong is told about the
  // id alone.
  auto body = contract::BindUpdateCustomerRequest(req.body);
  if (!body) {
    RejectUnboundBody(res, req, log, method, body.error(), body.error().message);
    return;
  }
  if (auto valid = validator_.ValidateUpdateCustomerRequest(*body); !valid) {
    LogAndRejectInvalid(res, req, log, method, valid.error());
    return;
  }
  // The id is taken from the path, and the body supplies only the changes.
  ReplyWithServiceOutcome(res, req, log, service_.UpdateCustomer(*id, info.OrganizationID, *body),
                          method, "Failed to update customer from service");
}

void CustomerHandler::DeleteCustomer(http::Request& req, http::Response& res) const {
  const std::string method = "CustomerHandler::DeleteCustomer";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto id = PathIdOrReject(req, res, log, method, "id", kInvalidCustomerID);
  if (!id) return;
  ReplyWithServiceOutcome(res, req, log, service_.DeleteCustomer(*id, info.OrganizationID), method,
                          "Failed to delete customer from service");
}

void CustomerHandler::SetDefaultCustomer(http::Request& req, http::Response& res) const {
  const std::string method = "CustomerHandler::SetDefaultCustomer";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  // Unlike the get, update and delete handlers, this one finds the customer id in the body, so
  // there is no path parameter to parse.
  auto body = contract::BindSetDefaultCustomerRequest(req.body);
  if (!body) {
    RejectUnboundBody(res, req, log, method, body.error(), body.error().message);
    return;
  }
  if (auto valid = validator_.ValidateSetDefaultCustomerRequest(*body); !valid) {
    LogAndRejectInvalid(res, req, log, method, valid.error());
    return;
  }
  ReplyWithServiceOutcome(res, req, log,
                          service_.SetDefaultCustomer(body->customer_id, info.OrganizationID),
                          method, "Failed to set default customer from service");
}

void CustomerHandler::GetDefaultCustomer(http::Request& req, http::Response& res) const {
  const std::string method = "CustomerHandler::GetDefaultCustomer";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  // The organization is the only input and comes from the context, so nothing needs binding or
  // validation first.
  ReplyWithServiceOutcome(res, req, log, service_.GetDefaultCustomer(info.OrganizationID), method,
                          "Failed to get default customer from service");
}

}  // namespace korvel::handler
