// Route matching, redirects, middleware chains and body limits of the HTTP engine, driven
// through ServeHTTP without a socket.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "config/config.h"
#include "internal/http/engine.h"
#include "internal/middleware/middleware.h"
#include "internal/router/router.h"

namespace {

using korvel::http::Chain;
using korvel::http::Engine;
using korvel::http::HandlerFunc;
using korvel::http::Middleware;
using korvel::http::Request;
using korvel::http::Response;

// A handler that answers with its own name and the path parameters it saw.
HandlerFunc Named(std::string name) {
  // Captures the name by value because the handler is stored in the engine and runs long after
  // this function has returned.
  return [name](Request& req, Response& res) {
    nlohmann::json body;
    body["handler"] = name;
    body["params"] = nlohmann::json::object();
    for (const auto& [key, value] : req.path_params) body["params"][key] = value;
    res.Write(200, body.dump());
  };
}

// Builds a request as the transport would hand it over, with the path and the raw query in
// separate fields, and returns the filled response. Headers can't be passed, so tests that need
// them build the request themselves.
Response Serve(const Engine& engine, std::string method, std::string path, std::string body = "",
               std::string raw_query = "") {
  Request req;
  req.method = std::move(method);
  req.path = std::move(path);
  req.body = std::move(body);
  req.raw_query = std::move(raw_query);
  Response res;
  engine.ServeHTTP(req, res);
  return res;
}

std::string HandlerOf(const Response& res) {
  // Parsing with exceptions turned off gives a discarded value for a plain text body such as the
  // 404 reply. The body is then put into the returned text, so a failed comparison shows what came
  // back.
  auto body = nlohmann::json::parse(res.body, nullptr, false);
  if (body.is_discarded() || !body.contains("handler")) return "<none: " + res.body + ">";
  return body["handler"];
}

// An absent header and an empty one both come back as "", so tests that must tell them apart look
// in the response itself.
std::string Header(const Response& res, const std::string& name) {
  auto it = res.headers.find(name);
  return it == res.headers.end() ? "" : it->second;
}

// Gives each test a fresh engine with the same route table, because GoogleTest builds a new
// fixture object per test. The routes overlap on purpose, with fixed and parameter segments in the
// same place.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_.Use(korvel::middleware::JsonAPI);
    auto api = engine_.Group("/api/v1");
    api.GET("/customers", Named("ListCustomers"));
    api.POST("/customers", Named("CreateCustomer"));
    api.GET("/customers/:id", Named("GetCustomer"));
    api.PUT("/customers/:id", Named("UpdateCustomer"));
    // Declared after "/customers/:id", so the test that expects the fixed route to win also shows
    // that declaration order does not decide the match.
    api.GET("/customers/default", Named("GetDefaultCustomer"));
    api.POST("/customers/set-default", Named("SetDefaultCustomer"));
    api.GET("/a/:id/x", Named("ParamThenX"));
    // Shares the "/a" prefix with "/a/:id/x". A matcher that committed to the fixed segment at
    // once would never reach the longer route for "/a/fixed/x".
    api.GET("/a/fixed", Named("Fixed"));
    api.GET("/orgs/:organization_id/items/:item_id", Named("Item"));
    api.GET("/inventory/low-stock/:outlet_id", Named("LowStock"));
    api.GET("/inventory/:id", Named("GetInventory"));
  }
  Engine engine_;
};

TEST_F(EngineTest, MatchesRoutesAndExtractsParameters) {
  struct Case {
    const char* method;
    const char* path;
    const char* handler;
    nlohmann::json params;
  };
  const Case cases[] = {
      {"GET", "/api/v1/customers", "ListCustomers", nlohmann::json::object()},
      {"POST", "/api/v1/customers", "CreateCustomer", nlohmann::json::object()},
      // A fixed segment wins over a parameter in the same place.
      {"GET", "/api/v1/customers/default", "GetDefaultCustomer", nlohmann::json::object()},
      {"GET",
       "/api/v1/customers/3f2b9c1e-0000-4000-8000-000000000001",
       "GetCustomer",
       {{"id", "3f2b9c1e-0000-4000-8000-000000000001"}}},
      // The fixed segment exists for GET only; PUT takes the parameter.
      {"PUT", "/api/v1/customers/default", "UpdateCustomer", {{"id", "default"}}},
      {"POST", "/api/v1/customers/set-default", "SetDefaultCustomer", nlohmann::json::object()},
      // Backtracking: "fixed" leads nowhere with a further "x", so the parameter takes it.
      {"GET", "/api/v1/a/fixed/x", "ParamThenX", {{"id", "fixed"}}},
      {"GET", "/api/v1/a/fixed", "Fixed", nlohmann::json::object()},
      {"GET", "/api/v1/a/other/x", "ParamThenX", {{"id", "other"}}},
      {"GET",
       "/api/v1/orgs/o-1/items/i-2",
       "Item",
       {{"organization_id", "o-1"}, {"item_id", "i-2"}}},
      {"GET", "/api/v1/inventory/low-stock/out-9", "LowStock", {{"outlet_id", "out-9"}}},
      {"GET", "/api/v1/inventory/low-stock", "GetInventory", {{"id", "low-stock"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    Response res = Serve(engine_, c.method, c.path);
    EXPECT_EQ(res.status, 200);
    // Stops before the next line, which parses the body with exceptions turned on and would throw
    // on the plain text of a 404.
    ASSERT_EQ(HandlerOf(res), c.handler);
    EXPECT_EQ(nlohmann::json::parse(res.body)["params"], c.params);
  }
}

TEST_F(EngineTest, UnmatchedPathOrMethodIsPlainNotFound) {
  struct Case {
    const char* method;
    const char* path;
  };
  // A path known under another method also gives 404 rather than 405: DELETE on "/customers" fails
  // although GET and POST exist. The last three rows cover the root, an empty path and a path
  // without its leading slash.
  const Case cases[] = {
      {"GET", "/api/v1/nothing"},
      {"GET", "/api/v1/customers/x/y"},
      {"GET", "/api/v1/orgs/o-1/items"},
      {"GET", "/api/v1/a//x"},  // an empty segment is no parameter value
      {"DELETE", "/api/v1/customers"},
      {"POST", "/api/v1/customers/default"},
      {"PATCH", "/api/v1/customers/1"},
      {"GET", "/"},
      {"GET", ""},
      {"GET", "api/v1/customers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    Response res = Serve(engine_, c.method, c.path);
    EXPECT_EQ(res.status, 404);
    EXPECT_EQ(res.body, "404 page not found");
    EXPECT_EQ(Header(res, "Content-Type"), "text/plain");
    // Makes sure that a miss is not answered with a trailing slash redirect.
    EXPECT_FALSE(res.HasHeader("Location"));
  }
}

TEST_F(EngineTest, TrailingSlashRedirectsToTheRoute) {
  struct Case {
    const char* method;
    const char* path;
    const char* query;
    int status;
    const char* location;
  };
  // GET is redirected with 301 and the other methods with 307, which requires the client to repeat
  // the same method and body. A query, when there is one, is carried over behind the corrected
  // path.
  const Case cases[] = {
      {"GET", "/api/v1/customers/", "", 301, "/api/v1/customers"},
      {"POST", "/api/v1/customers/", "", 307, "/api/v1/customers"},
      {"GET", "/api/v1/customers/default/", "", 301, "/api/v1/customers/default"},
      {"PUT", "/api/v1/customers/42/", "", 307, "/api/v1/customers/42"},
      {"GET", "/api/v1/customers/", "page=2&limit=5", 301, "/api/v1/customers?page=2&limit=5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    Response res = Serve(engine_, c.method, c.path, "", c.query);
    EXPECT_EQ(res.status, c.status);
    EXPECT_EQ(Header(res, "Location"), c.location);
  }
  // The other direction: a route declared with a trailing slash.
  Engine engine;
  engine.Group("/files").GET("/list/", Named("List"));
  Response res = Serve(engine, "GET", "/files/list");
  EXPECT_EQ(res.status, 301);
  EXPECT_EQ(Header(res, "Location"), "/files/list/");
  EXPECT_EQ(HandlerOf(Serve(engine, "GET", "/files/list/")), "List");
}

// The redirect target is the decoded path encoded again: what the request decoded (CR, LF,
// spaces, a percent sign, bytes above ASCII) never reaches the Location header as a raw byte.
TEST_F(EngineTest, TrailingSlashRedirectKeepsThePathEncoded) {
  struct Case {
    std::string path;
    std::string query;
    std::string location;
  };
  // In the path a bare percent sign becomes %25, while characters such as colon, quote, at sign
  // and semicolon stay as they are. In the query, escapes already there are kept, so "%0d" is not
  // encoded twice, and only raw CR, LF and spaces are encoded.
  const std::vector<Case> cases = {
      {"/api/v1/customers/a\r\nSet-Cookie: session=attacker/", "",
       "/api/v1/customers/a%0D%0ASet-Cookie:%20session=attacker"},
      {"/api/v1/customers/50%\x01\x7f\xc3\xa9/", "", "/api/v1/customers/50%25%01%7F%C3%A9"},
      {"/api/v1/customers/it's@home;v=1/", "", "/api/v1/customers/it's@home;v=1"},
      {"/api/v1/customers/", "q=a%0d%0ab&x=\r\n y", "/api/v1/customers?q=a%0d%0ab&x=%0D%0A%20y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    Response res = Serve(engine_, "GET", c.path, "", c.query);
    EXPECT_EQ(res.status, 301);
    EXPECT_EQ(Header(res, "Location"), c.location);
  }
}

// No reply header name or value may carry CR, LF or another control byte, whether it is set
// through SetHeader or placed in the map directly; the rest of the reply is kept.
TEST(EngineReplyHeaders, HeadersWithControlBytesAreDropped) {
  struct Case {
    std::string name;
    std::string value;
    bool kept;
  };
  // Tabs, empty values and bytes above ASCII are allowed in a value. Names are held to a stricter
  // rule, so a space, a colon or an empty name is enough to drop the header.
  const std::vector<Case> cases = {
      {"X-Plain", "value with spaces, tabs\tand \xc3\xa9", true},
      {"X-Empty", "", true},
      {"X-CrLf", "a\r\nSet-Cookie: session=attacker", false},
      {"X-Lf", "a\nb", false},
      {"X-Cr", "a\rb", false},
      {"X-Nul", std::string("a\0b", 3), false},
      {"X-Del", "a\x7f", false},
      {"X-Bell", "a\x07", false},
      {"Bad Name", "v", false},
      {"Bad:Name", "v", false},
      {"X-Name\r\nInjected", "v", false},
      {"", "v", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // First half: SetHeader itself must refuse the pair, before any engine is involved.
    Response set;
    set.SetHeader(c.name, c.value);
    EXPECT_EQ(set.headers.count(c.name), c.kept ? 1u : 0u);

    Engine engine;
    engine.Group("").GET("/direct", [&](Request&, Response& res) {
      // Goes round SetHeader by writing to the map, so a bad pair can only be removed by the
      // engine while it serves the request.
      res.headers.emplace(c.name, c.value);
      res.SetHeader("X-Safe", "ok");
      res.Write(200, "{}");
    });
    Response served = Serve(engine, "GET", "/direct");
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body, "{}");
    EXPECT_EQ(served.headers.count(c.name), c.kept ? 1u : 0u);
    // A good header set beside the bad one must survive, which shows that the engine drops single
    // headers and not the whole set.
    EXPECT_EQ(Header(served, "X-Safe"), "ok");
  }
  // A refused value leaves an earlier good one in place.
  Response res;
  res.SetHeader("Location", "/good");
  res.SetHeader("Location", "/bad\r\nX: y");
  EXPECT_EQ(Header(res, "Location"), "/good");
}

// Records the order in which the parts of a chain ran.
struct Trace {
  std::vector<std::string> steps;
  // Returns a middleware that notes its name on the way in and "/name" on the way out, so the
  // steps show nesting as well as order. It captures this, so the Trace must outlive the engine;
  // the tests declare it first for that reason.
  Middleware Step(std::string name) {
    return [this, name](Request& req, Response& res, Chain& next) {
      steps.push_back(name);
      next.Next(req, res);
      steps.push_back("/" + name);
    };
  }
  // Ends a chain: it notes its name once and writes it as the body, with no closing entry.
  HandlerFunc Handler(std::string name) {
    return [this, name](Request&, Response& res) {
      steps.push_back(name);
      res.Write(200, name);
    };
  }
};

// A guard in the style of the token guard: refuses without the header and stops the chain.
void RequireHeader(Request& req, Response& res, Chain& next) {
  // Returning without calling next.Next is what stops the chain, so the reply has to be written
  // before the return.
  if (req.Header("Authorization").empty()) {
    res.Write(401, R"({"error":"auth_error"})");
    return;
  }
  next.Next(req, res);
}

TEST(EngineChain, GlobalThenGroupThenNestedGroupThenHandler) {
  Trace trace;
  Engine engine;
  engine.Use(trace.Step("global1"));
  engine.Use(trace.Step("global2"));
  // The middleware given to a group also applies to groups made from it, so routes under "users"
  // run the "api" step before their own two.
  auto api = engine.Group("/api", {trace.Step("api")});
  auto users = api.Group("/users", {trace.Step("users1"), trace.Step("users2")});
  users.GET("/:id", trace.Handler("GetUser"));
  api.GET("/ping", trace.Handler("Ping"));

  Serve(engine, "GET", "/api/users/7");
  // Entries up to the handler run from the outermost step inward, and the closing entries unwind
  // in exactly the reverse order.
  EXPECT_EQ(trace.steps,
            (std::vector<std::string>{"global1", "global2", "api", "users1", "users2", "GetUser",
                                      "/users2", "/users1", "/api", "/global2", "/global1"}));

  // A sibling route does not see the nested group's middleware.
  trace.steps.clear();
  Serve(engine, "GET", "/api/ping");
  EXPECT_EQ(trace.steps, (std::vector<std::string>{"global1", "global2", "api", "Ping", "/api",
                                                   "/global2", "/global1"}));
}

TEST(EngineChain, GuardStopsTheChain) {
  Trace trace;
  Engine engine;
  // The guard stands before the "role" step, so a refused request must leave the trace empty.
  auto guarded = engine.Group("/api/v1/users", {RequireHeader, trace.Step("role")});
  guarded.GET("", trace.Handler("ListUsers"));

  Response refused = Serve(engine, "GET", "/api/v1/users");
  EXPECT_EQ(refused.status, 401);
  EXPECT_TRUE(trace.steps.empty());

  Request req;
  req.method = "GET";
  req.path = "/api/v1/users";
  // Stored in lower case while the guard asks for "Authorization", so the second request passes
  // only if the lookup ignores case.
  req.headers.emplace("authorization", "Bearer t");  // header names match in any case
  Response res;
  engine.ServeHTTP(req, res);
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(trace.steps, (std::vector<std::string>{"role", "ListUsers", "/role"}));
}

TEST(EngineChain, GlobalMiddlewareRunsForUnmatchedRequests) {
  Trace trace;
  Engine engine;
  engine.Use(trace.Step("global"));
  engine.Group("/api").GET("/x", trace.Handler("X"));

  // "/nothing" matches no route and "/api/x/" differs from one by its trailing slash. Both must
  // pass through the global step without reaching the handler.
  for (const char* path : {"/nothing", "/api/x/"}) {
    SCOPED_TRACE(path);
    trace.steps.clear();
    Serve(engine, "GET", path);
    EXPECT_EQ(trace.steps, (std::vector<std::string>{"global", "/global"}));
  }
}

TEST(EngineChain, MiddlewareThatStopsBeforeRoutingPreventsDispatch) {
  Trace trace;
  Engine engine;
  // Writes its reply and never calls the chain, so the matching route below is not dispatched.
  engine.Use([](Request&, Response& res, Chain&) { res.Write(503, "busy"); });
  engine.Group("").GET("/x", trace.Handler("X"));
  Response res = Serve(engine, "GET", "/x");
  EXPECT_EQ(res.status, 503);
  EXPECT_TRUE(trace.steps.empty());
}

TEST(EngineBodyLimit, BodyAboveTheRouteLimitIsRefusedWithTheEnvelope) {
  Trace trace;
  Engine engine;
  engine.Use(korvel::middleware::JsonAPI);
  auto api = engine.Group("/api/v1", {trace.Step("guard")});
  // The last argument is the route's body limit in bytes, and it is inclusive: 10 bytes are
  // accepted and 11 are refused.
  api.Handle("POST", "/small", trace.Handler("Small"), 10);
  api.POST("/default", trace.Handler("Default"));
  api.Handle("POST", "/upload", trace.Handler("Upload"), 5 << 20);
  // The engine reports the largest limit among its routes, here 5 << 20 or 5242880 bytes, and the
  // small limit of 10 does not lower it.
  EXPECT_EQ(engine.MaxBodyLimit(), size_t{5 << 20});

  Response ok = Serve(engine, "POST", "/api/v1/small", std::string(10, 'a'));
  EXPECT_EQ(ok.status, 200);

  // The accepted request above has filled the trace, so it is cleared before the check that a
  // refused one adds nothing.
  trace.steps.clear();
  Response refused = Serve(engine, "POST", "/api/v1/small", std::string(11, 'a'));
  EXPECT_EQ(refused.status, 413);
  EXPECT_EQ(refused.body,
            R"({"success":false,"data":null,"errors":[{"code":"413","entity":"request",)"
            R"("cause":"request body too large"}]})");
  // The refusal still carries the JSON content type, although neither the group's guard step nor
  // the handler ran.
  EXPECT_EQ(Header(refused, "Content-Type"), "application/json");
  EXPECT_TRUE(trace.steps.empty()) << "the route's chain must not run for a refused body";

  // A body of 2097152 bytes is too large for a route with the default limit but fits the 5 MiB
  // route. Together with the 1 MiB body that is accepted, this places the default at 1 MiB or more
  // and below 2 MiB.
  std::string two_mib(2 << 20, 'x');
  EXPECT_EQ(Serve(engine, "POST", "/api/v1/default", two_mib).status, 413);
  EXPECT_EQ(Serve(engine, "POST", "/api/v1/default", std::string(1 << 20, 'x')).status, 200);
  EXPECT_EQ(Serve(engine, "POST", "/api/v1/upload", two_mib).status, 200);
}

TEST(EngineBodyLimit, DefaultLimitWhenNoRouteAsksForMore) {
  Engine engine;
  engine.Group("").POST("/x", Named("X"));
  // A route added without a limit of its own counts with the default, so the maximum is never less
  // than that here.
  EXPECT_EQ(engine.MaxBodyLimit(), korvel::http::kDefaultBodyLimit);
}

// The service's own engine: the health route and the global middleware as installed by Init.
TEST(RouterInit, HealthRouteAnswersThroughTheGlobalChain) {
  korvel::config::Config cfg;
  korvel::router::Dependencies deps;
  // Dependencies holds a pointer to the config, so cfg is a local that lives until the end of the
  // test, beyond the last request served.
  deps.config = &cfg;
  auto engine = korvel::router::NewRouter(deps)->Init();

  Request req;
  req.method = "GET";
  req.path = "/health";
  // The request brings its own debug-id, which the reply must repeat unchanged.
  req.headers.emplace("debug-id", "health-1");
  Response res;
  engine->ServeHTTP(req, res);
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body, R"({"status":"Healthy!!"})");
  EXPECT_EQ(Header(res, "Content-Type"), "application/json");
  EXPECT_EQ(Header(res, "debug-id"), "health-1");

  Response missing = Serve(*engine, "GET", "/api/v1/nothing");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "404 page not found");
  EXPECT_EQ(Header(missing, "Content-Type"), "text/plain");
  // Without a debug-id in the request the reply still gets one, even on a 404. Its value can't be
  // known beforehand, so just the length of 36 characters is checked.
  EXPECT_EQ(Header(missing, "debug-id").size(), 36u);

  // The health route exists for GET alone, and the trailing slash redirect below works on the
  // service's own engine as it does on the fixture's.
  EXPECT_EQ(Serve(*engine, "POST", "/health").status, 404);
  Response slash = Serve(*engine, "GET", "/health/");
  EXPECT_EQ(slash.status, 301);
  EXPECT_EQ(Header(slash, "Location"), "/health");
}

}  // namespace
