/*
 * Answers the liveness and readiness checks as small JSON bodies. Liveness always replies 200,
 * while readiness runs the probe and maps its failure to 503 with a short public reason.
 */
#include "internal/handler/health_handler.h"

#include <string>

#include "internal/appcontext/context.h"
#include "internal/http/reply.h"

namespace korvel::handler {

void HealthHandler::HealthCheck(http::Request& req, http::Response& res) const {
  appcontext::NewContextLogger(req.context, "healthCheck").Infof("Health Check success");
  contract::Json body = contract::Json::object();
  body["status"] = "Healthy!!";
  util::WriteJSON(res, 200, body);
}

namespace {
// The route is public: the reply names the kind of fault, never hosts, ports or server texts,
// which go to the log.
std::string PublicReason(const Error& err) {
  const std::string& m = err.message;
  if (m.find("did not answer within") != std::string::npos ||
      m.find("statement timeout") != std::string::npos) {
    // The "1 s" is fixed text that matches kBudget of 1000 ms, so a change to one needs a change
    // to the other.
    return "database did not answer within 1 s";
  }
  if (m.find("pool exhausted") != std::string::npos) return "no free database connection";
  return "database unavailable";
}
}  // namespace

void ReadinessHandler::Ready(http::Request& req, http::Response& res) const {
  contract::Json body = contract::Json::object();
  // This failure stands when no probe was set, since calling an empty std::function would throw.
  // PublicReason then turns it into "database unavailable".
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
  body["reason"] = PublicReason(probed.error());
  util::WriteJSON(res, 503, body);
}

}  // namespace korvel::handler
