#pragma once

#include <chrono>
#include <functional>

#include "internal/http/http.h"
#include "internal/util/error.h"

namespace korvel::handler {

class HealthHandler {
 public:
  void HealthCheck(http::Request& req, http::Response& res) const;
};

// Readiness, as a load balancer asks it: 200 {"status":"ready"} while the database answers,
// else 503 {"status":"not ready","reason":...}. Liveness stays with HealthHandler.
class ReadinessHandler {
 public:
  // `probe` runs a trivial statement on a pooled connection within the given budget.
  using Probe = std::function<Status(std::chrono::milliseconds)>;
  static constexpr std::chrono::milliseconds kBudget{1000};

  explicit ReadinessHandler(Probe probe) : probe_(std::move(probe)) {}
  void Ready(http::Request& req, http::Response& res) const;

 private:
  Probe probe_;
};

}  // namespace korvel::handler
