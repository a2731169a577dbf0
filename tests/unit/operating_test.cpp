// What operators and browser clients rely on, driven through the engine without a socket:
// cross-origin headers and preflights, request metrics by route template, the settings that
// switch them, and the schema text the migrate command runs.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "config/config.h"
#include "internal/app/migrate.h"
#include "internal/db/schema.h"
#include "internal/http/engine.h"
#include "internal/middleware/cors.h"
#include "internal/middleware/metrics.h"
#include "internal/middleware/middleware.h"
#include "internal/router/openapi.h"

namespace {

using korvel::http::Engine;
using korvel::http::Request;
using korvel::http::Response;
using korvel::middleware::Cors;
using korvel::middleware::HttpMetrics;

// Runs one request through the whole middleware and route chain in the calling thread, so the
// returned response is complete. The engine is taken as const, which means each test has to
// register its middleware and routes before the first call.
Response Serve(const Engine& engine, const std::string& method, const std::string& path,
               const std::vector<std::pair<std::string, std::string>>& headers = {}) {
  Request req;
  req.method = method;
  req.path = path;
  for (const auto& [k, v] : headers) req.headers.emplace(k, v);
  Response res;
  engine.ServeHTTP(req, res);
  return res;
}

// Keeps a missing header apart from one sent with an empty value: the first gives nullopt, the
// second "". The CORS table depends on this, because nullopt there means the header must not be
// sent.
std::optional<std::string> Header(const Response& res, const std::string& name) {
  auto it = res.headers.find(name);
  if (it == res.headers.end()) return std::nullopt;
  return it->second;
}

// Its answer is fixed at 200 with a small JSON body, so any other status in a test comes from the
// middleware or the router and not from the handler.
void Ok(Request&, Response& res) { res.Write(200, "{}"); }

// ---- CORS ----

struct CorsCase {
  // Becomes part of the gtest test name, so it must be unique in the table and made of letters,
  // digits and underscores.
  std::string name;
  // Handed to Cors exactly as written, blanks and capitals included, so that a row can check how
  // the setting is normalised.
  std::vector<std::string> allowed;
  std::string method;
  std::string origin;  // "" sends no Origin header
  // Adds the two Access-Control-Request headers. It is independent of the method, which lets a row
  // send an OPTIONS request that is not a preflight.
  bool preflight;
  int status;
  std::optional<std::string> allow_origin;  // nullopt: no CORS header at all
  std::optional<std::string> credentials;
  // Has a default and stands last, so the rows that do not ask for credentials can leave it out.
  bool allow_credentials = false;  // server.cors-allow-credentials
};

class CorsTest : public ::testing::TestWithParam<CorsCase> {};

// Sends one request per row and checks the headers that must be there as well as those that must
// not. The later blocks depend on the kind of answer: preflight, named origin or plain response.
TEST_P(CorsTest, AnswersOnlyAllowedOrigins) {
  const CorsCase& c = GetParam();
  Cors cors(c.allowed, c.allow_credentials);
  Engine engine;
  engine.Use(korvel::middleware::JsonAPI);
  engine.Use(cors.Middleware());
  // No OPTIONS route is registered. A 204 can therefore come only from the Cors middleware, while
  // a preflight it does not answer reaches the router and ends as 404.
  engine.Group("/api/v1").GET("/items", Ok);
  engine.Group("/api/v1").POST("/items", Ok);

  std::vector<std::pair<std::string, std::string>> headers;
  // An empty origin sends no header at all, which is not the same request as an Origin header with
  // an empty value.
  if (!c.origin.empty()) headers.emplace_back("Origin", c.origin);
  if (c.preflight) {
    headers.emplace_back("Access-Control-Request-Method", "POST");
    headers.emplace_back("Access-Control-Request-Headers", "authorization,content-type");
  }
  Response res = Serve(engine, c.method, "/api/v1/items", headers);

  EXPECT_EQ(res.status, c.status);
  // Both sides are optionals, so this also fails when a header turns up where the row expects
  // none.
  EXPECT_EQ(Header(res, "Access-Control-Allow-Origin"), c.allow_origin);
  EXPECT_EQ(Header(res, "Access-Control-Allow-Credentials"), c.credentials);
  if (!c.allow_origin) {
    for (const auto& [name, value] : res.headers) {
      // rfind with position 0 can match only at the start of the name, so 0 means the prefix is
      // present. A refused or missing origin must leave no CORS header of any kind, not just no
      // Allow-Origin.
      EXPECT_NE(name.rfind("Access-Control-", 0), 0u) << name << ": " << value;
    }
  }
  bool answered_preflight = c.preflight && c.allow_origin.has_value();
  if (answered_preflight) {
    EXPECT_EQ(res.body, "");
    // A missing header becomes "", so each search below fails with a readable message instead of
    // reading an empty optional.
    std::string methods = Header(res, "Access-Control-Allow-Methods").value_or("");
    for (const char* m : {"GET", "POST", "PUT", "DELETE"}) {
      EXPECT_NE(methods.find(m), std::string::npos) << methods;
    }
    std::string allowed = Header(res, "Access-Control-Allow-Headers").value_or("");
    // The search is case sensitive and the names mix hyphens, underscores and capitals, so the
    // middleware has to list them in exactly this spelling.
    for (const char* h : {"Authorization", "Content-Type", "Idempotency-Key", "x_organization_id",
                          "x_owner_id", "x-appid", "X-Platform", "x-user-locale", "debug-id"}) {
      EXPECT_NE(allowed.find(h), std::string::npos) << h << " missing from " << allowed;
    }
    EXPECT_EQ(Header(res, "Access-Control-Max-Age"), "600");
  }
  // An answer that names one origin differs from caller to caller, and Vary keeps a shared cache
  // from handing it to another origin. With "*" the answer is the same for every origin, so
  // nothing is required here.
  if (c.allow_origin && *c.allow_origin != "*") {
    EXPECT_EQ(Header(res, "Vary"), "Origin");
  }
  // Expose-Headers matters on the real response, since that is what a page's script reads. It is
  // not checked on a preflight, which the browser handles itself.
  if (c.allow_origin && !c.preflight) {
    // A browser till reads the correlation id, redirects and replays.
    std::string exposed = Header(res, "Access-Control-Expose-Headers").value_or("");
    for (const char* h : {"debug-id", "Location", "Idempotent-Replayed"}) {
      EXPECT_NE(exposed.find(h), std::string::npos) << h << " missing from " << exposed;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Origins, CorsTest,
    ::testing::Values(CorsCase{"PreflightFromAllowedOrigin",
                               {"https://till.example.com"},
                               "OPTIONS",
                               "https://till.example.com",
                               true,
                               204,
                               "https://till.example.com",
                               std::nullopt},
                      CorsCase{"PreflightFromOtherOrigin",
                               {"https://till.example.com"},
                               "OPTIONS",
                               "https://evil.example.com",
                               true,
                               404,
                               std::nullopt,
                               std::nullopt},
                      CorsCase{"PreflightWithoutOrigin",
                               {"https://till.example.com"},
                               "OPTIONS",
                               "",
                               true,
                               404,
                               std::nullopt,
                               std::nullopt},
                      CorsCase{"SimpleFromAllowedOrigin",
                               {"https://till.example.com"},
                               "GET",
                               "https://till.example.com",
                               false,
                               200,
                               "https://till.example.com",
                               std::nullopt},
                      CorsCase{"OriginMatchIgnoresCaseAndTrailingSlashOfTheSetting",
                               {" HTTPS://Till.Example.com/ "},
                               "GET",
                               "https://till.example.com",
                               false,
                               200,
                               "https://till.example.com",
                               std::nullopt},
                      CorsCase{"SimpleFromOtherOrigin",
                               {"https://till.example.com"},
                               "GET",
                               "https://till.example.com.evil.net",
                               false,
                               200,
                               std::nullopt,
                               std::nullopt},
                      CorsCase{"SimpleWithoutOrigin",
                               {"https://till.example.com"},
                               "GET",
                               "",
                               false,
                               200,
                               std::nullopt,
                               std::nullopt},
                      CorsCase{"AnyOriginPreflight",
                               {"*"},
                               "OPTIONS",
                               "https://a.example",
                               true,
                               204,
                               "*",
                               std::nullopt},
                      CorsCase{"AnyOriginSimple",
                               {"*"},
                               "POST",
                               "http://localhost:3000",
                               false,
                               200,
                               "*",
                               std::nullopt},
                      CorsCase{"AnyOriginStillNeedsAnOrigin",
                               {"*"},
                               "GET",
                               "",
                               false,
                               200,
                               std::nullopt,
                               std::nullopt},
                      // An OPTIONS request that is no preflight goes to the router like any other.
                      CorsCase{"OptionsWithoutRequestMethodIsNoPreflight",
                               {"https://till.example.com"},
                               "OPTIONS",
                               "https://till.example.com",
                               false,
                               404,
                               "https://till.example.com",
                               std::nullopt},
                      // Credentials only when the setting asks, and never for any origin.
                      CorsCase{"CredentialsWhenTheSettingAsks",
                               {"https://till.example.com"},
                               "GET",
                               "https://till.example.com",
                               false,
                               200,
                               "https://till.example.com",
                               "true",
                               true},
                      CorsCase{"PreflightCredentialsWhenTheSettingAsks",
                               {"https://till.example.com"},
                               "OPTIONS",
                               "https://till.example.com",
                               true,
                               204,
                               "https://till.example.com",
                               "true",
                               true},
                      CorsCase{"NoCredentialsForAnyOriginEvenWhenAsked",
                               {"*"},
                               "GET",
                               "https://a.example",
                               false,
                               200,
                               "*",
                               std::nullopt,
                               true}),
    [](const auto& info) { return info.param.name; });

TEST(Cors, EmptyOrBlankListIsOff) {
  EXPECT_FALSE(Cors({}).Enabled());
  // Blank entries do not count as origins, so a list holding nothing else behaves like an empty
  // one.
  EXPECT_FALSE(Cors({"", "  "}).Enabled());
  EXPECT_TRUE(Cors({"*"}).Enabled());
}

// ---- metrics ----

// The value of one sample line of the exposition, 0 when the line is absent.
double Sample(const std::string& text, const std::string& series) {
  size_t pos = 0;
  // The added space ends the match at the full series name, so a longer name that merely starts
  // the same way is not taken for it.
  while ((pos = text.find(series + " ", pos)) != std::string::npos) {
    // A sample has to begin its line. This skips hits inside a longer name or in a comment line
    // such as "# TYPE name gauge".
    if (pos == 0 || text[pos - 1] == '\n') {
      size_t start = pos + series.size() + 1;
      // The value runs from after the space to the end of the line. On a last line without a
      // newline, find gives npos and substr simply stops at the end of the text.
      return std::stod(text.substr(start, text.find('\n', start) - start));
    }
    // Moves past the rejected hit; without this the loop would find the same position forever.
    pos += series.size();
  }
  // Reading an absent series as 0 lets a test subtract two renderings even when the series first
  // appears in the second one.
  return 0;
}

// Gives each test a new engine and new metrics with three routes: one with a parameter, one
// answering 201 and one that throws. gtest builds the fixture anew for every test, so counts do
// not carry over.
class MetricsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The metrics go in before Recover and so wrap it. An exception from a handler has already
    // become a 500 response when the metrics read the status; in the other order it would pass
    // through them unanswered.
    engine_.Use(HttpMetrics::Middleware(metrics_));
    engine_.Use(korvel::middleware::Recover);
    auto api = engine_.Group("/api/v1");
    api.GET("/items/:id", Ok);
    api.POST("/items", [](Request&, Response& res) { res.Write(201, "{}"); });
    api.GET("/boom", [](Request&, Response&) -> void { throw std::runtime_error("boom"); });
    // Attach follows the last route registration, here and in the in-flight test, so the metrics
    // meet a complete route table.
    metrics_->Attach(engine_);
  }
  // Takes a snapshot of the exposition text. Tests compare two snapshots or read single series
  // from one with Sample.
  std::string Render() const {
    std::string out;
    metrics_->RenderPrometheus(out);
    return out;
  }

  // Held by shared_ptr because the middleware factory takes one, so the fixture and the middleware
  // work on the same counters.
  std::shared_ptr<HttpMetrics> metrics_ = std::make_shared<HttpMetrics>();
  Engine engine_;
};

TEST_F(MetricsTest, CountsByRouteTemplateMethodAndStatus) {
  const std::string items = R"(method="GET",route="/api/v1/items/:id")";
  std::string before = Render();
  // Three ids of different shape must fall into one series, named by the template. A label per id
  // would let the number of series grow with the data.
  for (const char* id : {"1", "2", "3f1c0a9e-0000-4000-8000-000000000000"}) {
    EXPECT_EQ(Serve(engine_, "GET", std::string("/api/v1/items/") + id).status, 200);
  }
  Serve(engine_, "POST", "/api/v1/items");
  Serve(engine_, "GET", "/api/v1/boom");
  Serve(engine_, "GET", "/nowhere/42");
  // BREW is a method the metrics do not know, so it is counted as OTHER; otherwise a client could
  // create new series by inventing methods.
  Serve(engine_, "BREW", "/coffee");
  std::string after = Render();

  // Compares before and after, so the expectations state what these requests added and not what
  // the counters held earlier.
  auto delta = [&](const std::string& series) {
    return Sample(after, series) - Sample(before, series);
  };
  EXPECT_EQ(delta("korvel_http_requests_total{" + items + ",status=\"200\"}"), 3);
  EXPECT_EQ(
      delta(R"(korvel_http_requests_total{method="POST",route="/api/v1/items",status="201"})"), 1);
  // A crash below the metrics is counted with the status the crash guard wrote.
  EXPECT_EQ(delta(R"(korvel_http_requests_total{method="GET",route="/api/v1/boom",status="500"})"),
            1);
  // Unmatched paths and unknown methods share fixed labels; raw paths never become labels.
  EXPECT_EQ(delta(R"(korvel_http_requests_total{method="GET",route="unmatched",status="404"})"), 1);
  EXPECT_EQ(delta(R"(korvel_http_requests_total{method="OTHER",route="unmatched",status="404"})"),
            1);
  // The template "/api/v1/items/:id" does not contain this text, so a hit could come only from a
  // raw path used as a label.
  EXPECT_EQ(after.find("/api/v1/items/1"), std::string::npos);
  EXPECT_EQ(after.find("/nowhere"), std::string::npos);
  EXPECT_EQ(after.find("BREW"), std::string::npos);

  // The histogram: +Inf and _count move by the requests sent, buckets are cumulative.
  const std::string hist = "korvel_http_request_duration_seconds";
  // The histogram series carry method and route but no status, so the three item requests share a
  // single one.
  EXPECT_EQ(delta(hist + "_count{" + items + "}"), 3);
  EXPECT_EQ(delta(hist + "_bucket{" + items + ",le=\"+Inf\"}"), 3);
  // The real durations are unknown and may be tiny, so the sum is only required not to go down.
  EXPECT_GE(delta(hist + "_sum{" + items + "}"), 0);
  double previous = 0;
  for (double bound : HttpMetrics::kBuckets) {
    char le[32];
    // The bound must be printed just as the exposition prints it, for example 0.25 as "0.25". With
    // a different spelling Sample would find no line and return 0.
    std::snprintf(le, sizeof le, "%.9g", bound);
    double n = Sample(after, hist + "_bucket{" + items + ",le=\"" + le + "\"}");
    // Each bucket also counts everything in the smaller ones, so the values may stay level or rise
    // along kBuckets but not fall.
    EXPECT_GE(n, previous) << le;
    previous = n;
  }
  // The last finite bucket may hold fewer than 3, since a request slower than the largest bound is
  // counted in +Inf alone.
  EXPECT_LE(previous, 3);
  // The gauge has to come back to 0 after the request that threw as well, not just after those
  // that returned normally.
  EXPECT_EQ(Sample(after, "korvel_http_requests_in_flight"), 0);
}

TEST_F(MetricsTest, LatencyLandsInItsBucket) {
  const std::string labels = R"(method="GET",route="/api/v1/items/:id")";
  // Feeds a fixed 0.2 seconds instead of timing a request, so the bucket does not depend on the
  // machine. Find turns the concrete path into its route, the key under which the sample is
  // recorded.
  metrics_->Observe(engine_.Find("GET", "/api/v1/items/1").route, "GET", 200, 0.2);
  std::string out = Render();
  const std::string bucket = "korvel_http_request_duration_seconds_bucket{" + labels + ",le=\"";
  // 0.2 is above 0.1 and below 0.25, so the first bucket stays at 0 while the 0.25 and +Inf
  // buckets both show 1.
  EXPECT_EQ(Sample(out, bucket + "0.1\"}"), 0);
  EXPECT_EQ(Sample(out, bucket + "0.25\"}"), 1);
  EXPECT_EQ(Sample(out, bucket + "+Inf\"}"), 1);
  // The sum is read back from decimal text, so a small rounding difference is allowed.
  EXPECT_NEAR(Sample(out, "korvel_http_request_duration_seconds_sum{" + labels + "}"), 0.2, 1e-6);
}

// Uses its own engine and metrics, because the handler itself has to render the metrics while its
// request is still open.
TEST_F(MetricsTest, InFlightCountsRequestsBeingAnswered) {
  Engine engine;
  auto metrics = std::make_shared<HttpMetrics>();
  engine.Use(HttpMetrics::Middleware(metrics));
  // The gauge cannot be -1 here, so the check below also fails if the handler is not reached.
  double seen = -1;
  engine.Group("").GET("/probe", [&](Request&, Response& res) {
    std::string out;
    metrics->RenderPrometheus(out);
    // The probe's own request is the one in flight, so the gauge must read 1 at this point and 0
    // once Serve has returned.
    seen = Sample(out, "korvel_http_requests_in_flight");
    res.Write(200, "");
  });
  metrics->Attach(engine);
  Serve(engine, "GET", "/probe");
  EXPECT_EQ(seen, 1);
  std::string out;
  metrics->RenderPrometheus(out);
  EXPECT_EQ(Sample(out, "korvel_http_requests_in_flight"), 0);
}

TEST(Metrics, LabelValuesAreEscaped) {
  EXPECT_EQ(korvel::middleware::EscapeLabel("a\"b\\c\nd"), "a\\\"b\\\\c\\nd");
}

// ---- settings ----

TEST(OperatingSettings, DefaultsAndValues) {
  // Only credentials has a default here. Metrics must be given in each row, since they are on when
  // the setting is absent and a row has to say so.
  struct Case {
    std::string yaml;
    std::vector<std::string> origins;
    bool metrics;
    bool credentials = false;
  };
  // The first row leaves out all three settings and so pins the defaults. The last one shows that
  // key names ignore case and that a single string is read as a list of one.
  const std::vector<Case> cases = {
      {"server:\n  port: \"1\"\n", {}, true},
      {"server:\n  cors-allowed-origins: [\"https://a.example\"]\n  cors-allow-credentials: true\n",
       {"https://a.example"},
       true,
       true},
      {"server:\n  metrics-enabled: false\n", {}, false},
      {"server:\n  cors-allowed-origins: [\"https://a.example\", \"https://b.example\"]\n",
       {"https://a.example", "https://b.example"},
       true},
      {"server:\n  cors-allowed-origins:\n    - \"*\"\n  metrics-enabled: true\n", {"*"}, true},
      {"server:\n  CORS-Allowed-Origins: https://a.example\n", {"https://a.example"}, true},
  };
  for (const auto& c : cases) {
    auto cfg = korvel::config::ParseConfig(c.yaml);
    // ASSERT ends the test before the config is dereferenced. The streamed text, including
    // cfg.error(), is evaluated only when the check fails, so a good result is not asked for its
    // error.
    ASSERT_TRUE(cfg) << c.yaml << cfg.error().message;
    EXPECT_EQ(cfg->server.cors_allowed_origins, c.origins) << c.yaml;
    EXPECT_EQ(cfg->server.metrics_enabled, c.metrics) << c.yaml;
    EXPECT_EQ(cfg->server.cors_allow_credentials, c.credentials) << c.yaml;
  }
  // A mapping is neither a list nor a single string. It has to be refused, with the key named in
  // the message so that an operator can find it.
  auto bad = korvel::config::ParseConfig("server:\n  cors-allowed-origins: {a: b}\n");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().message.find("cors-allowed-origins"), std::string::npos);
}

// ---- schema text ----

TEST(Schema, BuiltInTextIsTheSchemaFile) {
  // Opened as binary so that line endings are not translated; the comparison below is byte for
  // byte.
  std::ifstream in(std::string(KORVEL_SOURCE_DIR) + "/db/schema.sql", std::ios::binary);
  // The extra parentheses around the first argument keep the line from being parsed as a function
  // declaration.
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened also reads as empty, so a wrong source directory stops here
  // instead of showing up as a schema difference.
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(korvel::db::EmbeddedSchema(), file);
}

TEST(Schema, TransactionControlLinesAreLeftOut) {
  const std::string schema =
      "-- head\nBEGIN;\nCREATE TABLE IF NOT EXISTS a (id int);\n  commit;  \n"
      "CREATE TABLE IF NOT EXISTS b (note text DEFAULT 'BEGIN;');\nEND;\nSTART TRANSACTION;\n";
  // Only the text of a control line goes; its newline stays, so later statements keep their line
  // numbers. Case and surrounding blanks do not matter, as "  commit;  " shows. The 'BEGIN;'
  // inside the default value stays, because that line holds other text too.
  EXPECT_EQ(korvel::app::WithoutTransactionControl(schema),
            "-- head\n\nCREATE TABLE IF NOT EXISTS a (id int);\n\n"
            "CREATE TABLE IF NOT EXISTS b (note text DEFAULT 'BEGIN;');\n\n\n");
}

// ---- API document helpers ----

TEST(ApiDocument, OnlyRoutesWithAnEntryAreDocumented) {
  Engine engine;
  auto api = engine.Group("/api/v1");
  korvel::http::RouteDoc own;
  own.summary = "Own entry";
  own.roles = {"admin"};
  // The entry is attached to the route that POST returns. The GET route below gets none, and that
  // alone decides whether it appears in the document.
  api.POST("/payments", Ok).Doc(own);
  api.GET("/undocumented", Ok);  // left out, which the route-table test reports
  auto doc = korvel::router::BuildApiDocument(engine);
  const auto& paths = doc["paths"];
  // The method key is lower case as OpenAPI requires, although the route was registered as POST.
  EXPECT_EQ(paths["/api/v1/payments"]["post"]["summary"], "Own entry");
  EXPECT_FALSE(paths.contains("/api/v1/undocumented"));
}

TEST(OpenApiPath, ParametersBecomeTemplates) {
  // Only a segment starting with a colon changes, from ":id" to "{id}". Hyphens in fixed segments
  // and underscores in parameter names stay, and the bare "/" passes through.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/health", "/health"},
      {"/api/v1/users/:id", "/api/v1/users/{id}"},
      {"/api/v1/users/:id/password", "/api/v1/users/{id}/password"},
      {"/api/v1/payment-methods/organization/:organization_id/active",
       "/api/v1/payment-methods/organization/{organization_id}/active"},
      {"/", "/"},
  };
  for (const auto& [pattern, path] : cases) {
    EXPECT_EQ(korvel::router::OpenApiPath(pattern), path);
  }
}

}  // namespace
