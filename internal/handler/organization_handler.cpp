#include "internal/handler/organization_handler.h"

#include <optional>
#include <string>

#include "internal/appcontext/context.h"
#include "internal/constants/http_errors.h"
#include "internal/util/binding.h"
#include "internal/util/response.h"

namespace korvel::handler {

namespace {

constexpr const char* kEntityRequest = "request";
constexpr const char* kInvalidOrganizationID = "Invalid organization ID";

contract::Response RequestError(const std::string& code, const std::string& cause) {
  return contract::BuildErrorResponse({contract::NewResponseError(code, kEntityRequest, cause)});
}

void LogServiceFailure(const logger::ContextLogger& log, const contract::Response& envelope,
                       const std::string& message) {
  if (envelope.HasErrors()) log.Errorf(envelope.GetErrors()->front().String(), message);
}

// The path id, or nullopt after the 310 reply has been written.
std::optional<util::Uuid> PathID(http::Request& req, http::Response& res,
                                 const logger::ContextLogger& log, const std::string& method) {
  auto id = util::Uuid::Parse(req.Param("id"));
  if (id) return *id;
  log.Errorf(id.error(), method + " -> " + kInvalidOrganizationID);
  util::HandleResponse(res, req, RequestError(constants::kCodeBadFormat, kInvalidOrganizationID),
                       method);
  return std::nullopt;
}

}  // namespace

void OrganizationHandler::CreateOrganization(http::Request& req, http::Response& res) const {
  const std::string method = "OrganizationHandler::CreateOrganization";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  auto create = contract::BindCreateOrganizationRequest(req.body);
  if (!create) {
    log.Errorf(create.error(), method + " -> request binding failed");
    util::HandleResponse(
        res, req, RequestError(constants::kCodeMissingInput, create.error().message), method);
    return;
  }
  if (auto valid = validator_.ValidateCreateOrganizationRequest(&*create); !valid) {
    log.Errorf(valid.error(), method + " -> request validation failed");
    util::HandleResponse(res, req, RequestError(valid.error().code, valid.error().message), method);
    return;
  }

  contract::Response envelope = service_.CreateOrganization(info, *create);
  LogServiceFailure(log, envelope, method + " -> Failed to create organization from service");
  util::HandleResponse(res, req, envelope, method);
}

void OrganizationHandler::ListOrganizations(http::Request& req, http::Response& res) const {
  const std::string method = "OrganizationHandler::ListOrganizations";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  contract::ListOrganizationsRequest list;
  list.page = binding::QueryInt(req, "page", 1);
  list.limit = binding::QueryInt(req, "limit", 10);
  if (auto search = binding::QueryString(req, "search"); search && !search->empty()) {
    list.search = *search;
  }
  if (auto plan = binding::QueryString(req, "plan_type"); plan && !plan->empty()) {
    list.plan_type = *plan;
  }
  if (auto valid = validator_.ValidateListOrganizationsRequest(list); !valid) {
    log.Errorf(valid.error(), method + " -> request validation failed");
    util::HandleResponse(res, req, RequestError(valid.error().code, valid.error().message), method);
    return;
  }

  contract::Response envelope = service_.ListOrganizations(info, list);
  LogServiceFailure(log, envelope, method + " -> Failed to list organizations from service");
  util::HandleResponse(res, req, envelope, method);
}

void OrganizationHandler::GetOrganization(http::Request& req, http::Response& res) const {
  const std::string method = "OrganizationHandler::GetOrganization";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  auto id = PathID(req, res, log, method);
  if (!id) return;
  contract::Response envelope = service_.GetOrganizationByID(info, *id);
  LogServiceFailure(log, envelope, method + " -> Failed to get organization from service");
  util::HandleResponse(res, req, envelope, method);
}

void OrganizationHandler::UpdateOrganization(http::Request& req, http::Response& res) const {
  const std::string method = "OrganizationHandler::UpdateOrganization";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  auto id = PathID(req, res, log, method);
  if (!id) return;
  auto update = contract::BindUpdateOrganizationRequest(req.body);
  if (!update) {
    log.Errorf(update.error(), method + " -> request binding failed");
    util::HandleResponse(
        res, req, RequestError(constants::kCodeMissingInput, "Invalid request body"), method);
    return;
  }
  if (auto valid = validator_.ValidateUpdateOrganizationRequest(&*update); !valid) {
    log.Errorf(valid.error(), method + " -> request validation failed");
    util::HandleResponse(res, req, RequestError(valid.error().code, valid.error().message), method);
    return;
  }

  contract::Response envelope = service_.UpdateOrganization(info, *id, *update);
  LogServiceFailure(log, envelope, method + " -> Failed to update organization from service");
  util::HandleResponse(res, req, envelope, method);
}

void OrganizationHandler::DeleteOrganization(http::Request& req, http::Response& res) const {
  const std::string method = "OrganizationHandler::DeleteOrganization";
  auto log = appcontext::NewContextLogger(req.context, method);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  auto id = PathID(req, res, log, method);
  if (!id) return;
  contract::Response envelope = service_.DeleteOrganization(info, *id);
  LogServiceFailure(log, envelope, method + " -> Failed to delete organization from service");
  util::HandleResponse(res, req, envelope, method);
}

}  // namespace korvel::handler
