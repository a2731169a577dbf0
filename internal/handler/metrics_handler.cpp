/*
 * Builds the scrape reply by appending to one string: request metrics first, then the pool, the
 * report reads and the process figures. The pool and report figures come from callbacks, each
 * called once per scrape and skipped when empty. The process figures are read from /proc during
 * the call, and a source that cannot be read yields -1 instead of failing the reply.
 */
#include "internal/handler/metrics_handler.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <limits>

namespace korvel::handler {

namespace {
// Takes the metric type as text, so it serves counters as well as gauges. Name n, help h, type
// gauge and value 5 append "# HELP n h", "# TYPE n gauge" and "n 5", each on its own line. Call it
// once per metric name, since the format allows a name only one TYPE line.
void Gauge(std::string& out, const char* name, const char* help, const char* type,
           const std::string& value) {
  out += "# HELP ";
  out += name;
  out += " ";
  out += help;
  out += "\n# TYPE ";
  out += name;
  out += " ";
  out += type;
  out += "\n";
  out += name;
  out += " " + value + "\n";
}

// Keeps nine significant digits: 0.25 stays 0.25 and 1234567890 becomes 1.23456789e+09, well
// within the buffer.
std::string Number(double value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", value);
  return buf;
}

// Entries of /proc/self/fd, less the one the listing itself holds open.
long OpenDescriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  long count = 0;
  while (const dirent* entry = ::readdir(dir)) {
    // Leaves out "." and "..", which are directory entries but not descriptors.
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  // With three files open the listing shows four, its own included, so the result is 3.
  return count - 1;
}

// The second field of /proc/self/statm, in pages.
long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  if (!(statm >> size >> resident)) return -1;
  return resident * ::sysconf(_SC_PAGESIZE);
}
}  // namespace

void RenderPoolMetrics(const db::Database::Stats& stats, std::string& out) {
  Gauge(out, "korvel_db_pool_connections_open", "Open connections of the database pool.", "gauge",
        std::to_string(stats.open));
  Gauge(out, "korvel_db_pool_connections_idle", "Idle connections kept by the database pool.",
        "gauge", std::to_string(stats.idle));
  Gauge(out, "korvel_db_pool_connections_in_use", "Pool connections checked out right now.",
        "gauge", std::to_string(stats.in_use));
  Gauge(out, "korvel_db_pool_connections_max", "Most open connections allowed (0: no limit).",
        "gauge", std::to_string(stats.max_open));
  Gauge(out, "korvel_db_pool_waits_total", "Checkouts that had to wait for a free connection.",
        "counter", std::to_string(stats.waits));
  Gauge(out, "korvel_db_pool_wait_timeouts_total",
        "Checkouts that gave up waiting for a free connection.", "counter",
        std::to_string(stats.timeouts));
  Gauge(out, "korvel_db_pool_wait_seconds_total", "Time spent waiting for a free connection.",
        "counter", Number(stats.wait_seconds));
}

void RenderReportReadMetrics(const db::ReportReads::Stats& stats, std::string& out) {
  // Written by hand because both samples share one HELP and TYPE heading and differ only in their
  // label; two Gauge calls would repeat the heading.
  out +=
      "# HELP korvel_report_reads_total Report statements answered, by the database that "
      "answered.\n# TYPE korvel_report_reads_total counter\n";
  out += "korvel_report_reads_total{served_by=\"replica\"} " + std::to_string(stats.replica_reads) +
         "\n";
  out += "korvel_report_reads_total{served_by=\"primary\"} " + std::to_string(stats.primary_reads) +
         "\n";
  // Without a replica the two gauges below are left out; a 0 would read as a replica that exists
  // but is not serving.
  if (!stats.configured) return;
  Gauge(out, "korvel_db_replica_serving", "1 while the replica serves the reports, else 0.",
        "gauge", stats.serving ? "1" : "0");
  // printf writes infinity as "inf", while the text format spells it "+Inf".
  std::string lag = stats.lag_seconds == std::numeric_limits<double>::infinity()
                        ? "+Inf"
                        : Number(stats.lag_seconds);
  Gauge(out, "korvel_db_replica_lag_seconds",
        "Replay lag of the replica at its last check (0 when caught up, -1 when it did not "
        "answer).",
        "gauge", lag);
}

void RenderProcessMetrics(std::string& out) {
  Gauge(out, "process_resident_memory_bytes", "Resident memory size in bytes.", "gauge",
        std::to_string(ResidentBytes()));
  Gauge(out, "process_open_fds", "Number of open file descriptors.", "gauge",
        std::to_string(OpenDescriptors()));
}

void MetricsHandler::Metrics(http::Request& req, http::Response& res) const {
  (void)req;
  std::string out;
  out.reserve(16 * 1024);
  http_.RenderPrometheus(out);
  if (pool_) RenderPoolMetrics(pool_(), out);
  if (report_reads_) RenderReportReadMetrics(report_reads_(), out);
  RenderProcessMetrics(out);
  // Removes a Content-Type set earlier, so that the reply carries this one alone.
  res.headers.erase("Content-Type");
  res.SetHeader("Content-Type", "text/plain; version=0.0.4; charset=utf-8");
  res.Write(200, std::move(out));
}

}  // namespace korvel::handler
