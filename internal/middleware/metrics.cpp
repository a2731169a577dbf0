/*
 * Counts answered requests per route and status, sorts their durations into buckets, and prints
 * both as text. Attach lays out one slot per route; from then on requests only add to atomics
 * inside existing slots, so Observe and RenderPrometheus need no lock. The vectors themselves are
 * unguarded, which is why Attach must finish before requests arrive. Requests without a route slot
 * fall back to a fixed set of slots by method.
 */
#include "internal/middleware/metrics.h"

#include <chrono>
#include <cstdio>

namespace korvel::middleware {

namespace {
// Methods with a slot of their own for unmatched requests; anything else counts as "OTHER",
// so that arbitrary method texts cannot grow the label set.
constexpr std::array<std::string_view, 8> kMethods{"GET",   "POST", "PUT",     "DELETE",
                                                   "PATCH", "HEAD", "OPTIONS", "OTHER"};
constexpr std::string_view kUnmatchedRoute = "unmatched";
// Each slot holds 600 status counters, 0 to 599, so a status indexes its counter directly.
constexpr int kMaxStatus = 599;

std::string FormatSeconds(double value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", value);
  return buf;
}
}  // namespace

struct HttpMetrics::Slot {
  // Rendered once when the slot is made, already escaped, and pasted into each sample line.
  std::string labels;  // method="GET",route="/api/v1/users/:id"
  std::array<std::atomic<uint64_t>, kMaxStatus + 1> by_status{};
  // One more than the bounds: the last counter takes whatever exceeds 5 seconds.
  std::array<std::atomic<uint64_t>, kBuckets.size() + 1> buckets{};  // not cumulative
  std::atomic<uint64_t> sum_ns{0};
};

HttpMetrics::HttpMetrics() {
  // Slots follow the order of kMethods, with "OTHER" last; SlotFor relies on both.
  for (auto method : kMethods) {
    auto slot = std::make_unique<Slot>();
    slot->labels =
        "method=\"" + std::string(method) + "\",route=\"" + std::string(kUnmatchedRoute) + "\"";
    unmatched_.push_back(std::move(slot));
  }
}

// Defined here because destroying the slot pointers needs the complete Slot type.
HttpMetrics::~HttpMetrics() = default;

void HttpMetrics::Attach(const http::Engine& engine) {
  routes_.clear();
  for (const http::Route* route : engine.Routes()) {
    auto slot = std::make_unique<Slot>();
    slot->labels = "method=\"" + EscapeLabel(route->method) + "\",route=\"" +
                   EscapeLabel(route->pattern) + "\"";
    // The position in the vector must equal route->index, by which SlotFor looks slots up.
    routes_.push_back(std::move(slot));
  }
}

HttpMetrics::Slot& HttpMetrics::SlotFor(const http::Route* route, std::string_view method) {
  // Before Attach the vector is empty, so even a matched route is counted by its method.
  if (route != nullptr && route->index < routes_.size()) return *routes_[route->index];
  for (size_t i = 0; i + 1 < kMethods.size(); ++i) {
    if (kMethods[i] == method) return *unmatched_[i];
  }
  return *unmatched_.back();
}

void HttpMetrics::Observe(const http::Route* route, std::string_view method, int status,
                          double seconds) {
  Slot& slot = SlotFor(route, method);
  // Clamped to stay inside the array: -1 counts as 0 and 700 as 599.
  int index = status < 0 ? 0 : (status > kMaxStatus ? kMaxStatus : status);
  slot.by_status[index].fetch_add(1, std::memory_order_relaxed);
  // Finds the first bound not below the duration. 0.003 s passes 0.001 and 0.0025 and lands in
  // bucket 2 (0.005); exactly 0.005 lands there too, as "le" requires.
  size_t bucket = 0;
  while (bucket < kBuckets.size() && seconds > kBuckets[bucket]) ++bucket;
  slot.buckets[bucket].fetch_add(1, std::memory_order_relaxed);
  // Whole nanoseconds allow an integer fetch_add; 0.003 s adds 3000000, and rendering divides by
  // 1e9 again.
  slot.sum_ns.fetch_add(static_cast<uint64_t>(seconds * 1e9), std::memory_order_relaxed);
}

http::Middleware HttpMetrics::Middleware(std::shared_ptr<HttpMetrics> metrics) {
  return [metrics](http::Request& req, http::Response& res, http::Chain& next) {
    metrics->in_flight_.fetch_add(1, std::memory_order_relaxed);
    auto started = std::chrono::steady_clock::now();
    // Counted on the way out even when something below throws.
    struct Finish {
      HttpMetrics& self;
      http::Request& req;
      http::Response& res;
      std::chrono::steady_clock::time_point started;
      ~Finish() {
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Admitted before its body: counted when it is answered.
        if (!res.deferred) self.Observe(req.route, req.method, res.status, seconds);
        // Runs for deferred requests too, so that each increment of the gauge has its decrement.
        self.in_flight_.fetch_sub(1, std::memory_order_relaxed);
      }
    } finish{*metrics, req, res, started};
    next.Next(req, res);
  };
}

void HttpMetrics::RenderPrometheus(std::string& out) const {
  auto each_slot = [&](auto&& fn) {
    for (const auto& s : routes_) fn(*s);
    for (const auto& s : unmatched_) fn(*s);
  };
  out +=
      "# HELP korvel_http_requests_total HTTP requests answered, by method, route template "
      "and status.\n";
  out += "# TYPE korvel_http_requests_total counter\n";
  each_slot([&](const Slot& s) {
    for (int status = 0; status <= kMaxStatus; ++status) {
      uint64_t n = s.by_status[status].load(std::memory_order_relaxed);
      // Statuses never seen are left out, which spares up to 600 lines per slot.
      if (n == 0) continue;
      out += "korvel_http_requests_total{" + s.labels + ",status=\"" + std::to_string(status) +
             "\"} " + std::to_string(n) + "\n";
    }
  });
  out +=
      "# HELP korvel_http_request_duration_seconds Time to answer an HTTP request, by method "
      "and route template.\n";
  out += "# TYPE korvel_http_request_duration_seconds histogram\n";
  each_slot([&](const Slot& s) {
    uint64_t total = 0;
    for (const auto& b : s.buckets) total += b.load(std::memory_order_relaxed);
    // A slot without requests prints no histogram at all.
    if (total == 0) return;
    uint64_t cumulative = 0;
    for (size_t b = 0; b < kBuckets.size(); ++b) {
      // The format wants running totals: stored counts 2, 0, 3 are printed as 2, 2, 5.
      cumulative += s.buckets[b].load(std::memory_order_relaxed);
      out += "korvel_http_request_duration_seconds_bucket{" + s.labels + ",le=\"" +
             FormatSeconds(kBuckets[b]) + "\"} " + std::to_string(cumulative) + "\n";
    }
    cumulative += s.buckets[kBuckets.size()].load(std::memory_order_relaxed);
    // The buckets are read one by one while requests go on; +Inf and _count agree with them.
    out += "korvel_http_request_duration_seconds_bucket{" + s.labels + ",le=\"+Inf\"} " +
           std::to_string(cumulative) + "\n";
    // Read after the buckets, so it may already include a request that the count lacks.
    double sum = static_cast<double>(s.sum_ns.load(std::memory_order_relaxed)) / 1e9;
    out +=
        "korvel_http_request_duration_seconds_sum{" + s.labels + "} " + FormatSeconds(sum) + "\n";
    out += "korvel_http_request_duration_seconds_count{" + s.labels + "} " +
           std::to_string(cumulative) + "\n";
  });
  out += "# HELP korvel_http_requests_in_flight HTTP requests being answered right now.\n";
  out += "# TYPE korvel_http_requests_in_flight gauge\n";
  out += "korvel_http_requests_in_flight " +
         std::to_string(in_flight_.load(std::memory_order_relaxed)) + "\n";
}

std::string EscapeLabel(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    // The backslash is doubled as its own case, in a single pass, so the backslashes added for
    // quotes and line feeds are not escaped again.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace korvel::middleware
