#pragma once

#include <memory>

#include "config/config.h"
#include "internal/handler/health_handler.h"
#include "internal/router/engine.h"

namespace korvel::router {

// What the route table needs from the object graph: services, validators and guards. The
// pointers are owned by App and outlive the router.
struct Dependencies {
  const config::Config* config = nullptr;
};

// Holds one handler object per domain and builds the engine with the global middleware and
// the route table.
class Router {
 public:
  explicit Router(Dependencies deps);
  // The engine ready to serve.
  std::unique_ptr<http::Engine> Init() const;

 private:
  void InstallRoutes(http::Engine& engine) const;

  Dependencies deps_;
  handler::HealthHandler health_;
};

std::unique_ptr<Router> NewRouter(Dependencies deps);

}  // namespace korvel::router
