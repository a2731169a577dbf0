#pragma once

#include <functional>
#include <string>

#include "internal/db/postgres.h"
#include "internal/http/http.h"
#include "internal/middleware/metrics.h"

namespace korvel::handler {

// GET /metrics: the request metrics, the connection pool and the process in the Prometheus
// text format.
class MetricsHandler {
 public:
  using PoolStats = std::function<db::Database::Stats()>;

  MetricsHandler(const middleware::HttpMetrics& http, PoolStats pool)
      : http_(http), pool_(std::move(pool)) {}
  void Metrics(http::Request& req, http::Response& res) const;

 private:
  const middleware::HttpMetrics& http_;
  PoolStats pool_;
};

// Appends the pool figures and the process's resident memory and open descriptors.
void RenderPoolMetrics(const db::Database::Stats& stats, std::string& out);
void RenderProcessMetrics(std::string& out);

}  // namespace korvel::handler
