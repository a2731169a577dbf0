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

}  // namespace korvel::handler
