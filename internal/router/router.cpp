#include "internal/router/router.h"

#include "internal/middleware/middleware.h"

namespace korvel::router {

namespace {
// Binds a handler object's member function as a route handler.
template <class H>
http::HandlerFunc Bind(const H& handler, void (H::*method)(http::Request&, http::Response&) const) {
  return
      [&handler, method](http::Request& req, http::Response& res) { (handler.*method)(req, res); };
}
}  // namespace

Router::Router(Dependencies deps) : deps_(deps) {}

std::unique_ptr<Router> NewRouter(Dependencies deps) { return std::make_unique<Router>(deps); }

std::unique_ptr<http::Engine> Router::Init() const {
  auto engine = std::make_unique<http::Engine>();
  engine->Use(middleware::JsonAPI);
  engine->Use(middleware::CorrelationID);
  engine->Use(middleware::Recover);
  engine->Use(middleware::HTTPStatLogger);
  engine->Use(middleware::PopulateContext);
  InstallRoutes(*engine);
  return engine;
}

void Router::InstallRoutes(http::Engine& engine) const {
  engine.Group("").GET("/health", Bind(health_, &handler::HealthHandler::HealthCheck));

  http::RouteGroup api = engine.Group("/api/v1");
  (void)api;
}

}  // namespace korvel::router
