#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <pqxx/pqxx>
#include <string>

#include "config/config.h"
#include "internal/db/postgres.h"

namespace korvel::testing {

// The PostgreSQL server of the test run, from KORVEL_TEST_PGHOST, KORVEL_TEST_PGPORT,
// KORVEL_TEST_PGUSER, KORVEL_TEST_PGPASSWORD and the template database KORVEL_TEST_PGDATABASE.
// Throws std::runtime_error naming the missing variables when any of them is unset.
struct PgServer {
  std::string host;
  std::string port;
  std::string user;
  std::string password;
  std::string template_db;

  static PgServer FromEnv();
  // A libpq connection string for `dbname` on this server.
  std::string ConnectionString(const std::string& dbname) const;
};

// A private database for one test: created from the template with all tables in place and
// dropped (connections and all) when the object goes. Failures throw std::runtime_error, which
// GoogleTest reports as a failure of the test.
class TestDatabase {
 public:
  TestDatabase();
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  const std::string& Name() const { return name_; }
  // The `postgresql` section a server process would need for this database.
  config::Database Config() const;
  // A libpq connection string, for tests that open sessions of their own.
  std::string ConnectionString() const;

  // A connection pool on the database, opened on first use.
  db::Database& Db();

  // Runs raw SQL (one or more statements) outside any explicit transaction.
  pqxx::result Exec(const std::string& sql);
  // The single integer the query returns (SELECT count(*) ...).
  int64_t Count(const std::string& sql);

 private:
  PgServer server_;
  std::string name_;
  std::mutex mu_;
  std::unique_ptr<pqxx::connection> conn_;
  std::unique_ptr<db::Database> pool_;
};

}  // namespace korvel::testing
