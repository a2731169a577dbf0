#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/config.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::db {

// A named SQL statement, prepared once per pooled connection on first use.
struct Statement {
  std::string_view name;
  std::string_view sql;
};

// A statement whose SQL is put together once at start, e.g. from a record's column list
// (db/records.h). It converts to Statement wherever one is taken.
struct ComposedStatement {
  std::string name;
  std::string sql;
  operator Statement() const { return Statement{name, sql}; }  // NOLINT: meant to be implicit
};

// Positional parameters ($1, $2, ...) in text form; std::nullopt binds SQL NULL.
class Params {
 public:
  Params() = default;
  template <class... Args>
  static Params Of(const Args&... args) {
    Params p;
    (p.Add(args), ...);
    return p;
  }

  Params& Add(std::nullptr_t);
  Params& Add(std::string value);
  Params& Add(std::string_view value) { return Add(std::string(value)); }
  Params& Add(const char* value) { return Add(std::string(value)); }
  Params& Add(const std::optional<std::string>& value);
  Params& Add(int64_t value);
  Params& Add(int value) { return Add(static_cast<int64_t>(value)); }
  Params& Add(double value);
  Params& Add(bool value);
  Params& Add(const util::Uuid& value);
  Params& Add(const std::optional<util::Uuid>& value);
  Params& Add(util::Time value);
  Params& Add(const std::optional<util::Time>& value);
  Params& Add(const nlohmann::json& value);
  Params& Add(const nlohmann::ordered_json& value);
  Params& Add(const std::vector<util::Uuid>& values);  // a uuid[] array literal

  const std::vector<std::optional<std::string>>& Values() const { return values_; }

 private:
  std::vector<std::optional<std::string>> values_;
};

// Runs statements: the pool itself (each statement on its own) or an open transaction.
class Executor {
 public:
  virtual ~Executor() = default;
  virtual Result<pqxx::result> Exec(const Statement& stmt, const Params& params = {}) = 0;

  // The first row of the result, or the "record not found" error when there is none.
  Result<pqxx::row> QueryOne(const Statement& stmt, const Params& params = {});
  // The number of rows the statement changed.
  Result<int64_t> ExecAffected(const Statement& stmt, const Params& params = {});
};

struct PoolOptions {
  int max_idle = 2;                      // 0 keeps no idle connection
  int max_open = 0;                      // 0 means no limit
  std::chrono::seconds max_lifetime{0};  // 0 means no limit
  std::chrono::seconds checkout_timeout{30};
};

class Database;

// An open transaction on one pooled connection. Only Database::InTransaction creates it.
class Tx final : public Executor {
 public:
  Result<pqxx::result> Exec(const Statement& stmt, const Params& params = {}) override;

 private:
  friend class Database;
  struct PooledConnection;
  Tx(Database& db, PooledConnection& conn, pqxx::work& work) : db_(db), conn_(conn), work_(work) {}
  Database& db_;
  PooledConnection& conn_;
  pqxx::work& work_;
};

class Database final : public Executor {
 public:
  // Opens the pool, pings the server once and applies the pool limits.
  static Result<std::unique_ptr<Database>> Open(const std::string& dsn, PoolOptions options);
  ~Database() override;

  Result<pqxx::result> Exec(const Statement& stmt, const Params& params = {}) override;
  Status Ping();

  // Runs `fn(Tx&)` in one transaction: committed when fn returns a value, rolled back when it
  // returns an error or throws. fn returns Result<T> (or Status).
  template <class F>
  auto InTransaction(F&& fn) -> decltype(fn(std::declval<Tx&>()));

  // The same for callers that do not need a value: repositories' Executor& overloads run their
  // statements inside the one transaction.
  Status RunInTransaction(const std::function<Status(Executor&)>& fn) {
    return InTransaction([&](Tx& tx) -> Status { return fn(tx); });
  }

  struct Stats {
    int open = 0;
    int idle = 0;
  };
  Stats GetStats();

 private:
  using PooledConnection = Tx::PooledConnection;
  friend class Tx;
  explicit Database(std::string dsn, PoolOptions options);

  Result<std::unique_ptr<PooledConnection>> Checkout();
  void Return(std::unique_ptr<PooledConnection> conn, bool broken);
  // Runs one statement in `work`, preparing it on the connection first when needed, and logs
  // failed and slow statements (their SQL and name, never the bound values).
  Result<pqxx::result> Run(PooledConnection& conn, pqxx::transaction_base& work,
                           const Statement& stmt, const Params& params);
  Error Translate(const std::exception& e, const Statement* stmt, bool& broken);

  std::string dsn_;
  PoolOptions options_;
  std::mutex mu_;
  std::condition_variable available_;
  std::deque<std::unique_ptr<PooledConnection>> idle_;
  int open_ = 0;
};

struct Tx::PooledConnection {
  std::unique_ptr<pqxx::connection> conn;
  std::unordered_map<std::string, std::string> prepared;  // name -> SQL
  std::chrono::steady_clock::time_point opened_at;
  bool broken = false;
};

// Opens the pool of the `postgresql` configuration section and prints the success line.
Result<std::unique_ptr<Database>> NewPostgres(const config::Database& cfg);

// One column value read strictly: SQL null gives the zero value; text that does not parse as
// T is an error naming the column. T is std::string, an integer type, double, bool, util::Uuid
// or util::Time.
template <class T>
Result<T> ReadValue(const pqxx::field& f);

// Column readers for the text results of pqxx. They read as ReadValue does and throw
// std::runtime_error on unreadable text (the row readers turn that into an error value).
std::string GetText(const pqxx::field& f);
std::optional<std::string> GetOptText(const pqxx::field& f);
int64_t GetInt(const pqxx::field& f);
double GetDouble(const pqxx::field& f);
bool GetBool(const pqxx::field& f);
util::Uuid GetUuid(const pqxx::field& f);
std::optional<util::Uuid> GetOptUuid(const pqxx::field& f);
util::Time GetTime(const pqxx::field& f);
std::optional<util::Time> GetOptTime(const pqxx::field& f);
// A jsonb column; SQL null gives `if_null`.
nlohmann::json GetJson(const pqxx::field& f, const nlohmann::json& if_null);

template <class F>
auto Database::InTransaction(F&& fn) -> decltype(fn(std::declval<Tx&>())) {
  using R = decltype(fn(std::declval<Tx&>()));
  auto conn = Checkout();
  if (!conn) return R(std::unexpect, conn.error());
  bool broken = false;
  R result = R(std::unexpect, Error("transaction did not run"));
  try {
    pqxx::work work(*(*conn)->conn);
    Tx tx(*this, **conn, work);
    result = fn(tx);
    if (result.has_value()) work.commit();
  } catch (const std::exception& e) {
    result = R(std::unexpect, Translate(e, nullptr, broken));
  }
  broken = broken || (*conn)->broken;
  Return(std::move(*conn), broken);
  return result;
}

}  // namespace korvel::db
