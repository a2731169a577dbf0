#pragma once

// What the connections of one server share with it, and the set of connections still open.
// It outlives every connection.

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "internal/app/body_budget.h"
#include "internal/app/http_server.h"
#include "internal/app/worker_pool.h"
#include "internal/http/engine.h"

namespace korvel::app {

class Connection;

class ServerState {
 public:
  ServerState(const http::Engine& engine, ServerOptions options)
      : engine_(engine), options_(options), bodies_(options.max_body_memory) {}

  const http::Engine& engine() const { return engine_; }
  const ServerOptions& options() const { return options_; }
  WorkerPool& workers() { return workers_; }
  BodyBudget& bodies() { return bodies_; }

  // Sequentially consistent: a reply sent off the I/O thread checks it after marking the reply
  // sent, and Connection::Stop checks that mark after it is set (neither may miss the other).
  bool stopping() const { return stopping_.load(); }
  void BeginStopping() { stopping_.store(true); }

  void Register(Connection* connection) {
    std::lock_guard lock(open_mu_);
    open_.insert(connection);
  }
  void Unregister(Connection* connection) {
    std::lock_guard lock(open_mu_);
    open_.erase(connection);
  }
  bool AnyOpen() {
    std::lock_guard lock(open_mu_);
    return !open_.empty();
  }
  // The open connections not already ending, held so they stay while they are told to stop.
  // Defined with Connection (connection.h).
  std::vector<std::shared_ptr<Connection>> Open();

 private:
  const http::Engine& engine_;
  const ServerOptions options_;
  WorkerPool workers_;
  BodyBudget bodies_;
  std::atomic<bool> stopping_{false};
  std::mutex open_mu_;
  std::unordered_set<Connection*> open_;
};

}  // namespace korvel::app
