#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "internal/http/engine.h"

namespace korvel::middleware {

// Request counters and latency histograms per route template, kept in lock-free atomics that
// cost a few nanoseconds per request. The text exposition format of Prometheus is written by
// hand (RenderPrometheus): no client library for it is packaged here, and the format is small.
class HttpMetrics {
 public:
  // Upper bounds of the latency buckets in seconds; +Inf follows.
  static constexpr std::array<double, 12> kBuckets{0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                   0.1,   0.25,   0.5,   1,    2.5,   5};

  HttpMetrics();
  ~HttpMetrics();
  HttpMetrics(const HttpMetrics&) = delete;
  HttpMetrics& operator=(const HttpMetrics&) = delete;

  // Makes one slot per route of `engine`; called once the route table is complete and before
  // the first request.
  void Attach(const http::Engine& engine);
  // The global middleware: counts the request under its route template once it is answered.
  // It shares the metrics, which so live as long as the engine that holds it.
  static http::Middleware Middleware(std::shared_ptr<HttpMetrics> metrics);
  void Observe(const http::Route* route, std::string_view method, int status, double seconds);

  // Appends the request metrics in the Prometheus text format.
  void RenderPrometheus(std::string& out) const;

 private:
  struct Slot;
  Slot& SlotFor(const http::Route* route, std::string_view method);

  std::vector<std::unique_ptr<Slot>> routes_;     // by route index
  std::vector<std::unique_ptr<Slot>> unmatched_;  // by method, for requests no route took
  std::atomic<int64_t> in_flight_{0};
};

// Escapes a label value of the text format (backslash, double quote, line feed).
std::string EscapeLabel(std::string_view value);

}  // namespace korvel::middleware
