#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "internal/router/engine.h"
#include "internal/util/error.h"

namespace httplib {
class Server;
}

namespace korvel::app {

struct ServerOptions {
  std::chrono::seconds read_timeout{15};
  std::chrono::seconds write_timeout{15};
  std::chrono::seconds idle_timeout{60};
  // Every open keep-alive connection holds one worker thread of the HTTP library for as long
  // as it stays open, so the pool must be larger than the number of clients to be served at
  // once: 256 concurrent keep-alive clients plus room for new connections.
  size_t worker_threads = 320;
  // The library listens with a backlog of 5; bursts of new connections need far more.
  int listen_backlog = 1024;
  // Requests per keep-alive connection (the library's default is 5). Connections are bounded
  // by the idle time-out instead.
  size_t keep_alive_max_requests = 100000;
};

// The HTTP/1.1 transport: converts between the HTTP library and the service's own request
// and reply types and runs the engine for every request.
class HttpServer {
 public:
  HttpServer(const http::Engine& engine, ServerOptions options);
  ~HttpServer();

  // Binds ":port" on all interfaces.
  Status Bind(const std::string& port);
  // Serves until Shutdown; returns an error when serving failed.
  Status Serve();
  // Stops accepting, lets running requests finish, closes idle keep-alive connections, and
  // waits for Serve to return up to `deadline`. Fails with "context deadline exceeded" when
  // requests are still running then.
  Status Shutdown(std::chrono::steady_clock::time_point deadline);

  int BoundPort() const { return bound_port_; }

 private:
  void HandleRequest(const void* raw_request, void* raw_response);
  void CloseIdleConnections();

  const http::Engine& engine_;
  ServerOptions options_;
  std::unique_ptr<httplib::Server> server_;
  int listen_fd_ = -1;
  int bound_port_ = 0;
  std::atomic<bool> serving_{false};
  std::atomic<bool> shutting_down_{false};
  std::mutex active_mu_;
  std::multiset<std::pair<std::string, int>> active_;  // peers with a request in progress
};

}  // namespace korvel::app
