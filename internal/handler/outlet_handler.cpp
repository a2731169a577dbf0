#include "internal/handler/outlet_handler.h"

#include <string>

#include "internal/appcontext/context.h"
#include "internal/constants/http_errors.h"
#include "internal/util/binding.h"
#include "internal/util/response.h"

namespace korvel::handler {

namespace {

constexpr const char* kEntityRequest = "request";
constexpr const char* kInvalidOutletID = "Invalid outlet ID";

contract::Response RequestError(const std::string& code, const std::string& cause) {
  return contract::BuildErrorResponse({contract::NewResponseError(code, kEntityRequest, cause)});
}

void LogServiceFailure(const logger::ContextLogger& log, const contract::Response& envelope,
                       std::string_view message) {
  if (envelope.HasErrors()) log.Errorf(envelope.GetErrors()->front().String(), message);
}

}  // namespace

void OutletHandler::ListOutlets(http::Request& req, http::Response& res) const {
  constexpr const char* kMethod = "OutletHandler::ListOutlets";
  auto log = appcontext::NewContextLogger(req.context, kMethod);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  contract::ListOutletsRequest list;
  list.organization_id = info.OrganizationID;
  list.page = binding::QueryInt(req, "page", 1);
  list.limit = binding::QueryInt(req, "limit", 10);
  if (auto search = binding::QueryString(req, "search"); search && !search->empty()) {
    list.search = *search;
  }
  if (auto type = binding::QueryString(req, "business_type"); type && !type->empty()) {
    list.business_type = *type;
  }
  list.is_active = binding::QueryBool(req, "is_active");

  if (auto valid = validator_.ValidateListOutletsRequest(list); !valid) {
    log.Errorf(valid.error(), std::string(kMethod) + " -> request validation failed");
    util::HandleResponse(res, req, RequestError(valid.error().code, valid.error().message),
                         kMethod);
    return;
  }

  contract::Response envelope = service_.ListOutlets(info, list);
  LogServiceFailure(log, envelope,
                    std::string(kMethod) + " -> Failed to list outlets from service");
  util::HandleResponse(res, req, envelope, kMethod);
}

void OutletHandler::GetOutlet(http::Request& req, http::Response& res) const {
  constexpr const char* kMethod = "OutletHandler::GetOutlet";
  auto log = appcontext::NewContextLogger(req.context, kMethod);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  auto id = util::Uuid::Parse(req.Param("id"));
  if (!id) {
    log.Errorf(id.error(), std::string(kMethod) + " -> " + kInvalidOutletID);
    util::HandleResponse(res, req, RequestError(constants::kCodeBadFormat, kInvalidOutletID),
                         kMethod);
    return;
  }

  contract::Response envelope = service_.GetOutletByID(info, info.OrganizationID, *id);
  LogServiceFailure(log, envelope, std::string(kMethod) + " -> Failed to get outlet from service");
  util::HandleResponse(res, req, envelope, kMethod);
}

void OutletHandler::UpdateOutlet(http::Request& req, http::Response& res) const {
  constexpr const char* kMethod = "OutletHandler::UpdateOutlet";
  auto log = appcontext::NewContextLogger(req.context, kMethod);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  auto id = util::Uuid::Parse(req.Param("id"));
  if (!id) {
    log.Errorf(id.error(), std::string(kMethod) + " -> " + kInvalidOutletID);
    util::HandleResponse(res, req, RequestError(constants::kCodeBadFormat, kInvalidOutletID),
                         kMethod);
    return;
  }

  auto update = contract::BindUpdateOutletRequest(req.body);
  if (!update) {
    log.Errorf(update.error(), std::string(kMethod) + " -> Failed to bind JSON");
    util::HandleResponse(res, req, RequestError(constants::kCodeBadFormat, "Invalid request body"),
                         kMethod);
    return;
  }
  // The caller's organization, whatever the body said.
  update->organization_id = info.OrganizationID;

  if (auto valid = validator_.ValidateUpdateOutletRequest(*update); !valid) {
    log.Errorf(valid.error(), std::string(kMethod) + " -> request validation failed");
    util::HandleResponse(res, req, RequestError(valid.error().code, valid.error().message),
                         kMethod);
    return;
  }

  contract::Response envelope = service_.UpdateOutlet(info, *id, *update);
  LogServiceFailure(log, envelope,
                    std::string(kMethod) + " -> Failed to update outlet from service");
  util::HandleResponse(res, req, envelope, kMethod);
}

}  // namespace korvel::handler
