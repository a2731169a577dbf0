/*
 * Turns HTTP requests about organizations into service calls and writes each outcome back as the
 * reply. Each handler takes a logger and the caller's info from the request context, then reads
 * its input from the path, the query or the body. Input that fails to parse, bind or validate ends
 * the handler with a rejection, so the service is called only after those steps succeed. The
 * service result goes directly to ReplyWithServiceOutcome with the operation name and a failure
 * text.
 */
#include "internal/handler/organization_handler.h"

#include <string>

#include "internal/appcontext/context.h"
#include "internal/handler/handler_support.h"
#include "internal/http/binding.h"

namespace korvel::handler {

namespace {

constexpr const char* kInvalidOrganizationID = "Invalid organization ID";

}  // namespace

void OrganizationHandler::CreateOrganization(http::Request& req, http::Response& res) const {
  const std::string method = "OrganizationHandler::CreateOrganization";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  // Binding has to succeed before *create is touched: the validator and the service both work on
  // the bound value, which exists only past this check.
  auto create = contract::BindCreateOrganizationRequest(req.body);
  if (!create) {
    // Passes the binder's own message, where UpdateOrganization passes the fixed
    // kInvalidRequestBody.
    RejectUnboundBody(res, req, log, method, create.error(), create.error().message);
    return;
  }
  // The validator gets the address of the bound request, and that same object goes on to the
  // service afterwards.
  if (auto valid = validator_.ValidateCreateOrganizationRequest(&*create); !valid) {
    LogAndRejectInvalid(res, req, log, method, valid.error());
    return;
  }

  ReplyWithServiceOutcome(res, req, log, service_.CreateOrganization(info, *create), method,
                          "Failed to create organization from service");
}

void OrganizationHandler::ListOrganizations(http::Request& req, http::Response& res) const {
  const std::string method = "OrganizationHandler::ListOrganizations";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  contract::ListOrganizationsRequest list;
  // Defaults come from the second argument: ?limit=25 alone gives page 1 and limit 25.
  list.page = binding::QueryInt(req, "page", 1);
  list.limit = binding::QueryInt(req, "limit", 10);
  // A search that is present but empty counts as absent, so list.search keeps its initial state
  // instead of becoming an empty filter.
  if (auto search = binding::QueryString(req, "search"); search && !search->empty()) {
    list.search = *search;
  }
  if (auto plan = binding::QueryString(req, "plan_type"); plan && !plan->empty()) {
    list.plan_type = *plan;
  }
  // Runs once the defaults are filled in, so it judges the page and limit that the service will
  // use.
  if (auto valid = validator_.ValidateListOrganizationsRequest(list); !valid) {
    LogAndRejectInvalid(res, req, log, method, valid.error());
    return;
  }

  ReplyWithServiceOutcome(res, req, log, service_.ListOrganizations(info, list), method,
                          "Failed to list organizations from service");
}

void OrganizationHandler::GetOrganization(http::Request& req, http::Response& res) const {
  const std::string method = "OrganizationHandler::GetOrganization";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  // On a bad id the helper has already been given the response to fill, so the bare return must
  // not write another reply.
  auto id = PathIdOrReject(req, res, log, method, "id", kInvalidOrganizationID);
  if (!id) return;
  ReplyWithServiceOutcome(res, req, log, service_.GetOrganizationByID(info, *id), method,
                          "Failed to get organization from service");
}

void OrganizationHandler::UpdateOrganization(http::Request& req, http::Response& res) const {
  const std::string method = "OrganizationHandler::UpdateOrganization";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  // The path id is settled before the body is bound, so a request with both wrong is rejected for
  // its id.
  auto id = PathIdOrReject(req, res, log, method, "id", kInvalidOrganizationID);
  if (!id) return;
  auto update = contract::BindUpdateOrganizationRequest(req.body);
  if (!update) {
    RejectUnboundBody(res, req, log, method, update.error(), kInvalidRequestBody);
    return;
  }
  if (auto valid = validator_.ValidateUpdateOrganizationRequest(&*update); !valid) {
    LogAndRejectInvalid(res, req, log, method, valid.error());
    return;
  }

  ReplyWithServiceOutcome(res, req, log, service_.UpdateOrganization(info, *id, *update), method,
                          "Failed to update organization from service");
}

void OrganizationHandler::DeleteOrganization(http::Request& req, http::Response& res) const {
  const std::string method = "OrganizationHandler::DeleteOrganization";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  // No body is read here; a malformed id returns before the delete call is made.
  auto id = PathIdOrReject(req, res, log, method, "id", kInvalidOrganizationID);
  if (!id) return;
  ReplyWithServiceOutcome(res, req, log, service_.DeleteOrganization(info, *id), method,
                          "Failed to delete organization from service");
}

}  // namespace korvel::handler
