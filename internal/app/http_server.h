#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "config/config.h"
#include "internal/http/engine.h"
#include "internal/util/error.h"

namespace korvel::app {

struct ServerOptions {
  // Threads that accept, read and write; 0 means one per core. An open connection costs a
  // socket and a small buffer, never a thread of its own.
  size_t io_threads = 0;
  // Threads that run the engine (handlers block on the database); requests beyond them wait
  // in a queue.
  size_t handler_workers = 64;
  // The whole header block of a request must arrive within this time.
  std::chrono::seconds header_timeout{10};
  // A keep-alive connection may wait this long for its next request.
  std::chrono::seconds idle_timeout{60};
  // The read time-out: the body of a request must arrive within this time once its header is
  // read (and, where the route has guards, admitted); the connection is closed otherwise.
  std::chrono::seconds body_timeout{15};
  // A reply must be taken by the client within this time.
  std::chrono::seconds write_timeout{30};
  // Request line and header fields together; more is refused with 431.
  size_t max_header_bytes = 16 * 1024;
  size_t max_header_count = 100;
  // The request bodies being read or handled, all connections together, hold at most this
  // many bytes; a body that would go past it is refused with 503 and not read.
  size_t max_body_memory = size_t{256} << 20;
  int listen_backlog = 1024;
};

// The transport settings of `cfg.server`, with defaults for the keys left out; the handler
// workers default to twice the database pool.
ServerOptions ServerOptionsFrom(const config::Config& cfg);

// The HTTP/1.1 transport: asynchronous accept, read and write on a few I/O threads, the
// engine on a bounded pool of worker threads, converting between the wire and the service's
// own request and reply types.
class HttpServer {
 public:
  HttpServer(const http::Engine& engine, ServerOptions options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds ":port" on all interfaces.
  Status Bind(const std::string& port);
  // Serves until Shutdown; returns an error when serving failed.
  Status Serve();
  // Stops accepting, closes connections that wait between requests, lets every request
  // already received finish and write its reply, and waits for that up to `deadline`. Fails
  // with "context deadline exceeded" when requests are still running then.
  Status Shutdown(std::chrono::steady_clock::time_point deadline);

  int BoundPort() const;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvel::app
