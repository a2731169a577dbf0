/*
 * Gives a test its own PostgreSQL database, copied from a template on the server that the
 * environment names. The constructor creates it under a random name and the destructor drops it,
 * both through short sessions on a maintenance database. Exec and Db work on the new database
 * through a single connection and a pool, each opened on first use under the same mutex.
 */
#include "tests/support/test_database.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace korvel::testing {

namespace {

// Where CREATE and DROP DATABASE run; never the template, which must stay without sessions
// for other tests to copy it.
constexpr const char* kMaintenanceDb = "postgres";

// Quotes a value for a libpq connection string, where a backslash escapes quotes and backslashes:
// a'b becomes 'a\'b'. Quoting also lets a value be empty or hold spaces.
std::string QuoteValue(const std::string& value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\'' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

// Quotes an SQL identifier by doubling inner quotes: a"b becomes "a""b". Identifiers cannot be
// passed as statement parameters, so they are spliced into the text.
std::string QuoteIdent(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// The 22 characters stay within PostgreSQL's 63-byte limit for names, and the random digits keep
// parallel test processes apart without coordination.
std::string RandomName() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device device;
  std::mt19937_64 gen((static_cast<uint64_t>(device()) << 32) ^ device());
  std::string name = "t_";
  for (int i = 0; i < 20; ++i) name.push_back(kHex[gen() % 16]);
  return name;
}

void RunMaintenance(const PgServer& server, const std::string& sql) {
  pqxx::connection conn(server.ConnectionString(kMaintenanceDb));
  // PostgreSQL refuses CREATE and DROP DATABASE inside a transaction block, hence the
  // nontransaction.
  pqxx::nontransaction tx(conn);
  tx.exec(sql);
}

}  // namespace

PgServer PgServer::FromEnv() {
  struct Var {
    const char* name;
    std::string* out;
  };
  PgServer server;
  const Var vars[] = {{"KORVEL_TEST_PGHOST", &server.host},
                      {"KORVEL_TEST_PGPORT", &server.port},
                      {"KORVEL_TEST_PGUSER", &server.user},
                      {"KORVEL_TEST_PGPASSWORD", &server.password},
                      {"KORVEL_TEST_PGDATABASE", &server.template_db}};
  std::string missing;
  for (const auto& var : vars) {
    const char* value = std::getenv(var.name);
    // An empty variable counts as missing, and the loop goes on so that the error names them all
    // at once.
    if (value == nullptr || *value == '\0') {
      missing += missing.empty() ? "" : ", ";
      missing += var.name;
    } else {
      *var.out = value;
    }
  }
  if (!missing.empty()) {
    throw std::runtime_error("the test database server is not configured: set " + missing +
                             " (scripts/test.sh sets them for a private cluster it starts)");
  }
  return server;
}

std::string PgServer::ConnectionString(const std::string& dbname) const {
  return "host=" + QuoteValue(host) + " port=" + QuoteValue(port) + " user=" + QuoteValue(user) +
         " password=" + QuoteValue(password) + " dbname=" + QuoteValue(dbname) +
         " sslmode=disable connect_timeout=10 options='-c TimeZone=UTC'";
}

TestDatabase::TestDatabase() : server_(PgServer::FromEnv()) {
  // Copying fails while any session is connected to the template; such sessions are short
  // (the schema being loaded, another copy starting), so try again for a while.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string last_error;
  while (true) {
    std::string candidate = RandomName();
    try {
      RunMaintenance(server_, "CREATE DATABASE " + QuoteIdent(candidate) + " TEMPLATE " +
                                  QuoteIdent(server_.template_db));
      // Set only after the copy succeeded. If the constructor throws, the destructor does not run,
      // and there is nothing to drop.
      name_ = candidate;
      return;
    } catch (const std::exception& e) {
      last_error = e.what();
    }
    // A busy template may become free, and a taken name is replaced by a fresh one on the next
    // pass. Other failures, such as a refused login, end the loop at once.
    bool retryable = last_error.find("is being accessed by other users") != std::string::npos ||
                     last_error.find("already exists") != std::string::npos;
    if (!retryable || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  throw std::runtime_error("cannot create a test database from template '" + server_.template_db +
                           "' on " + server_.host + ":" + server_.port + ": " + last_error);
}

TestDatabase::~TestDatabase() {
  // The object's own connections close first; WITH (FORCE) then ends sessions that others still
  // hold, which would otherwise block the drop.
  pool_.reset();
  conn_.reset();
  try {
    RunMaintenance(server_, "DROP DATABASE IF EXISTS " + QuoteIdent(name_) + " WITH (FORCE)");
  } catch (const std::exception& e) {
    // An exception leaving a destructor would terminate the test program, so a failed drop only
    // warns.
    std::fprintf(stderr, "warning: cannot drop test database %s: %s\n", name_.c_str(), e.what());
  }
}

config::Database TestDatabase::Config() const {
  config::Database cfg;
  cfg.host = server_.host;
  cfg.port = server_.port;
  cfg.db = name_;
  cfg.driver = "postgres";
  cfg.username = server_.user;
  cfg.password = server_.password;
  cfg.ssl_mode = "disable";
  cfg.max_idle_connections = 4;
  cfg.max_open_connections = 20;
  cfg.connection_max_lifetime_seconds = 300;
  return cfg;
}

std::string TestDatabase::ConnectionString() const { return server_.ConnectionString(name_); }

db::Database& TestDatabase::Db() {
  std::lock_guard lock(mu_);
  // The lock makes concurrent first calls share one pool. A failed open leaves pool_ empty, so the
  // next call tries again.
  if (!pool_) {
    config::Database cfg = Config();
    db::PoolOptions options;
    options.max_idle = cfg.max_idle_connections;
    options.max_open = cfg.max_open_connections;
    options.max_lifetime = cfg.ConnectionMaxLifetime();
    auto opened = db::Database::Open(cfg.LibpqConnectionString(), options);
    if (!opened) {
      throw std::runtime_error("cannot open a pool on test database " + name_ + ": " +
                               opened.error().message);
    }
    pool_ = std::move(*opened);
  }
  return *pool_;
}

pqxx::result TestDatabase::Exec(const std::string& sql) {
  std::lock_guard lock(mu_);
  // A connection that was lost is replaced here, so one broken session does not spoil later calls.
  if (!conn_ || !conn_->is_open()) conn_ = std::make_unique<pqxx::connection>(ConnectionString());
  pqxx::nontransaction tx(*conn_);
  return tx.exec(sql);
}

int64_t TestDatabase::Count(const std::string& sql) {
  pqxx::result rows = Exec(sql);
  // The shape is checked before rows[0][0] is touched. NULL is refused separately: sum() over no
  // rows gives NULL, while count(*) gives 0.
  if (rows.size() != 1 || rows.columns() != 1) {
    throw std::runtime_error("Count expects one row with one column from: " + sql);
  }
  if (rows[0][0].is_null()) throw std::runtime_error("Count got NULL from: " + sql);
  return rows[0][0].as<int64_t>();
}

}  // namespace korvel::testing
