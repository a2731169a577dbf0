/*
 * Serves the listing, reading and updating of outlets within the caller's organization. The
 * organization id is taken from the request context in every handler and reaches the service
 * through the list request, the update request or a separate argument. Path ids, bodies and list
 * filters are checked first, and a failed check replies and returns before the service is called.
 */
#include "internal/handler/outlet_handler.h"

#include <string>

#include "internal/appcontext/context.h"
#include "internal/constants/http_errors.h"
#include "internal/handler/handler_support.h"
#include "internal/http/binding.h"

namespace korvel::handler {

namespace {

constexpr const char* kInvalidOutletID = "Invalid outlet ID";

}  // namespace

void OutletHandler::ListOutlets(http::Request& req, http::Response& res) const {
  constexpr const char* kMethod = "OutletHandler::ListOutlets";
  auto log = appcontext::NewContextLogger(req.context, kMethod);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  contract::ListOutletsRequest list;
  // Set from the caller's context and not from the query, so a query parameter cannot choose
  // another organization.
  list.organization_id = info.OrganizationID;
  list.page = binding::QueryInt(req, "page", 1);
  list.limit = binding::QueryInt(req, "limit", 10);
  // An empty text such as ?search= sets no filter, the same as leaving the parameter out;
  // business_type below follows this rule too.
  if (auto search = binding::QueryString(req, "search"); search && !search->empty()) {
    list.search = *search;
  }
  if (auto type = binding::QueryString(req, "business_type"); type && !type->empty()) {
    list.business_type = *type;
  }
  // Assigned without a default, so a request that does not give the flag stays distinct from one
  // asking for false.
  list.is_active = binding::QueryBool(req, "is_active");

  if (auto valid = validator_.ValidateListOutletsRequest(list); !valid) {
    LogAndRejectInvalid(res, req, log, kMethod, valid.error());
    return;
  }

  ReplyWithServiceOutcome(res, req, log, service_.ListOutlets(info, list), kMethod,
                          "Failed to list outlets from service");
}

void OutletHandler::GetOutlet(http::Request& req, http::Response& res) const {
  constexpr const char* kMethod = "OutletHandler::GetOutlet";
  auto log = appcontext::NewContextLogger(req.context, kMethod);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  auto id = PathIdOrReject(req, res, log, kMethod, "id", kInvalidOutletID);
  if (!id) return;

  // The organization goes along with the outlet id, so the service knows whose outlet is being
  // asked for.
  ReplyWithServiceOutcome(res, req, log, service_.GetOutletByID(info, info.OrganizationID, *id),
                          kMethod, "Failed to get outlet from service");
}

void OutletHandler::UpdateOutlet(http::Request& req, http::Response& res) const {
  constexpr const char* kMethod = "OutletHandler::UpdateOutlet";
  auto log = appcontext::NewContextLogger(req.context, kMethod);
  appcontext::ContextInfo info = appcontext::FromRequestContext(req.context);

  auto id = PathIdOrReject(req, res, log, kMethod, "id", kInvalidOutletID);
  if (!id) return;

  auto update = contract::BindUpdateOutletRequest(req.body);
  // Must come before the assignment below, because update holds a request to write into only when
  // binding succeeded.
  if (!update) {
    LogAndRejectRequest(res, req, log, kMethod, "Failed to bind JSON", update.error(),
                        constants::kCodeBadFormat, kInvalidRequestBody);
    return;
  }
  // The caller's organization, whatever the body said.
  update->organization_id = info.OrganizationID;

  // Validation follows the organization overwrite, so it sees the request exactly as the service
  // will receive it.
  if (auto valid = validator_.ValidateUpdateOutletRequest(*update); !valid) {
    LogAndRejectInvalid(res, req, log, kMethod, valid.error());
    return;
  }

  ReplyWithServiceOutcome(res, req, log, service_.UpdateOutlet(info, *id, *update), kMethod,
                          "Failed to update outlet from service");
}

}  // namespace korvel::handler
