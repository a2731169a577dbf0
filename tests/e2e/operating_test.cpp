// The service as operators run it: readiness while the database goes away and comes back,
// the metrics page, cross-origin calls through the real transport, the published API document
// and the migrate command on empty, current and unreachable databases.

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <string>
#include <thread>
#include <vector>

#include "internal/util/uuid.h"
#include "tests/support/http_client.h"
#include "tests/support/server_process.h"
#include "tests/support/tcp_proxy.h"
#include "tests/support/test_database.h"
#include "tests/support/text_checks.h"

namespace {

using korvel::testing::FreePort;
using korvel::testing::HttpReply;
using korvel::testing::PgServer;
using korvel::testing::ServerOptions;
using korvel::testing::ServerProcess;
using korvel::testing::TcpProxy;
using korvel::testing::TestClient;
using korvel::testing::TestDatabase;
using namespace std::chrono_literals;

double Sample(const std::string& text, const std::string& series) {
  size_t pos = 0;
  while ((pos = text.find(series + " ", pos)) != std::string::npos) {
    if (pos == 0 || text[pos - 1] == '\n') {
      size_t start = pos + series.size() + 1;
      return std::stod(text.substr(start, text.find('\n', start) - start));
    }
    pos += series.size();
  }
  return 0;
}

// Polls GET /ready until it answers `status`; the last reply.
HttpReply WaitForReady(const TestClient& client, int status, std::chrono::seconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  HttpReply reply;
  do {
    reply = client.Get("/ready");
    if (reply.status == status) return reply;
    std::this_thread::sleep_for(100ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return reply;
}

TEST(Readiness, FollowsTheDatabaseWithoutARestart) {
  TestDatabase db;
  auto cfg = db.Config();
  TcpProxy proxy(cfg.host, std::stoi(cfg.port));
  cfg.host = "127.0.0.1";
  cfg.port = std::to_string(proxy.Port());
  ServerProcess server(cfg);
  server.Start();
  TestClient client(server.Port());

  HttpReply ready = client.Get("/ready");
  ASSERT_EQ(ready.status, 200) << ready.body;
  EXPECT_EQ(ready.Json(), nlohmann::json({{"status", "ready"}}));
  EXPECT_EQ(ready.Header("Content-Type"), "application/json");

  proxy.Stop();
  auto asked = std::chrono::steady_clock::now();
  HttpReply down = WaitForReady(client, 503, 10s);
  ASSERT_EQ(down.status, 503) << down.body;
  EXPECT_EQ(down.Json()["status"], "not ready");
  // The public reply names the fault, not the database's address.
  EXPECT_EQ(down.Json()["reason"], "database unavailable");
  EXPECT_EQ(down.body.find(std::to_string(proxy.Port())), std::string::npos) << down.body;
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
  // Liveness does not depend on the database.
  EXPECT_EQ(client.Get("/health").status, 200);

  proxy.Resume();
  HttpReply back = WaitForReady(client, 200, 15s);
  EXPECT_EQ(back.status, 200) << back.body;
  EXPECT_TRUE(server.Running());

  // Like /health, readiness probes write no request log line.
  client.Get("/api/v1/nothing-here");
  ASSERT_TRUE(server.WaitForStdout("/api/v1/nothing-here", 5s));
  for (const auto& line : server.StdoutJsonLines()) {
    std::string msg = line.value("msg", "");
    EXPECT_EQ(msg.find("RequestPath:/ready"), std::string::npos) << msg;
  }
}

class OperatingSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    database_ = new TestDatabase();
    ServerOptions options;
    options.server_settings = {"cors-allowed-origins: [\"https://till.example.com\"]"};
    server_ = new ServerProcess(database_->Config(), options);
    server_->Start();
  }
  static void TearDownTestSuite() {
    delete server_;
    delete database_;
  }
  static TestClient Client() { return TestClient(server_->Port()); }

  static TestDatabase* database_;
  static ServerProcess* server_;
};
TestDatabase* OperatingSuite::database_ = nullptr;
ServerProcess* OperatingSuite::server_ = nullptr;

TEST_F(OperatingSuite, MetricsCountRequestsByRouteTemplate) {
  TestClient client = Client();
  HttpReply before = client.Get("/metrics");
  ASSERT_EQ(before.status, 200);
  EXPECT_EQ(before.Header("Content-Type").rfind("text/plain", 0), 0u)
      << before.Header("Content-Type");

  // Three different ids, one template; without a token the guard answers 401.
  for (const char* id : {"0b7c2b52-1d52-4a4e-9a59-000000000001",
                         "0b7c2b52-1d52-4a4e-9a59-000000000002", "not-a-uuid"}) {
    EXPECT_EQ(client.Get(std::string("/api/v1/categories/") + id).status, 401);
  }
  HttpReply after = client.Get("/metrics");
  const std::string labels = R"(method="GET",route="/api/v1/categories/:id")";
  auto delta = [&](const std::string& series) {
    return Sample(after.body, series) - Sample(before.body, series);
  };
  EXPECT_EQ(delta("korvel_http_requests_total{" + labels + ",status=\"401\"}"), 3);
  EXPECT_EQ(delta("korvel_http_request_duration_seconds_count{" + labels + "}"), 3);
  EXPECT_EQ(delta("korvel_http_request_duration_seconds_bucket{" + labels + ",le=\"+Inf\"}"), 3);
  EXPECT_EQ(after.body.find("000000000001"), std::string::npos);
  // The scrape that was answered before this one is counted too.
  EXPECT_EQ(delta(R"(korvel_http_requests_total{method="GET",route="/metrics",status="200"})"), 1);

  for (const char* series :
       {"korvel_db_pool_connections_open", "korvel_db_pool_connections_idle",
        "korvel_db_pool_connections_in_use", "korvel_db_pool_waits_total",
        "process_resident_memory_bytes", "process_open_fds", "korvel_http_requests_in_flight"}) {
    EXPECT_NE(after.body.find(std::string("\n") + series + " "), std::string::npos) << series;
  }
  EXPECT_GT(Sample(after.body, "process_resident_memory_bytes"), 1e6);
  EXPECT_GT(Sample(after.body, "process_open_fds"), 2);
  // The scrape itself is in flight while it is written.
  EXPECT_GE(Sample(after.body, "korvel_http_requests_in_flight"), 1);
}

TEST_F(OperatingSuite, CrossOriginThroughTheTransport) {
  TestClient client = Client();
  HttpReply preflight = client.Send("OPTIONS", "/api/v1/categories", {},
                                    {{"Origin", "https://till.example.com"},
                                     {"Access-Control-Request-Method", "POST"},
                                     {"Access-Control-Request-Headers", "authorization"}});
  EXPECT_EQ(preflight.status, 204) << preflight.body;
  EXPECT_EQ(preflight.Header("Access-Control-Allow-Origin"), "https://till.example.com");
  EXPECT_NE(preflight.Header("Access-Control-Allow-Headers").find("Authorization"),
            std::string::npos);

  HttpReply simple = client.Get("/api/v1/categories", {{"Origin", "https://till.example.com"}});
  EXPECT_EQ(simple.status, 401);
  EXPECT_EQ(simple.Header("Access-Control-Allow-Origin"), "https://till.example.com");
  EXPECT_EQ(simple.Header("Vary"), "Origin");

  HttpReply other = client.Get("/api/v1/categories", {{"Origin", "https://evil.example.com"}});
  EXPECT_EQ(other.status, 401);
  EXPECT_FALSE(other.HasHeader("Access-Control-Allow-Origin"));
  HttpReply other_preflight = client.Send(
      "OPTIONS", "/api/v1/categories", {},
      {{"Origin", "https://evil.example.com"}, {"Access-Control-Request-Method", "POST"}});
  EXPECT_NE(other_preflight.status, 204);
  EXPECT_FALSE(other_preflight.HasHeader("Access-Control-Allow-Origin"));
}

TEST_F(OperatingSuite, ApiDocumentIsPublic) {
  HttpReply doc = Client().Get("/api/v1/openapi.json");
  ASSERT_EQ(doc.status, 200);
  EXPECT_EQ(doc.Header("Content-Type"), "application/json");
  auto json = doc.Json();
  EXPECT_EQ(json["openapi"], "3.1.0");
  EXPECT_TRUE(json["paths"].contains("/api/v1/categories/{id}"));
  EXPECT_TRUE(json["paths"].contains("/ready"));
}

TEST(MetricsSetting, OffLeavesNoMetricsRoute) {
  TestDatabase db;
  ServerOptions options;
  options.server_settings = {"metrics-enabled: false"};
  ServerProcess server(db.Config(), options);
  server.Start();
  TestClient client(server.Port());
  EXPECT_EQ(client.Get("/metrics").status, 404);
  EXPECT_EQ(client.Get("/ready").status, 200);
  // Without a list of origins there are no CORS headers at all.
  HttpReply reply = client.Get("/health", {{"Origin", "https://till.example.com"}});
  EXPECT_FALSE(reply.HasHeader("Access-Control-Allow-Origin"));
  EXPECT_FALSE(reply.HasHeader("Vary"));
}

// ---- migrate ----

// An empty database of its own, dropped at the end.
class EmptyDatabase {
 public:
  EmptyDatabase() : server_(PgServer::FromEnv()) {
    name_ = "m_" + korvel::util::Uuid::NewV4().ToString().substr(0, 8) +
            korvel::util::Uuid::NewV4().ToString().substr(24);
    Maintenance("CREATE DATABASE " + name_);
  }
  ~EmptyDatabase() {
    try {
      Maintenance("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (...) {
    }
  }
  korvel::config::Database Config() const {
    korvel::config::Database cfg;
    cfg.host = server_.host;
    cfg.port = server_.port;
    cfg.db = name_;
    cfg.username = server_.user;
    cfg.password = server_.password;
    cfg.ssl_mode = "disable";
    return cfg;
  }
  // "table.column type" of every column of the public schema, sorted.
  std::vector<std::string> Columns(const std::string& dbname) const {
    pqxx::connection conn(server_.ConnectionString(dbname));
    pqxx::nontransaction tx(conn);
    std::vector<std::string> out;
    for (const auto& row :
         tx.exec("SELECT table_name || '.' || column_name || ' ' || data_type FROM "
                 "information_schema.columns WHERE table_schema = 'public' ORDER BY 1")) {
      out.emplace_back(row[0].c_str());
    }
    return out;
  }
  std::vector<std::string> Indexes(const std::string& dbname) const {
    pqxx::connection conn(server_.ConnectionString(dbname));
    pqxx::nontransaction tx(conn);
    std::vector<std::string> out;
    for (const auto& row : tx.exec("SELECT indexname FROM pg_indexes WHERE schemaname = 'public' "
                                   "ORDER BY 1")) {
      out.emplace_back(row[0].c_str());
    }
    return out;
  }
  const std::string& Name() const { return name_; }
  const PgServer& Server() const { return server_; }

 private:
  void Maintenance(const std::string& sql) const {
    pqxx::connection conn(server_.ConnectionString("postgres"));
    pqxx::nontransaction tx(conn);
    tx.exec(sql);
  }
  PgServer server_;
  std::string name_;
};

struct MigrateRun {
  int exit = -1;
  std::string out;
  std::string err;
};

MigrateRun RunMigrate(const korvel::config::Database& cfg) {
  ServerOptions options;
  options.args = {"migrate"};
  ServerProcess process(cfg, options);
  auto status = process.StartExpectingExit(60s);
  return MigrateRun{status.value_or(-1), process.Stdout(), process.Stderr()};
}

TEST(Migrate, CreatesTheSchemaOnceAndThenChangesNothing) {
  EmptyDatabase empty;
  MigrateRun first = RunMigrate(empty.Config());
  ASSERT_EQ(first.exit, 0) << first.out << first.err;
  for (const char* table :
       {"organizations", "users", "orders", "payments", "inventory_movements"}) {
    EXPECT_NE(first.out.find(std::string("created table ") + table + "\n"), std::string::npos)
        << table << "\n"
        << first.out;
  }
  EXPECT_NE(first.out.find("created index "), std::string::npos);
  EXPECT_NE(first.out.find("created function journal_refuse_change\n"), std::string::npos)
      << first.out;
  EXPECT_NE(first.out.find("schema applied to database \"" + empty.Name() + "\""),
            std::string::npos)
      << first.out;
  // The same tables, columns and indexes as the schema file applied by psql.
  const std::string reference = empty.Server().template_db;
  EXPECT_EQ(empty.Columns(empty.Name()), empty.Columns(reference));
  EXPECT_EQ(empty.Indexes(empty.Name()), empty.Indexes(reference));

  MigrateRun second = RunMigrate(empty.Config());
  ASSERT_EQ(second.exit, 0) << second.out << second.err;
  EXPECT_EQ(second.out.find("created"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("schema up to date"), std::string::npos) << second.out;
  EXPECT_EQ(empty.Columns(empty.Name()), empty.Columns(reference));
  // The journal's guards are in place once, and on.
  pqxx::connection conn(empty.Server().ConnectionString(empty.Name()));
  pqxx::nontransaction tx(conn);
  auto triggers = tx.exec(
      "SELECT string_agg(tgname || ':' || tgenabled::text, ' ' ORDER BY tgname) FROM pg_trigger "
      "WHERE tgname LIKE 'journal%'");
  EXPECT_STREQ(triggers[0][0].c_str(),
               "journal_heads_kept:O journal_pending_record:O journal_records_append_only:O");
}

TEST(Migrate, UnreachableDatabaseFailsClearly) {
  PgServer pg = PgServer::FromEnv();
  korvel::config::Database cfg;
  cfg.db = "korvel_pos";
  cfg.username = pg.user;
  cfg.password = pg.password;
  cfg.ssl_mode = "disable";
  cfg.host = "127.0.0.1";
  cfg.port = std::to_string(FreePort());
  MigrateRun run = RunMigrate(cfg);
  EXPECT_EQ(run.exit, 1);
  EXPECT_NE(run.err.find("migrate: failed to connect to database: "), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

}  // namespace
