// The global middleware and the request context handlers read.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "internal/appcontext/context.h"
#include "internal/constants/role.h"
#include "internal/db/postgres.h"
#include "internal/http/engine.h"
#include "internal/logger/logger.h"
#include "internal/middleware/auth_middleware.h"
#include "internal/middleware/middleware.h"
#include "tests/support/text_checks.h"

namespace {

using korvel::appcontext::ContextInfo;
using korvel::appcontext::FromRequestContext;
using korvel::appcontext::key;
using korvel::http::Engine;
using korvel::http::Request;
using korvel::http::Response;

using korvel::testing::IsUuidV4;

// Runs the HTTP engine in memory with real middleware and small probe handlers, then checks the
// reply and what the handler found in its request context. The engine tests build a chain with
// Use, add routes through Group, fill a Request by hand and read the Response once ServeHTTP
// returns. GlobalChainTest keeps one engine and one captured ContextInfo for the requests of a
// test, while the guard, availability and logger tests build their own engines. The fake token
// service lets a case pick the outcome of the check, and outages are signalled through
// UnavailableWatch instead of a real database. Log output is captured from stdout and read back as
// JSON lines.
std::string Header(const Response& res, const std::string& name) {
  auto it = res.headers.find(name);
  // A header that is absent and one sent with an empty value both come back as "", so a test that
  // has to tell them apart must use headers.count.
  return it == res.headers.end() ? "" : it->second;
}

// An engine with the service's global chain and one route that hands back what the handler
// saw in its context.
class GlobalChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // CorrelationID is registered ahead of Recover, and the exception test below relies on the
    // recovered 500 reply still carrying a debug-id.
    engine_.Use(korvel::middleware::JsonAPI);
    engine_.Use(korvel::middleware::CorrelationID);
    engine_.Use(korvel::middleware::Recover);
    engine_.Use(korvel::middleware::PopulateContext);
    // The handler replaces the whole of seen_ on each probe, so a field set by an earlier request
    // cannot linger into the checks of a later one.
    engine_.Group("").GET("/probe", [this](Request& req, Response& res) {
      seen_ = FromRequestContext(req.context);
      res.Write(200, "{}");
    });
    // Status 202, a text content type and a body are already in the reply when this throws, so the
    // test can tell whether Recover replaces all three or leaves part of them behind.
    engine_.Group("").GET("/throw", [](Request&, Response& res) {
      res.SetHeader("Content-Type", "text/plain");
      res.Write(202, "half written");
      throw std::runtime_error("boom: nil map");
    });
    // An int does not derive from std::exception, so a handler that catches only that type would
    // miss it. It has no what() text either, which is why the test asks for a cause that is merely
    // not empty.
    engine_.Group("").GET("/throw-int", [](Request&, Response&) { throw 42; });
  }

  // Sends one GET and returns the reply. The Request ends with this call, so what the handler saw
  // has to be read from seen_.
  Response Get(const std::string& path, korvel::http::Headers headers = {}) {
    Request req;
    req.method = "GET";
    req.path = path;
    req.headers = std::move(headers);
    Response res;
    engine_.ServeHTTP(req, res);
    return res;
  }

  Engine engine_;
  // Changes only when /probe runs: after a request for an unmatched path or a throwing route it
  // still holds the result of the previous probe.
  ContextInfo seen_;
};

TEST_F(GlobalChainTest, CorrelationIdIsEchoed) {
  // The name is sent as "Debug-Id" and read back as "debug-id", so the lookup of the request
  // header must ignore letter case.
  Response res = Get("/probe", {{"Debug-Id", "trace-abc-123"}});
  EXPECT_EQ(Header(res, "debug-id"), "trace-abc-123");
  EXPECT_EQ(seen_.CorrelationID, "trace-abc-123");
}

TEST_F(GlobalChainTest, MissingOrEmptyCorrelationIdGetsAFreshV4) {
  Response first = Get("/probe");
  std::string id = Header(first, "debug-id");
  EXPECT_TRUE(IsUuidV4(id)) << id;
  // The generated id has to be one value in both places; a handler logging a different id than the
  // client received could not be matched to its reply.
  EXPECT_EQ(seen_.CorrelationID, id);

  // An empty value counts as no id at all, and the id made for it must differ from the first,
  // which shows that ids are made per request and not per engine.
  Response second = Get("/probe", {{"debug-id", ""}});
  std::string other = Header(second, "debug-id");
  EXPECT_TRUE(IsUuidV4(other)) << other;
  EXPECT_NE(other, id);

  // Unmatched requests pass the global chain too.
  Response missing = Get("/nothing");
  EXPECT_EQ(missing.status, 404);
  EXPECT_TRUE(IsUuidV4(Header(missing, "debug-id")));
}

TEST_F(GlobalChainTest, UserLocaleFallsBackThroughTheThreeHeaders) {
  struct Case {
    const char* name;
    korvel::http::Headers headers;
    const char* locale;
  };
  // An empty header falls through like an absent one: "" followed by "fr" gives "fr". The
  // accept-language value is taken whole, so "fr-FR,fr;q=0.9" arrives unparsed, with its weights.
  const Case cases[] = {
      {"all three",
       {{"x-user-locale", "de-DE"}, {"accept-language", "fr"}, {"locale", "it"}},
       "de-DE"},
      {"accept-language when x-user-locale is absent",
       {{"accept-language", "fr-FR,fr;q=0.9"}, {"locale", "it"}},
       "fr-FR,fr;q=0.9"},
      {"accept-language when x-user-locale is empty",
       {{"x-user-locale", ""}, {"accept-language", "fr"}},
       "fr"},
      {"locale when the other two are absent", {{"locale", "it-IT"}}, "it-IT"},
      {"names in another letter case", {{"X-User-Locale", "pt-BR"}}, "pt-BR"},
      {"none of the three", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Get("/probe", c.headers);
    EXPECT_EQ(seen_.UserLocale, c.locale);
  }
}

TEST_F(GlobalChainTest, ClientHeadersReachTheContext) {
  Get("/probe", {{"x-appid", "till-7"},
                 {"x-appversion", "2.4.1"},
                 {"x-apptype", "pos"},
                 {"x_organization_id", "8E3A1B2C-0000-4000-8000-00000000000A"},
                 {"x_owner_id", "not-a-uuid outlet"},
                 {"x-deviceos", "android"},
                 {"x-platform", "mobile"}});
  EXPECT_EQ(seen_.AppID, "till-7");
  EXPECT_EQ(seen_.AppVersion, "2.4.1");
  EXPECT_EQ(seen_.AppType, "pos");
  // The id is parsed and printed again, so the upper-case "8E3A1B2C" and the final "A" that were
  // sent come back in lower case.
  EXPECT_EQ(seen_.OrganizationID.ToString(), "8e3a1b2c-0000-4000-8000-00000000000a");
  EXPECT_EQ(seen_.OutletID, "not-a-uuid outlet");  // passed through as text
  EXPECT_EQ(seen_.DeviceOS, "android");
  EXPECT_EQ(seen_.Platform, "mobile");
  // No guard runs on this route, so nothing fills in the caller: the id stays nil and the role
  // empty.
  EXPECT_TRUE(seen_.UserID.IsNil());
  EXPECT_EQ(seen_.UserRole, "");

  // An organization id that does not parse becomes nil without failing the request. This request
  // sends no x-appid, so the empty AppID also shows that "till-7" did not carry over.
  Get("/probe", {{"x_organization_id", "acme"}});
  EXPECT_TRUE(seen_.OrganizationID.IsNil());
  EXPECT_EQ(seen_.AppID, "");
}

TEST_F(GlobalChainTest, HandlerExceptionBecomesThe900Envelope) {
  Response res = Get("/throw");
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(Header(res, "Content-Type"), "application/json");
  auto body = nlohmann::json::parse(res.body);
  // Both sides are compared as parsed JSON, so key order and white space do not matter, but an
  // extra or missing field does.
  EXPECT_EQ(body, nlohmann::json::parse(R"({"success":false,"data":null,"errors":[
      {"code":"900","entity":"","cause":"boom: nil map"}]})"));
  EXPECT_FALSE(Header(res, "debug-id").empty());

  Response other = Get("/throw-int");
  EXPECT_EQ(other.status, 500);
  auto other_body = nlohmann::json::parse(other.body);
  EXPECT_EQ(other_body["errors"][0]["code"], "900");
  EXPECT_EQ(other_body["errors"][0]["entity"], "");
  EXPECT_FALSE(other_body["errors"][0]["cause"].get<std::string>().empty());

  // And the chain keeps serving.
  EXPECT_EQ(Get("/probe").status, 200);
}

// The echoed correlation id is a reply header: one with CR, LF or other control bytes is not
// echoed (it could add headers to the reply), and the request is served as usual.
TEST_F(GlobalChainTest, CorrelationIdWithControlBytesIsNotEchoed) {
  // The length 3 keeps the NUL inside the second id; built from the bare literal, the string would
  // stop after "a". The three ids cover CR and LF, NUL, and the escape byte.
  const std::vector<std::string> ids = {"a\r\nSet-Cookie: session=attacker", std::string("a\0b", 3),
                                        "a\x1b[31m"};
  for (const std::string& id : ids) {
    Response res = Get("/probe", {{"debug-id", id}});
    EXPECT_EQ(res.status, 200);
    // The header must be absent altogether: unlike an empty id, a refused one is not replaced by a
    // fresh id in the reply.
    EXPECT_EQ(res.headers.count("debug-id"), 0u);
    EXPECT_EQ(res.headers.count("Set-Cookie"), 0u);
  }
}

// ---- database outages ----

const nlohmann::json kUnavailableEnvelope = nlohmann::json::parse(R"({"success":false,
    "data":null,"errors":[{"code":"503","entity":"","cause":"Service temporarily unavailable"}]})");

// A token check whose outcome the test chooses.
class FakeAuthService : public korvel::service::AuthService {
 public:
  // What ValidateToken hands back. A test sets it before the request is served, either to a user
  // or to the error under test.
  korvel::Result<korvel::contract::UserResponse> outcome;
  korvel::Result<korvel::contract::LoginResponse> Login(
      const korvel::appcontext::Context&, const korvel::contract::LoginRequest&) const override {
    // Login and RefreshToken fail outright, so a guard that called them by mistake could not
    // obtain a session.
    return korvel::Fail("unused");
  }
  // Ignores the token text. An error of kind kUnavailable also raises the outage note, while other
  // errors, such as a bad signature, leave it unset and so keep their 401 even behind
  // DatabaseAvailability.
  korvel::Result<korvel::contract::UserResponse> ValidateToken(std::string_view) const override {
    // As the pool does when a statement meets an outage.
    if (!outcome && outcome.error().kind == korvel::ErrorKind::kUnavailable) {
      korvel::db::UnavailableWatch::Note();
    }
    return outcome;
  }
  // Counts the call and then answers as ValidateToken does. A direct call to ValidateToken is not
  // counted, so checks measures the guard's use of this method alone.
  korvel::Result<korvel::contract::UserResponse> Authenticate(
      std::string_view token) const override {
    ++checks;
    return ValidateToken(token);
  }
  // Mutable because the method that increments it is const in the interface.
  mutable int checks = 0;
  korvel::Result<korvel::contract::LoginResponse> RefreshToken(const korvel::appcontext::Context&,
                                                               std::string_view) const override {
    return korvel::Fail("unused");
  }
  korvel::Status Logout(const korvel::appcontext::Context&, std::string_view) const override {
    return {};
  }
};

// A failed user lookup signs the caller out only when the user is really missing or
// deactivated; an unreachable database is answered 503, so clients keep their session.
TEST(TokenGuard, DatabaseOutageIsUnavailableNotUnauthorized) {
  struct Case {
    const char* name;
    korvel::Error error;
    int status;
  };
  // The error's kind decides, not its text: the outage, the exhausted pool and the deleted user
  // all have messages starting with "user not found", yet the first two must give 503 and the last
  // 401.
  const Case cases[] = {
      {"outage",
       korvel::Error("user not found: user not found: database connection lost",
                     korvel::ErrorKind::kUnavailable),
       503},
      {"pool exhausted",
       korvel::Error("user not found: failed to acquire a database connection",
                     korvel::ErrorKind::kUnavailable),
       503},
      {"deleted user", korvel::Wrap("user not found", korvel::NotFoundError()), 401},
      {"deactivated user", korvel::Error("user account is deactivated"), 401},
      {"forged token", korvel::Error("invalid token: token signature is invalid"), 401},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Unguarded (the guard alone) and with the global availability check.
    for (bool global : {false, true}) {
      FakeAuthService auth;
      auth.outcome = korvel::Fail(c.error);
      // The guard calls this very object, so auth has to be declared first and outlive both the
      // guard and the engine that runs it.
      korvel::middleware::AuthMiddleware guard(auth);
      Engine engine;
      // Both rounds expect the same reply, so the guard must produce the 503 envelope by itself,
      // and adding the global check must not alter it or touch a 401.
      if (global) engine.Use(korvel::middleware::DatabaseAvailability);
      engine.Group("", {guard.RequireAuth()}).GET("/guarded", [](Request&, Response& res) {
        res.Write(200, "{}");
      });
      Request req;
      req.method = "GET";
      req.path = "/guarded";
      req.headers.emplace("Authorization", "Bearer a.b.c");
      Response res;
      engine.ServeHTTP(req, res);
      EXPECT_EQ(res.status, c.status);
      auto body = nlohmann::json::parse(res.body);
      if (c.status == 503) {
        EXPECT_EQ(body, kUnavailableEnvelope);
      } else {
        // A refusal by the guard has its own shape, with error and message at the top level
        // instead of the errors list of the envelope.
        EXPECT_EQ(body["error"], "auth_error");
        EXPECT_EQ(body["message"], "Invalid or expired token");
      }
    }
  }
}

// Any failed reply of a request whose statement met an outage becomes the 503 envelope; a
// request that met none, or that succeeded after all, keeps its own reply.
TEST(DatabaseAvailability, FailedRepliesAfterAnOutageBecome503) {
  struct Case {
    const char* name;
    bool outage;
    int status;
    int expected;
  };
  // Two things are needed for a 503: a noted outage and a failed status. With the note, 404
  // becomes 503 but 200 stays 200; without it, 500 stays 500.
  const Case cases[] = {
      {"500 after an outage", true, 500, 503},
      {"404 after an outage", true, 404, 503},
      {"401 after an outage", true, 401, 503},
      {"success despite a failed attempt", true, 200, 200},
      {"500 without an outage", false, 500, 500},
      {"400 without an outage", false, 400, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    engine.Use(korvel::middleware::JsonAPI);
    engine.Use(korvel::middleware::DatabaseAvailability);
    engine.Group("").GET("/x", [&](Request&, Response& res) {
      // The note is raised inside the handler, while the middleware is still waiting for the
      // reply, as a failing statement would do in the middle of a request.
      if (c.outage) korvel::db::UnavailableWatch::Note();
      // A type other than JSON, so that the check on Content-Type below fails if the middleware
      // swaps the body but leaves the old header.
      res.SetHeader("Content-Type", "text/plain");
      res.Write(c.status, "handler's own reply");
    });
    Request req;
    req.method = "GET";
    req.path = "/x";
    Response res;
    engine.ServeHTTP(req, res);
    EXPECT_EQ(res.status, c.expected);
    if (c.expected == 503) {
      EXPECT_EQ(nlohmann::json::parse(res.body), kUnavailableEnvelope);
      EXPECT_EQ(Header(res, "Content-Type"), "application/json");
    } else {
      EXPECT_EQ(res.body, "handler's own reply");
    }
  }
  // Outside any request nothing is recorded, and the next request starts clean.
  korvel::db::UnavailableWatch::Note();
  korvel::db::UnavailableWatch watch;
  EXPECT_FALSE(watch.Seen());
}

TEST(FromRequestContext, ParsesOnlyUuidsAndKeepsTheRestAsText) {
  struct Case {
    const char* value;
    bool nil;
  };
  // Only the plain 36-character form with hyphens parses. One character fewer or more, the letter
  // g, or surrounding braces all give nil, while upper-case digits are accepted.
  const Case cases[] = {
      {"", true},
      {"abc", true},
      {"3f2b9c1e-0000-4000-8000-00000000000", true},    // 35 characters
      {"3f2b9c1e-0000-4000-8000-0000000000001", true},  // 37 characters
      {"3f2b9c1e-0000-4000-8000-00000000000g", true},
      {"{3f2b9c1e-0000-4000-8000-000000000001}", true},
      {"3f2b9c1e-0000-4000-8000-000000000001", false},
      {"3F2B9C1E-0000-4000-8000-000000000001", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    korvel::appcontext::Context ctx;
    ctx.Set(key::UserID, c.value);
    ctx.Set(key::OrganizationIDKey, c.value);
    ctx.Set(key::OutletID, c.value);
    ContextInfo info = FromRequestContext(ctx);
    EXPECT_EQ(info.UserID.IsNil(), c.nil);
    EXPECT_EQ(info.OrganizationID.IsNil(), c.nil);
    if (!c.nil) {
      // Both valid spellings must print alike, so the upper-case "3F2B9C1E" is expected back as
      // "3f2b9c1e".
      EXPECT_EQ(info.UserID.ToString(), "3f2b9c1e-0000-4000-8000-000000000001");
    }
    // The outlet id holds the same input untouched, even where the two parsed ids became nil.
    EXPECT_EQ(info.OutletID, c.value);
  }
  ContextInfo empty = FromRequestContext(korvel::appcontext::Context{});
  EXPECT_TRUE(empty.UserID.IsNil());
  EXPECT_EQ(empty.CorrelationID, "");
}

TEST(ContextKeys, LaterWriteHidesTheEarlierOne) {
  korvel::appcontext::Context ctx;
  // This value is not a UUID, so if the earlier write won, the id would be nil and the comparison
  // would fail. A guard depends on this rule to override an organization named in a client header.
  ctx.Set(key::OrganizationIDKey, "from-header");
  ctx.Set(key::OrganizationIDKey, "3f2b9c1e-0000-4000-8000-000000000001");
  EXPECT_EQ(FromRequestContext(ctx).OrganizationID.ToString(),
            "3f2b9c1e-0000-4000-8000-000000000001");
}

TEST(LogFields, NamesAndOrderOfTheRequestFields) {
  korvel::appcontext::Context ctx;
  ctx.Set(key::CorrelationID, "c-1");
  ctx.Set(key::UserLocale, "fr");
  auto logger = korvel::appcontext::NewContextLogger(ctx, "HTTPStatLogger");
  std::vector<std::string> names;
  for (const auto& [name, value] : logger.GetFields()) names.push_back(name);
  // Only two keys were set, yet all eleven names are expected: unset keys still produce fields.
  // Order matters as well, since index 9 below has to be userLocale.
  EXPECT_EQ(names, (std::vector<std::string>{"CorrelationID", "OrganizationIDKey", "OutletID",
                                             "AppVersion", "AppID", "AppType", "UserID", "platform",
                                             "deviceOS", "userLocale", "Method"}));
  EXPECT_EQ(logger.GetFields().front().second, "c-1");
  EXPECT_EQ(logger.GetFields()[9].second, "fr");
  EXPECT_EQ(logger.GetFields().back().second, "HTTPStatLogger");
}

std::vector<nlohmann::json> JsonLines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // With exceptions turned off, text that is not JSON yields a discarded value, so blank lines
    // and other output on stdout are skipped instead of ending the test.
    auto parsed = nlohmann::json::parse(line, nullptr, false);
    if (!parsed.is_discarded()) lines.push_back(parsed);
  }
  return lines;
}

TEST(HTTPStatLogger, OneLinePerRequestExceptHealth) {
  // JSON format makes the captured output parseable, and the level has to let info through because
  // the completion line is logged at info.
  korvel::logger::Setup("info", "json");
  Engine engine;
  engine.Use(korvel::middleware::JsonAPI);
  engine.Use(korvel::middleware::CorrelationID);
  engine.Use(korvel::middleware::Recover);
  engine.Use(korvel::middleware::HTTPStatLogger);
  engine.Use(korvel::middleware::PopulateContext);
  engine.Group("").GET("/health", [](Request&, Response& res) { res.Write(200, "{}"); });

  auto serve = [&](const std::string& path, const std::string& query) {
    Request req;
    req.method = "GET";
    req.path = path;
    req.raw_query = query;
    // The path is part of the id, so a log line can be traced to its request: "/missing" is logged
    // with "log-/missing".
    req.headers.emplace("debug-id", "log-" + path);
    req.headers.emplace("x-appid", "till-1");
    Response res;
    engine.ServeHTTP(req, res);
  };

  ::testing::internal::CaptureStdout();
  serve("/health", "");
  serve("/missing", "a=1&b=%20");
  std::string out = ::testing::internal::GetCapturedStdout();

  std::vector<nlohmann::json> completed;
  for (auto& line : JsonLines(out)) {
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // A line without msg reads as "" and is passed over.
    if (line.value("msg", "").rfind("CompletedHTTPRequest", 0) == 0) completed.push_back(line);
  }
  // Two requests were served and one line is expected, as /health is left out. The assertion must
  // stop the test on a mismatch, because front() on an empty vector is undefined.
  ASSERT_EQ(completed.size(), 1u) << out;
  const auto& line = completed.front();
  EXPECT_EQ(line["level"], "info");
  EXPECT_EQ(line["CorrelationID"], "log-/missing");
  EXPECT_EQ(line["AppID"], "till-1");
  EXPECT_EQ(line["Method"], "HTTPStatLogger");
  EXPECT_EQ(line["RequestMethod"], "GET");
  EXPECT_EQ(line["RequestPath"], "/missing");
  // The query is logged as received: "%20" is not decoded to a space.
  EXPECT_EQ(line["RequestURLQueryParam"], "a=1&b=%20");
  EXPECT_EQ(line["ResponseStatusCode"], "404");
  EXPECT_EQ(line["ResponseStatusText"], "Not Found");
  std::string taken = line["ResponseTimeTaken"];
  size_t dot = taken.find('.');
  ASSERT_NE(dot, std::string::npos) << taken;
  // The pattern takes its whole part from the text itself: for "12.345678" the point is at index 2
  // and the pattern is "99.999999". The length before the point is therefore free, while six
  // decimals are required.
  EXPECT_TRUE(korvel::testing::MatchesDigitPattern(taken, std::string(dot, '9') + ".999999"))
      << taken;
}

// ---- guards before the body ----

// A request whose body is still to come (the transport's first pass): the guards answer from
// the header, their refusals logged as any request; an admitted request is neither answered
// nor logged until its second pass, which runs the handler with the caller the guards found,
// under the same correlation id, without checking the token again.
TEST(GuardBeforeBody, RefusedAtOnceOrAdmittedWithTheGuardsRunOnce) {
  korvel::logger::Setup("info", "json");
  const std::string org = "6f1c1a52-0d35-4c8e-9f57-5a0f0c1e2d3a";
  const std::string user_id = "0e7a4f1e-5b8c-4a7d-9d2f-3c1b0a9e8f7d";
  struct Case {
    const char* name;
    const char* authorization;                    // nullptr: no header
    std::optional<korvel::constants::Role> role;  // the token's user; none: a bad token
    bool room;                                    // what admitting the body finds
    int status;                                   // 0: admitted
    const char* message;
  };
  // The 503 case carries kAdmin and must get past the guards to reach the admission step, and the
  // admitted case carries kManager, so both accepted roles are exercised. The role of the first
  // case plays no part, since without a token no check is made.
  const Case cases[] = {
      {"no token", nullptr, korvel::constants::Role::kAdmin, true, 401,
       "Authorization token is required"},
      {"bad token", "Bearer a.b.c", std::nullopt, true, 401, "Invalid or expired token"},
      {"cashier", "Bearer a.b.c", korvel::constants::Role::kCashier, true, 403,
       "Insufficient permissions"},
      {"admin, no room for the body", "Bearer a.b.c", korvel::constants::Role::kAdmin, false, 503,
       nullptr},
      {"admin", "Bearer a.b.c", korvel::constants::Role::kManager, true, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAuthService auth;
    if (c.role) {
      korvel::contract::UserResponse user;
      user.id = *korvel::util::Uuid::Parse(user_id);
      user.organization_id = *korvel::util::Uuid::Parse(org);
      user.role = *c.role;
      user.email = "m@example.com";
      user.is_active = true;
      auth.outcome = user;
    } else {
      auth.outcome = korvel::Fail("invalid token: token signature is invalid");
    }
    korvel::middleware::AuthMiddleware guard(auth);
    Engine engine;
    engine.Use(korvel::middleware::JsonAPI);
    engine.Use(korvel::middleware::CorrelationID);
    engine.Use(korvel::middleware::HTTPStatLogger);
    engine.Use(korvel::middleware::PopulateContext);
    ContextInfo seen;
    std::string body_seen;
    // RequireAuth comes first, so a request without a valid token is answered 401 before its role
    // is considered; a 403 is left for a known user such as the cashier.
    engine.Group("/api/v1/files", {guard.RequireAuth(), guard.RequireAdminOrManager()})
        .POST("/upload", [&](Request& req, Response& res) {
          seen = FromRequestContext(req.context);
          body_seen = req.body;
          res.Write(201, "{}");
        });

    Request header;
    header.method = "POST";
    header.path = "/api/v1/files/upload";
    if (c.authorization) header.headers.emplace("Authorization", c.authorization);
    // Differs from the organization of the token's user and is not a UUID, so if it won over the
    // guard's value the handler would see a nil id.
    header.headers.emplace("x_organization_id", "another-organization");
    int admissions = 0;
    // The engine calls this to ask whether the body may come in. On refusal the callback writes
    // the reply itself and returns false; the counter shows whether a request got this far.
    header.admit_body = [&](Request&, Response& w) {
      ++admissions;
      if (!c.room) w.Write(503, "no room");
      return c.room;
    };
    Response first;
    ::testing::internal::CaptureStdout();
    engine.ServeHTTP(header, first);
    auto lines = JsonLines(::testing::internal::GetCapturedStdout());
    auto completed = [](const std::vector<nlohmann::json>& all) {
      std::vector<nlohmann::json> out;
      for (const auto& line : all) {
        if (line.value("msg", "").rfind("CompletedHTTPRequest", 0) == 0) out.push_back(line);
      }
      return out;
    };
    // Without an Authorization header the guard refuses before asking the service, so the count
    // stays 0; otherwise the first pass makes exactly one check.
    EXPECT_EQ(auth.checks, c.authorization ? 1 : 0);
    if (c.status != 0) {
      EXPECT_FALSE(first.deferred);
      EXPECT_EQ(first.status, c.status);
      EXPECT_EQ(admissions, c.status == 503 ? 1 : 0) << "the body was admitted past a guard";
      // The 503 case has no message because its body is the plain text "no room", which would not
      // parse as JSON.
      if (c.message) {
        auto body = nlohmann::json::parse(first.body);
        EXPECT_EQ(body["error"], "auth_error");
        EXPECT_EQ(body["message"], c.message);
      }
      auto done = completed(lines);
      ASSERT_EQ(done.size(), 1u);
      EXPECT_EQ(done[0]["ResponseStatusCode"], std::to_string(c.status));
      // A refused request is finished here, as it has no admitted context with which to start a
      // second pass.
      continue;
    }
    EXPECT_TRUE(first.deferred);
    EXPECT_EQ(admissions, 1);
    EXPECT_TRUE(completed(lines).empty()) << "an admitted request was logged before its reply";

    Request full;
    full.method = "POST";
    full.path = "/api/v1/files/upload";
    // These headers hold no debug-id, so the second pass can only learn the first pass's
    // correlation id from the context handed over below.
    full.headers = header.headers;
    full.body = "the body";
    // ServeHTTP filled this context during the first pass. It carries the caller and the
    // correlation id over, which is what lets the guards be skipped for the full request.
    full.admitted = header.context;
    Response second;
    ::testing::internal::CaptureStdout();
    engine.ServeHTTP(full, second);
    auto done = completed(JsonLines(::testing::internal::GetCapturedStdout()));
    EXPECT_EQ(second.status, 201);
    // The count covers both passes, so 1 means that the second pass added none.
    EXPECT_EQ(auth.checks, 1) << "the token was checked again";
    EXPECT_EQ(body_seen, "the body");
    EXPECT_EQ(seen.UserID.ToString(), user_id);
    EXPECT_EQ(seen.OrganizationID.ToString(), org) << "the client's header won over the guard";
    EXPECT_EQ(seen.UserRole, "manager");
    const std::string id = header.context.Get(key::CorrelationID);
    EXPECT_TRUE(IsUuidV4(id)) << id;
    EXPECT_EQ(seen.CorrelationID, id);
    EXPECT_EQ(Header(second, "debug-id"), id);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0]["ResponseStatusCode"], "201");
    EXPECT_EQ(done[0]["CorrelationID"], id);
  }
}

}  // namespace
