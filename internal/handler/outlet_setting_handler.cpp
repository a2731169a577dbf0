/*
 * Reads and updates an outlet's printer settings, replying through the direct helpers. Both
 * handlers pass the caller's organization and the outlet id from the path to the service. Bad
 * input is answered with 400 and a failed service call with 500, each followed by a return so that
 * one reply is written.
 */
#include "internal/handler/outlet_setting_handler.h"

#include <string>

#include "internal/appcontext/context.h"
#include "internal/handler/direct_reply.h"
#include "internal/http/envelope.h"

namespace korvel::handler {

namespace {

// The printer routes write 0 as the body's code.
void WriteError(http::Response& res, int status, std::string error, std::string message) {
  direct::ReplyError(res, status, std::move(error), std::move(message), 0);
}

// Reads and updates share this success shape, so both answer with the full settings the service
// returned.
void WriteSettings(http::Response& res, const contract::OutletPrinterSettings& settings) {
  direct::ReplyMessage(res, "", settings.ToJson());
}

}  // namespace

void OutletSettingHandlerImpl::GetPrinterSettings(http::Request& req, http::Response& res) const {
  auto info = appcontext::FromRequestContext(req.context);
  // The id is parsed before the service is called, since *outlet_id is valid only after a
  // successful parse.
  auto outlet_id = util::Uuid::Parse(req.Param("outlet_id"));
  if (!outlet_id) {
    WriteError(res, 400, "Invalid outlet ID", "Outlet ID must be a valid UUID");
    return;
  }
  auto settings = service_.GetPrinterSettings(info.OrganizationID, *outlet_id);
  // Any service error becomes a 500 carrying the service's own message, whatever kind of error it
  // was.
  if (!settings) {
    WriteError(res, 500, "Failed to get printer settings", settings.error().message);
    return;
  }
  WriteSettings(res, *settings);
}

void OutletSettingHandlerImpl::UpdatePrinterSettings(http::Request& req,
                                                     http::Response& res) const {
  auto info = appcontext::FromRequestContext(req.context);
  // The body is bound before the path is looked at.
  auto body = contract::BindUpdateOutletPrinterSettingsRequest(req.body);
  // With a bad body and a bad outlet id together, the client gets "Invalid request body", as this
  // return comes first.
  if (!body) {
    WriteError(res, 400, "Invalid request body", body.error().message);
    return;
  }
  auto outlet_id = util::Uuid::Parse(req.Param("outlet_id"));
  if (!outlet_id) {
    WriteError(res, 400, "Invalid outlet ID", "Outlet ID must be a valid UUID");
    return;
  }
  auto settings = service_.UpdatePrinterSettings(info.OrganizationID, *outlet_id, *body);
  if (!settings) {
    WriteError(res, 500, "Failed to update printer settings", settings.error().message);
    return;
  }
  WriteSettings(res, *settings);
}

}  // namespace korvel::handler
