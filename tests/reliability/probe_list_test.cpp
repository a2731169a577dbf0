// The standing probes walk the guarded routes from a list of their own (probe_routes.h): held
// here against the route table the application really serves, so that a new route cannot
// escape them and a line cannot outlive its route.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "config/config.h"
#include "internal/app/app.h"
#include "tests/reliability/probe_routes.h"
#include "tests/support/test_database.h"

namespace korvel::testing {
namespace {

// "METHOD /path/{}/..." with every path parameter written "{}": a route pattern's ":name" and
// a probe's "{placeholder}" alike, the probe's query left out.
std::string Shape(std::string_view method, std::string_view path) {
  path = path.substr(0, path.find('?'));
  std::string out = std::string(method) + " ";
  size_t pos = 0;
  while (pos < path.size()) {
    size_t end = path.find('/', pos + 1);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(pos, end - pos);  // "/name", "/:id" or "/{id}"
    const bool param = segment.size() > 1 && (segment[1] == ':' || segment[1] == '{');
    out += param ? std::string("/{}") : std::string(segment);
    pos = end;
  }
  return out;
}

// Behind the token guard: the route's group has a guard chain, or its entry says so.
bool Guarded(const http::Route& route) {
  if (!route.middleware.empty()) return true;
  return route.doc &&
         (route.doc->access == http::Access::kToken || route.doc->access == http::Access::kRoles);
}

TEST(ProbeList, NamesEveryGuardedRouteAndOnlyServedOnes) {
  TestDatabase database;
  config::Config config;
  config.jwt.token.secret = "probe-list-test";
  config.server.metrics_enabled = true;
  app::App app(database.Db());
  auto init = app.Initialize(config);
  ASSERT_TRUE(init) << init.error().message;
  auto engine = app.NewEngine();

  std::set<std::string> guarded;
  for (const http::Route* route : engine->Routes()) {
    if (Guarded(*route)) guarded.insert(Shape(route->method, route->pattern));
  }
  ASSERT_FALSE(guarded.empty());
  std::set<std::string> probed;
  for (const ProbeRoute& probe : GuardedRoutes()) {
    const std::string shape = Shape(probe.method, probe.path);
    EXPECT_TRUE(guarded.contains(shape))
        << probe.method << " " << probe.path << " is probed but names no guarded route";
    EXPECT_TRUE(probed.insert(shape).second)
        << probe.method << " " << probe.path << " is probed twice";
  }
  for (const std::string& route : guarded) {
    EXPECT_TRUE(probed.contains(route))
        << route << " is guarded but has no line in tests/reliability/probe_routes.h";
  }
}

}  // namespace
}  // namespace korvel::testing
