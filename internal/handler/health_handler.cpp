#include "internal/handler/health_handler.h"

#include "internal/appcontext/context.h"
#include "internal/util/response.h"

namespace korvel::handler {

void HealthHandler::HealthCheck(http::Request& req, http::Response& res) const {
  appcontext::NewContextLogger(req.context, "healthCheck").Infof("Health Check success");
  contract::Json body = contract::Json::object();
  body["status"] = "Healthy!!";
  util::WriteJSON(res, 200, body);
}

void ReadinessHandler::Ready(http::Request& req, http::Response& res) const {
  contract::Json body = contract::Json::object();
  Status probed = Fail("no database configured");
  if (probe_) probed = probe_(kBudget);
  if (probed) {
    body["status"] = "ready";
    util::WriteJSON(res, 200, body);
    return;
  }
  appcontext::NewContextLogger(req.context, "readinessCheck")
      .Errorf(probed.error().message, "Readiness check failed");
  body["status"] = "not ready";
  body["reason"] = probed.error().message;
  util::WriteJSON(res, 503, body);
}

}  // namespace korvel::handler
