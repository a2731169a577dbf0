#pragma once

#include <memory>
#include <string>

#include "config/config.h"
#include "internal/db/postgres.h"
#include "internal/router/router.h"
#include "internal/util/error.h"

namespace korvel::app {

// The components of each layer, built once in Initialize and living until the process ends.
struct Repositories {};
struct Processors {};
struct Services {};
struct Validators {};

class App {
 public:
  explicit App(db::Database& database) : db_(database) {}

  // Builds the object graph bottom-up: repositories, processors, services, validators,
  // guards, router.
  Status Initialize(const config::Config& cfg);
  // Serves on ":port" until SIGINT or SIGTERM, then shuts down gracefully within 30 seconds.
  // SIGINT and SIGTERM must be blocked in every thread before it is called.
  Status Start(const std::string& port);

 private:
  db::Database& db_;
  const config::Config* config_ = nullptr;
  std::unique_ptr<Repositories> repositories_;
  std::unique_ptr<Processors> processors_;
  std::unique_ptr<Services> services_;
  std::unique_ptr<Validators> validators_;
  std::unique_ptr<router::Router> router_;
};

// Blocks SIGINT and SIGTERM in the calling thread (and the threads it starts afterwards), so
// that App::Start receives them through its shutdown queue; ignores SIGPIPE.
void PrepareSignals();

}  // namespace korvel::app
