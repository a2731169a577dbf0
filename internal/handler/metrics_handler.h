#pragma once

#include <functional>
#include <string>

#include "internal/db/postgres.h"
#include "internal/db/report_reads.h"
#include "internal/http/http.h"
#include "internal/middleware/metrics.h"

namespace korvel::handler {

// GET /metrics: the request metrics, the connection pool and the process in the Prometheus
// text format.
class MetricsHandler {
 public:
  using PoolStats = std::function<db::Database::Stats()>;
  using ReportReadStats = std::function<db::ReportReads::Stats()>;

  MetricsHandler(const middleware::HttpMetrics& http, PoolStats pool,
                 ReportReadStats report_reads = {})
      : http_(http), pool_(std::move(pool)), report_reads_(std::move(report_reads)) {}
  void Metrics(http::Request& req, http::Response& res) const;

 private:
  const middleware::HttpMetrics& http_;
  PoolStats pool_;
  ReportReadStats report_reads_;
};

// Appends the pool figures and the process's resident memory and open descriptors.
void RenderPoolMetrics(const db::Database::Stats& stats, std::string& out);
// Which database answered the report statements, and the replica's state at its last check.
void RenderReportReadMetrics(const db::ReportReads::Stats& stats, std::string& out);
void RenderProcessMetrics(std::string& out);

}  // namespace korvel::handler
