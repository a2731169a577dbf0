// The service as operators run it: readiness while the database goes away and comes back,
// the metrics page, cross-origin calls through the real transport, the published API document,
// the migrate command on empty, current and unreachable databases, and the command line.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <stdexcept>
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

// Reads one series' value out of a metrics page. A match counts only at the start of a line and
// with a space after it, so the help and type lines, which begin with '#', are passed over.
// `series` must hold the name and the whole label block exactly as the page writes them, label
// order included.
double Sample(const std::string& text, const std::string& series) {
  size_t pos = 0;
  while ((pos = text.find(series + " ", pos)) != std::string::npos) {
    if (pos == 0 || text[pos - 1] == '\n') {
      size_t start = pos + series.size() + 1;
      // On a last line without a newline find gives npos, and substr then simply runs to the end
      // of the text.
      return std::stod(text.substr(start, text.find('\n', start) - start));
    }
    // Steps past a match inside another line; without it the loop would find the same place
    // forever.
    pos += series.size();
  }
  // A series that is not on the page reads as 0, so a difference works for labels that first
  // appear between two scrapes. It also means that 0 does not prove the series is there.
  return 0;
}

// Polls GET /ready until it answers `status`; the last reply.
HttpReply WaitForReady(const TestClient& client, int status, std::chrono::seconds timeout) {
  // The steady clock keeps the wait right when the wall clock is set during the test.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  HttpReply reply;
  // The probe comes before the deadline check, so even a zero timeout gives a real reply.
  do {
    reply = client.Get("/ready");
    if (reply.status == status) return reply;
    std::this_thread::sleep_for(100ms);
  } while (std::chrono::steady_clock::now() < deadline);
  // On a timeout this is the last reply with the wrong status, so the caller has to check the
  // status itself.
  return reply;
}

// The server reaches PostgreSQL only through a proxy in the test, so the database can vanish for
// this one server while the real one keeps running.
TEST(Readiness, FollowsTheDatabaseWithoutARestart) {
  TestDatabase db;
  auto cfg = db.Config();
  // The proxy has to take the real host and port before the next lines point the same settings at
  // the proxy.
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
  // Started right after the stop, this clock covers the whole time the server takes to notice the
  // fault.
  auto asked = std::chrono::steady_clock::now();
  HttpReply down = WaitForReady(client, 503, 10s);
  ASSERT_EQ(down.status, 503) << down.body;
  EXPECT_EQ(down.Json()["status"], "not ready");
  // The public reply names the fault, not the database's address.
  EXPECT_EQ(down.Json()["reason"], "database unavailable");
  // The proxy's port is the database port this server was configured with, so it is what a leaked
  // address would show.
  EXPECT_EQ(down.body.find(std::to_string(proxy.Port())), std::string::npos) << down.body;
  // The wait above allows 10 seconds but the answer is due within 5, so a slow check fails here
  // with its reply already checked rather than as a bare timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
  // Liveness does not depend on the database.
  EXPECT_EQ(client.Get("/health").status, 200);

  proxy.Resume();
  // Nothing restarts the server between the stop and this wait; it has to open new connections by
  // itself.
  HttpReply back = WaitForReady(client, 200, 15s);
  EXPECT_EQ(back.status, 200) << back.body;
  EXPECT_TRUE(server.Running());

  // Like /health, readiness probes write no request log line.
  client.Get("/api/v1/nothing-here");
  // This unknown path is requested after all the probes and does get a log line. Waiting for it
  // keeps the loop below from passing merely because the log had not been written yet.
  ASSERT_TRUE(server.WaitForStdout("/api/v1/nothing-here", 5s));
  for (const auto& line : server.StdoutJsonLines()) {
    // A log line without a "msg" key gives an empty string here and passes.
    std::string msg = line.value("msg", "");
    EXPECT_EQ(msg.find("RequestPath:/ready"), std::string::npos) << msg;
  }
}

// One database and one server serve all tests of this suite, since starting them for each test
// would be slow. Counters therefore carry over from test to test, and a test has to compare
// differences, not absolute values.
class OperatingSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    database_ = new TestDatabase();
    ServerOptions options;
    // The one origin allowed to call across origins; the cross-origin test depends on this exact
    // value.
    options.server_settings = {"cors-allowed-origins: [\"https://till.example.com\"]"};
    server_ = new ServerProcess(database_->Config(), options);
    server_->Start();
  }
  static void TearDownTestSuite() {
    // The server goes first because it still holds connections to the database that is deleted
    // next.
    delete server_;
    delete database_;
  }
  // Gives a new client on each call, for the port of the running server, so it works only after
  // SetUpTestSuite.
  static TestClient Client() { return TestClient(server_->Port()); }

  static TestDatabase* database_;
  static ServerProcess* server_;
};
// Plain pointers start as null and build nothing before main; SetUpTestSuite fills them when the
// suite's first test is about to run.
TestDatabase* OperatingSuite::database_ = nullptr;
ServerProcess* OperatingSuite::server_ = nullptr;

TEST_F(OperatingSuite, MetricsCountRequestsByRouteTemplate) {
  TestClient client = Client();
  // The baseline: other tests of the suite may already have raised the same counters.
  HttpReply before = client.Get("/metrics");
  ASSERT_EQ(before.status, 200);
  // rfind with position 0 matches only at the start, so parameters after the media type are
  // allowed.
  EXPECT_EQ(before.Header("Content-Type").rfind("text/plain", 0), 0u)
      << before.Header("Content-Type");

  // Three different ids, one template; without a token the guard answers 401.
  for (const char* id : {"0b7c2b52-1d52-4a4e-9a59-000000000001",
                         "0b7c2b52-1d52-4a4e-9a59-000000000002", "not-a-uuid"}) {
    // The malformed id gets 401 as well, so the token is checked before the id is looked at.
    EXPECT_EQ(client.Get(std::string("/api/v1/categories/") + id).status, 401);
  }
  HttpReply after = client.Get("/metrics");
  // The route label holds the template with ":id", and the text must match the page character by
  // character.
  const std::string labels = R"(method="GET",route="/api/v1/categories/:id")";
  auto delta = [&](const std::string& series) {
    return Sample(after.body, series) - Sample(before.body, series);
  };
  // Three requests with three ids land in one series, so it grows by 3; a label with the real path
  // would give three series growing by 1 each.
  EXPECT_EQ(delta("korvel_http_requests_total{" + labels + ",status=\"401\"}"), 3);
  EXPECT_EQ(delta("korvel_http_request_duration_seconds_count{" + labels + "}"), 3);
  // Histogram buckets are cumulative, so the +Inf bucket holds every observation and has to grow
  // as much as the count.
  EXPECT_EQ(delta("korvel_http_request_duration_seconds_bucket{" + labels + ",le=\"+Inf\"}"), 3);
  // An id in a label would start a new series for each record asked for, and the page would grow
  // without bound.
  EXPECT_EQ(after.body.find("000000000001"), std::string::npos);
  // The scrape that was answered before this one is counted too.
  EXPECT_EQ(delta(R"(korvel_http_requests_total{method="GET",route="/metrics",status="200"})"), 1);

  for (const char* series :
       {"korvel_db_pool_connections_open", "korvel_db_pool_connections_idle",
        "korvel_db_pool_connections_in_use", "korvel_db_pool_waits_total",
        "process_resident_memory_bytes", "process_open_fds", "korvel_http_requests_in_flight"}) {
    // The newline before and the space after pin an unlabelled series at the start of a line. This
    // proves presence, which Sample cannot do, as it gives 0 for a missing series.
    EXPECT_NE(after.body.find(std::string("\n") + series + " "), std::string::npos) << series;
  }
  // Loose lower bounds: they catch a zero or a wrong unit without depending on the machine.
  EXPECT_GT(Sample(after.body, "process_resident_memory_bytes"), 1e6);
  EXPECT_GT(Sample(after.body, "process_open_fds"), 2);
  // The scrape itself is in flight while it is written.
  EXPECT_GE(Sample(after.body, "korvel_http_requests_in_flight"), 1);
}

TEST_F(OperatingSuite, CrossOriginThroughTheTransport) {
  TestClient client = Client();
  // A browser sends a preflight without credentials, so it has to be answered before the token
  // check that gives the GET below its 401.
  HttpReply preflight = client.Send("OPTIONS", "/api/v1/categories", {},
                                    {{"Origin", "https://till.example.com"},
                                     {"Access-Control-Request-Method", "POST"},
                                     {"Access-Control-Request-Headers", "authorization"}});
  EXPECT_EQ(preflight.status, 204) << preflight.body;
  EXPECT_EQ(preflight.Header("Access-Control-Allow-Origin"), "https://till.example.com");
  // The request spells the header in lower case and the reply has to contain the capitalised form,
  // so a plain echo of the request would fail.
  EXPECT_NE(preflight.Header("Access-Control-Allow-Headers").find("Authorization"),
            std::string::npos);

  HttpReply simple = client.Get("/api/v1/categories", {{"Origin", "https://till.example.com"}});
  EXPECT_EQ(simple.status, 401);
  // The refusal carries the header too; without it a browser would hide the 401 from the calling
  // page.
  EXPECT_EQ(simple.Header("Access-Control-Allow-Origin"), "https://till.example.com");
  // The reply differs by origin, so a shared cache must not hand one origin's copy to another.
  EXPECT_EQ(simple.Header("Vary"), "Origin");

  HttpReply other = client.Get("/api/v1/categories", {{"Origin", "https://evil.example.com"}});
  // A foreign origin is not refused by the server: the request gets its usual answer, and the
  // missing header makes the browser withhold it.
  EXPECT_EQ(other.status, 401);
  EXPECT_FALSE(other.HasHeader("Access-Control-Allow-Origin"));
  HttpReply other_preflight = client.Send(
      "OPTIONS", "/api/v1/categories", {},
      {{"Origin", "https://evil.example.com"}, {"Access-Control-Request-Method", "POST"}});
  // Only success is ruled out; which other status comes back is left open.
  EXPECT_NE(other_preflight.status, 204);
  EXPECT_FALSE(other_preflight.HasHeader("Access-Control-Allow-Origin"));
}

TEST_F(OperatingSuite, ApiDocumentIsPublic) {
  // No token is sent, so a 200 means the document lies outside the guard.
  HttpReply doc = Client().Get("/api/v1/openapi.json");
  ASSERT_EQ(doc.status, 200);
  EXPECT_EQ(doc.Header("Content-Type"), "application/json");
  auto json = doc.Json();
  EXPECT_EQ(json["openapi"], "3.1.0");
  // The document writes path parameters as {id}, while the metrics labels write the same route
  // with :id.
  EXPECT_TRUE(json["paths"].contains("/api/v1/categories/{id}"));
  EXPECT_TRUE(json["paths"].contains("/ready"));
}

// Settings are given when the server starts, so this test needs a server of its own rather than
// the shared one.
TEST(MetricsSetting, OffLeavesNoMetricsRoute) {
  TestDatabase db;
  ServerOptions options;
  options.server_settings = {"metrics-enabled: false"};
  ServerProcess server(db.Config(), options);
  server.Start();
  TestClient client(server.Port());
  // The route is not registered at all, so the answer is the one for an unknown path, not a
  // refusal.
  EXPECT_EQ(client.Get("/metrics").status, 404);
  EXPECT_EQ(client.Get("/ready").status, 200);
  // Without a list of origins there are no CORS headers at all.
  HttpReply reply = client.Get("/health", {{"Origin", "https://till.example.com"}});
  EXPECT_FALSE(reply.HasHeader("Access-Control-Allow-Origin"));
  // With no origins configured the reply no longer depends on Origin, so Vary would only split
  // caches for nothing.
  EXPECT_FALSE(reply.HasHeader("Vary"));
}

// ---- migrate ----

// An empty database of its own, dropped at the end.
class EmptyDatabase {
 public:
  // If CREATE DATABASE fails the constructor throws and the destructor does not run, so there is
  // never a drop for a database that was not made.
  EmptyDatabase() : server_(PgServer::FromEnv()) {
    // Takes the first 8 digits of one UUID and the last 12 of another, both without dashes: 2 + 8
    // + 12 = 22 characters. The leading letter lets the name stand unquoted in the SQL below.
    name_ = "m_" + korvel::util::Uuid::NewV4().ToString().substr(0, 8) +
            korvel::util::Uuid::NewV4().ToString().substr(24);
    Maintenance("CREATE DATABASE " + name_);
  }
  // An exception leaving a destructor would end the whole test program, so a failed drop is
  // swallowed and leaves the database behind.
  ~EmptyDatabase() {
    try {
      // FORCE ends sessions that are still open on the database; otherwise one left over would
      // make the drop fail.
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
    // The name is a parameter so that the same query reads both the migrated database and the
    // reference. The connection closes on return, leaving no session on either.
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
  // Compares by name only; an index with the right name but other columns would not show here.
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
  // Runs `sql` on the database itself and gives its rows.
  pqxx::result Exec(const std::string& sql) const {
    // Each call opens its own connection and uses no explicit transaction. PostgreSQL runs several
    // statements sent in one string as a unit, so a script like kBefore applies completely or not
    // at all. The result keeps its own data and outlives the connection.
    pqxx::connection conn(server_.ConnectionString(name_));
    pqxx::nontransaction tx(conn);
    return tx.exec(sql);
  }

 private:
  // Connects to the "postgres" database because a session cannot drop the database it is in. The
  // nontransaction is required: CREATE and DROP DATABASE refuse to run inside a transaction block.
  void Maintenance(const std::string& sql) const {
    pqxx::connection conn(server_.ConnectionString("postgres"));
    pqxx::nontransaction tx(conn);
    tx.exec(sql);
  }
  PgServer server_;
  std::string name_;
};

struct MigrateRun {
  // Stays -1 when the process gave no exit status, a value that no expected status in these tests
  // equals.
  int exit = -1;
  std::string out;
  std::string err;
};

MigrateRun RunMigrate(const korvel::config::Database& cfg) {
  ServerOptions options;
  options.args = {"migrate"};
  ServerProcess process(cfg, options);
  // Waits up to a minute for the process to end; a run without a status becomes -1, and the
  // caller's check then fails with the output collected so far.
  auto status = process.StartExpectingExit(60s);
  return MigrateRun{status.value_or(-1), process.Stdout(), process.Stderr()};
}

TEST(Migrate, CreatesTheSchemaOnceAndThenChangesNothing) {
  EmptyDatabase empty;
  MigrateRun first = RunMigrate(empty.Config());
  ASSERT_EQ(first.exit, 0) << first.out << first.err;
  for (const char* table :
       {"organizations", "users", "orders", "payments", "inventory_movements"}) {
    // The newline ends the name, so "orders" is not satisfied by a longer table name that starts
    // the same way.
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
  // Columns compare by name and type; defaults and nullability are not part of the text.
  EXPECT_EQ(empty.Columns(empty.Name()), empty.Columns(reference));
  EXPECT_EQ(empty.Indexes(empty.Name()), empty.Indexes(reference));

  MigrateRun second = RunMigrate(empty.Config());
  ASSERT_EQ(second.exit, 0) << second.out << second.err;
  // The word must not occur anywhere in the second output, which covers tables, indexes, functions
  // and triggers in one check.
  EXPECT_EQ(second.out.find("created"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("schema up to date"), std::string::npos) << second.out;
  EXPECT_EQ(empty.Columns(empty.Name()), empty.Columns(reference));
  // The journal's guards are in place once, and on.
  pqxx::connection conn(empty.Server().ConnectionString(empty.Name()));
  pqxx::nontransaction tx(conn);
  // Puts all matching triggers into one sorted string, so a duplicate, a missing or an extra one
  // changes the result. In PostgreSQL 'O' marks a trigger that fires in normal operation and 'D' a
  // disabled one.
  auto triggers = tx.exec(
      "SELECT string_agg(tgname || ':' || tgenabled::text, ' ' ORDER BY tgname) FROM pg_trigger "
      "WHERE tgname LIKE 'journal%'");
  EXPECT_STREQ(triggers[0][0].c_str(),
               "journal_heads_kept:O journal_pending_record:O journal_records_append_only:O");
}

// A database of the time before the database kept the lines' and payments' copies of their
// order: no triggers, nullable copies, rows written without them or with wrong ones. Migrate
// fills them, says what it created, and then has nothing left to do; a line whose order is
// gone leaves its column nullable, with a warning, until it is removed.
TEST(Migrate, FillsTheReportCopiesOfACurrentDatabase) {
  EmptyDatabase db;
  // The first run builds the full schema, from which kBefore then takes parts away.
  ASSERT_EQ(RunMigrate(db.Config()).exit, 0);
  // Triggers are dropped before their functions, because PostgreSQL refuses to drop a function a
  // trigger still uses. There is no IF EXISTS, so the script can run a second time only after a
  // migrate has put everything back.
  const char* kBefore =
      "DROP TRIGGER order_items_copy_order_on_insert ON order_items;"
      "DROP TRIGGER order_items_copy_order_on_update ON order_items;"
      "DROP TRIGGER payments_copy_order_on_insert ON payments;"
      "DROP TRIGGER payments_copy_order_on_update ON payments;"
      "DROP TRIGGER orders_update_copies ON orders;"
      "DROP FUNCTION order_items_copy_order(); DROP FUNCTION payments_copy_order();"
      "DROP FUNCTION orders_update_copies();"
      "ALTER TABLE order_items ALTER COLUMN organization_id DROP NOT NULL,"
      "  ALTER COLUMN order_created_at DROP NOT NULL;"
      "ALTER TABLE payments ALTER COLUMN organization_id DROP NOT NULL";
  db.Exec(kBefore);
  const std::string org = korvel::util::Uuid::NewV4().ToString();
  // The creation time is fixed in the past, so a copy filled with the current time cannot pass for
  // the order's own.
  db.Exec(
      "INSERT INTO orders (id, organization_id, outlet_id, user_id, order_number, order_type, "
      "subtotal, tax_amount, total_amount, created_at) VALUES ('00000000-0000-4000-8000-"
      "00000000000a', '" +
      org +
      "', gen_random_uuid(), gen_random_uuid(), 'M-1', 'dine_in', 1, 0, 1, "
      "'2025-03-01 10:00+00')");
  // The first line has no copies and the second has wrong ones, so a fill that looked only for
  // nulls would leave the second line wrong.
  db.Exec(
      "INSERT INTO order_items (order_id, product_id, quantity, unit_price, total_price, "
      "organization_id, order_created_at) VALUES "
      "('00000000-0000-4000-8000-00000000000a', gen_random_uuid(), 1, 1, 1, NULL, NULL), "
      "('00000000-0000-4000-8000-00000000000a', gen_random_uuid(), 1, 1, 1, gen_random_uuid(), "
      "now())");
  // The payment leaves organization_id out, which works only while the column is nullable.
  db.Exec(
      "INSERT INTO payments (order_id, payment_method_id, amount) VALUES "
      "('00000000-0000-4000-8000-00000000000a', gen_random_uuid(), 1)");

  MigrateRun run = RunMigrate(db.Config());
  ASSERT_EQ(run.exit, 0) << run.out << run.err;
  for (const char* created :
       {"created trigger order_items_copy_order_on_insert\n",
        "created trigger order_items_copy_order_on_update\n",
        "created trigger payments_copy_order_on_insert\n",
        "created trigger payments_copy_order_on_update\n", "created trigger orders_update_copies\n",
        "created function order_items_copy_order\n", "created function payments_copy_order\n",
        "created function orders_update_copies\n",
        "created not-null constraint order_items.organization_id\n",
        "created not-null constraint order_items.order_created_at\n",
        "created not-null constraint payments.organization_id\n"}) {
    EXPECT_NE(run.out.find(created), std::string::npos) << created << run.out;
  }
  // The totals match the list above, 3 functions, 3 constraints and 5 triggers, so nothing else
  // was created.
  EXPECT_NE(run.out.find(": 3 functions, 3 not-null constraints, 5 triggers created\n"),
            std::string::npos)
      << run.out;
  // Both lines must now agree with their order: 2 counts the empty one and the wrong one.
  EXPECT_EQ(db.Exec("SELECT count(*) FROM order_items oi JOIN orders o ON o.id = oi.order_id "
                    "WHERE oi.organization_id = o.organization_id "
                    "AND oi.order_created_at = o.created_at")[0][0]
                .as<int>(),
            2);
  EXPECT_EQ(db.Exec("SELECT count(*) FROM payments WHERE organization_id = '" + org + "'")[0][0]
                .as<int>(),
            1);
  MigrateRun again = RunMigrate(db.Config());
  ASSERT_EQ(again.exit, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("schema up to date"), std::string::npos) << again.out;

  // A line left behind by a deleted order.
  db.Exec(kBefore);
  // The order id is random and belongs to no order, so there is nothing to copy and the columns
  // stay null.
  db.Exec(
      "INSERT INTO order_items (order_id, product_id, quantity, unit_price, total_price) "
      "VALUES (gen_random_uuid(), gen_random_uuid(), 1, 1, 1)");
  MigrateRun orphan = RunMigrate(db.Config());
  ASSERT_EQ(orphan.exit, 0) << orphan.out << orphan.err;
  // The orphan is reported on standard error while the exit status stays 0: it does not stop the
  // migration.
  EXPECT_NE(orphan.err.find("order_items.organization_id: 1 rows have no order to copy from"),
            std::string::npos)
      << orphan.err;
  // Tables are handled separately, so the payments constraint returns although order_items has to
  // wait.
  EXPECT_NE(orphan.out.find("created not-null constraint payments.organization_id\n"),
            std::string::npos)
      << orphan.out;
  // The text stops after the table name and so rules out the constraints on both of its columns.
  EXPECT_EQ(orphan.out.find("created not-null constraint order_items"), std::string::npos)
      << orphan.out;
  // The triggers come back even without the constraints, so new lines get their copies from then
  // on.
  EXPECT_NE(orphan.out.find("created trigger order_items_copy_order_on_insert\n"),
            std::string::npos)
      << orphan.out;
}

TEST(Migrate, UnreachableDatabaseFailsClearly) {
  // User and password are the real ones, which leaves the address as the only thing wrong.
  PgServer pg = PgServer::FromEnv();
  korvel::config::Database cfg;
  cfg.db = "korvel_pos";
  cfg.username = pg.user;
  cfg.password = pg.password;
  cfg.ssl_mode = "disable";
  cfg.host = "127.0.0.1";
  cfg.port = std::to_string(FreePort());
  MigrateRun run = RunMigrate(cfg);
  // A failure at run time exits with 1, while the usage errors tested below exit with 2.
  EXPECT_EQ(run.exit, 1);
  EXPECT_NE(run.err.find("migrate: failed to connect to database: "), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

// ---- the command line ----

// A TCP listener that never answers, standing in for the database: a command that reaches for
// the database leaves a connection in its queue.
class SilentListener {
 public:
  SilentListener() {
    // CLOEXEC keeps the started process from inheriting the socket, and NONBLOCK lets Reached
    // return at once when nobody has connected.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    // The port in `addr` is still 0, so the kernel picks a free one, and getsockname writes it
    // back into the same struct. After listen the kernel completes connections by itself and
    // queues them, without any accept here.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), size) != 0 ||
        ::listen(fd_, 16) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size)) {
      throw std::runtime_error("cannot listen");
    }
    port_ = ntohs(addr.sin_port);
  }
  ~SilentListener() { ::close(fd_); }
  int Port() const { return port_; }
  // Whether anything connected so far.
  bool Reached() const {
    // Takes one connection off the queue, so a second call may answer false after a first true. An
    // empty queue makes the non-blocking accept fail, which reads as not reached.
    int conn = ::accept(fd_, nullptr, nullptr);
    if (conn < 0) return false;
    ::close(conn);
    return true;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Help, version and usage errors answer from the arguments alone: they exit at once without
// reaching the database or serving on the port, help and version with 0 on standard output,
// a usage error with 2 and the usage on standard error.
TEST(CommandLine, HelpVersionAndUsageErrorsTouchNothing) {
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::vector<std::string> out;  // pieces of standard output
    std::vector<std::string> err;  // pieces of standard error
  };
  // The newline and two spaces pin each command to the start of its own line in the usage, so a
  // mention elsewhere does not count.
  const std::vector<std::string> usage = {"usage: korvel-pos [command] [options]",
                                          "\n  serve ",
                                          "\n  migrate ",
                                          "\n  create-superadmin ",
                                          "--email EMAIL",
                                          "--name NAME",
                                          "--reset-password",
                                          "\n  verify-journal ",
                                          "--outlet ID",
                                          "--all",
                                          "--version"};
  // Help wins over incomplete arguments: create-superadmin with --email and -h lacks --name and
  // still exits with 0. For verify-journal, giving neither --outlet nor --all and giving both end
  // in the same message. The outlet "abc" has 3 characters, hence the length in its error.
  const std::vector<Case> cases = {
      {{"--help"}, 0, usage, {}},
      {{"-h"}, 0, usage, {}},
      {{"migrate", "--help"}, 0, usage, {}},
      {{"create-superadmin", "--email", "a@b.co", "-h"}, 0, usage, {}},
      {{"--version"}, 0, {"korvel-pos 1.0.0\n"}, {}},
      {{"--bogus"}, 2, {}, {"korvel-pos: unknown command: --bogus\n", "usage: korvel-pos"}},
      {{"start"}, 2, {}, {"unknown command: start", "usage: korvel-pos"}},
      {{"serve", "now"}, 2, {}, {"serve: unknown argument: now", "usage: korvel-pos"}},
      {{"migrate", "--force"}, 2, {}, {"migrate: unknown argument: --force"}},
      {{"create-superadmin", "--email"}, 2, {}, {"missing value for --email", "usage:"}},
      {{"create-superadmin", "--name", "N"}, 2, {}, {"--email is required"}},
      {{"create-superadmin", "--email", "a@b.co"}, 2, {}, {"--name is required"}},
      {{"create-superadmin", "--email", "a@b.co", "--name", "N", "--password", "x"},
       2,
       {},
       {"create-superadmin: unknown argument: --password"}},
      {{"verify-journal"}, 2, {}, {"verify-journal: give either --outlet ID or --all", "usage:"}},
      {{"verify-journal", "--outlet"}, 2, {}, {"verify-journal: missing value for --outlet"}},
      {{"verify-journal", "--outlet", "abc"},
       2,
       {},
       {"verify-journal: --outlet: invalid UUID length: 3"}},
      {{"verify-journal", "--all", "--outlet=7c2e4f6a-8b0d-4e1f-a3b5-c7d9e1f3a5b7"},
       2,
       {},
       {"verify-journal: give either --outlet ID or --all"}},
      {{"verify-journal", "-x"}, 2, {}, {"verify-journal: unknown argument: -x"}},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const auto& a : c.args) name += a + " ";
    SCOPED_TRACE(name);
    // A new listener for each case, so a connection left by one command cannot be blamed on the
    // next.
    SilentListener database;
    korvel::config::Database cfg;
    cfg.host = "127.0.0.1";
    cfg.port = std::to_string(database.Port());
    cfg.db = "korvel_pos";
    cfg.username = "postgres";
    ServerOptions options;
    options.args = c.args;
    ServerProcess process(cfg, options);
    auto status = process.StartExpectingExit(10s);
    // Has to be an assertion: the next line dereferences the status, which is empty if the process
    // is still running.
    ASSERT_TRUE(status.has_value()) << "still running\n" << process.Stderr();
    EXPECT_EQ(*status, c.exit) << process.Stderr();
    // Asked after the process has ended, so no connection can arrive later.
    EXPECT_FALSE(database.Reached()) << "the database was reached";
    EXPECT_EQ(process.Stderr().find("Server starting"), std::string::npos);
    const std::string out = process.Stdout(), err = process.Stderr();
    for (const auto& piece : c.out) EXPECT_NE(out.find(piece), std::string::npos) << piece << out;
    for (const auto& piece : c.err) EXPECT_NE(err.find(piece), std::string::npos) << piece << err;
    // The stream not meant for the answer has to stay empty, so scripts can tell help from an
    // error by the stream as well as by the status.
    if (c.exit == 0) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(out, "");
    }
  }
}

}  // namespace
