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
#include <utility>
#include <vector>

#include "config/config.h"
#include "internal/db/columns.h"
#include "internal/db/statement.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::db {

// Runs statements: the pool itself (each statement on its own) or an open transaction.
class Executor {
 public:
  virtual ~Executor() = default;
  virtual Result<pqxx::result> Exec(const Statement& stmt, const Params& params = {}) = 0;

  // The first row of the result, or the "record not found" error when there is none.
  Result<pqxx::row> QueryOne(const Statement& stmt, const Params& params = {});
  // The number of rows the statement changed.
  Result<int64_t> ExecAffected(const Statement& stmt, const Params& params = {});

  // A second executor for read-only statements run at the same time on another thread (see
  // db/side_by_side.h): a pooled connection that is free right now, or null when none is or
  // when this executor lends none (a transaction). It never waits for a connection, so a
  // request that holds one cannot block on a second; its statements run outside any
  // transaction, and its connection goes back to the pool when it is destroyed.
  virtual std::unique_ptr<Executor> TakeSpare() { return nullptr; }
};

// Tells the request running on this thread that one of its statements failed because the
// database could not be reached (server down, connection lost, pool exhausted), so that the
// request is answered "temporarily unavailable" instead of whatever its handler makes of the
// failure. Watches nest; the innermost one on the thread is told.
class UnavailableWatch {
 public:
  UnavailableWatch();
  ~UnavailableWatch();
  UnavailableWatch(const UnavailableWatch&) = delete;
  UnavailableWatch& operator=(const UnavailableWatch&) = delete;

  bool Seen() const { return seen_; }
  // Called by the pool for each failure of kind kUnavailable it hands back.
  static void Note();

 private:
  UnavailableWatch* outer_;
  bool seen_ = false;
};

struct PoolOptions {
  int max_idle = 2;                      // 0 keeps no idle connection
  int max_open = 0;                      // 0 means no limit
  std::chrono::seconds max_lifetime{0};  // 0 means no limit
  std::chrono::seconds checkout_timeout{30};
  // False sends every statement unnamed (parse, bind and execute in one exchange) and keeps
  // nothing prepared on the server, so that a pooler in transaction mode may run each
  // transaction on another server connection. The session time zone is then set by a
  // statement once a connection opens, not in its start-up packet.
  bool prepared_statements = true;
};

class Database;

// Holds one pooled connection for every statement and transaction the current thread runs
// while the scope is open: the connection is taken from the pool on first use and given back
// when the scope ends (or at Release()). A request thus costs one checkout however many
// statements it runs, and never waits for a second connection while it holds one. A scope
// opened while another is open on the thread adds nothing: the outer one holds.
class ConnectionScope {
 public:
  ConnectionScope();
  ~ConnectionScope();
  ConnectionScope(const ConnectionScope&) = delete;
  ConnectionScope& operator=(const ConnectionScope&) = delete;

  // Gives the held connection back now; later statements each take their own again.
  void Release();

  // Before slow work that needs no database (password hashing): the scope open on this thread
  // gives its connection back to the pool and takes a fresh one at its next statement. Does
  // nothing inside a transaction or without a scope.
  static void LendBackForSlowWork();

  struct Held;  // what the scope holds; only the pool reads it

 private:
  friend class Database;
  // The open scope of this thread that may lend its connection to `db`, or nullptr.
  static Held* Lender(const Database& db);
  bool outermost_;
  std::unique_ptr<Held> held_;
};

// An open transaction on one pooled connection. Only Database::InTransaction creates it.
class Tx final : public Executor {
 public:
  Result<pqxx::result> Exec(const Statement& stmt, const Params& params = {}) override;

 private:
  friend class Database;
  friend struct ConnectionScope::Held;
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
  // A pool that connects at its first statement: for a server that may be down at start.
  static std::unique_ptr<Database> Deferred(const std::string& dsn, PoolOptions options);
  ~Database() override;

  Result<pqxx::result> Exec(const Statement& stmt, const Params& params = {}) override;
  // An idle connection, or the right to open one while the pool is under its limit and nobody
  // waits; opened (or checked) by the spare's first statement, on the thread that runs it.
  std::unique_ptr<Executor> TakeSpare() override;
  Status Ping();
  // Readiness: a pooled connection runs `SELECT 1` within `budget` (waiting for a free
  // connection and the statement both count). One retry on a fresh connection when a pooled
  // one turns out to be dead, as after a database restart.
  Status Probe(std::chrono::milliseconds budget);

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
    int in_use = 0;           // open connections checked out right now
    int max_open = 0;         // the limit; 0 means none
    uint64_t waits = 0;       // checkouts that had to wait for a connection
    uint64_t timeouts = 0;    // checkouts that gave up waiting
    double wait_seconds = 0;  // time spent waiting, summed over all checkouts
  };
  Stats GetStats();

 private:
  using PooledConnection = Tx::PooledConnection;
  friend class Tx;
  explicit Database(std::string dsn, PoolOptions options);

  friend class ConnectionScope;
  class Lease;
  class Spare;

  Result<std::unique_ptr<PooledConnection>> Checkout();
  // Waiters are served in the order they came: a returned connection (or, when it was closed,
  // the right to open one) goes straight to the longest waiter, and nobody overtakes a queue.
  Result<std::unique_ptr<PooledConnection>> Checkout(
      std::chrono::steady_clock::time_point deadline);
  void Return(std::unique_ptr<PooledConnection> conn, bool broken);
  // The connection for one statement or transaction: the one the thread's scope holds (taken
  // now when it holds none yet), else one of its own.
  Result<Lease> Acquire(bool transaction);
  // Ends the use of `lease`: its own connection goes back to the pool; the scope's stays with
  // the scope unless it broke.
  void Finish(Lease& lease, bool broken);
  // Makes a usable connection of one taken from the idle list or handed over by Return: a
  // connection that expired or whose session ended is closed and a new one opened in its place
  // (its slot in the count of open connections is kept either way).
  Result<std::unique_ptr<PooledConnection>> Revive(std::unique_ptr<PooledConnection> conn);
  Result<std::unique_ptr<PooledConnection>> Connect();
  struct Waiter;
  // Gives up one slot of the open count: to the longest waiter, who opens a connection with
  // it, or back to the pool. Called with mu_ held; returns the waiter to tell (see Tell).
  [[nodiscard]] std::shared_ptr<Waiter> PassSlotLocked();
  // The same for a caller not holding mu_: passes the slot and tells the waiter it went to.
  void PassSlot();
  // Wakes a waiter served under the lock, once the lock is released: so the waiter does not
  // wake only to wait for the lock its server still holds.
  static void Tell(const std::shared_ptr<Waiter>& served);
  // Runs one statement in `work`, preparing it on the connection first when needed, and logs
  // failed and slow statements (their SQL and name, never the bound values). `sent` tells
  // whether the statement may have reached the server.
  Result<pqxx::result> Run(PooledConnection& conn, pqxx::transaction_base& work,
                           const Statement& stmt, const Params& params, bool& sent);
  // One attempt of Exec on one pooled connection; `broken` and `sent` describe a failure.
  Result<pqxx::result> ExecOnce(const Statement& stmt, const Params& params, bool& broken,
                                bool& sent);
  // TranslateFailure for a failure on `conn`: a session the server has closed (a terminated
  // backend, a restart; reported as an ordinary SQL error) is a lost connection as well.
  Error TranslateOn(PooledConnection& conn, const std::exception& e, bool& broken);

  std::string dsn_;
  PoolOptions options_;
  std::mutex mu_;
  // In arrival order; shared with the thread that serves one, which tells it after unlocking.
  std::deque<std::shared_ptr<Waiter>> waiters_;
  std::deque<std::unique_ptr<PooledConnection>> idle_;
  int open_ = 0;
  uint64_t waits_ = 0;
  uint64_t timeouts_ = 0;
  std::chrono::steady_clock::duration waited_{};
};

// Hashes std::string and std::string_view alike, for lookups by a view.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct Tx::PooledConnection {
  std::unique_ptr<pqxx::connection> conn;
  // name -> SQL, searched by a view of the name: the statements prepared on this connection,
  // and those it sent unnamed (whose names it has claimed already).
  std::unordered_map<std::string, std::string, NameHash, std::equal_to<>> prepared;
  std::unordered_map<std::string, std::string, NameHash, std::equal_to<>> unnamed;
  std::chrono::steady_clock::time_point opened_at;
  bool broken = false;
};

struct ConnectionScope::Held {
  Database* db = nullptr;  // the pool `conn` came from
  std::unique_ptr<Tx::PooledConnection> conn;
  bool in_transaction = false;  // statements outside it then take their own connection
  bool released = false;
};

class Database::Lease {
 public:
  Lease() = default;
  Lease(Lease&& other) noexcept
      : held_(std::exchange(other.held_, nullptr)),
        own_(std::move(other.own_)),
        transaction_(other.transaction_) {}
  Lease& operator=(Lease&&) = delete;
  ~Lease();

  PooledConnection& operator*() const { return held_ != nullptr ? *held_->conn : *own_; }
  PooledConnection* operator->() const { return &**this; }

 private:
  friend class Database;
  Database* db_ = nullptr;
  ConnectionScope::Held* held_ = nullptr;  // borrowed from the thread's scope
  std::unique_ptr<PooledConnection> own_;
  bool transaction_ = false;
};

// Opens the pool of the `postgresql` configuration section and prints the success line.
Result<std::unique_ptr<Database>> NewPostgres(const config::Database& cfg);

// A connection that breaks while the transaction is being opened has run nothing of it, so the
// transaction is tried once more on a fresh connection. Once it is open nothing is repeated: a
// failure later (in a statement or at commit) may leave an outcome the caller must not guess.
template <class F>
auto Database::InTransaction(F&& fn) -> decltype(fn(std::declval<Tx&>())) {
  using R = decltype(fn(std::declval<Tx&>()));
  for (int attempt = 0;; ++attempt) {
    auto conn = Acquire(/*transaction=*/true);
    if (!conn) {
      UnavailableWatch::Note();
      return R(std::unexpect, conn.error());
    }
    bool broken = false;
    bool begun = false;
    R result = R(std::unexpect, Error("transaction did not run"));
    try {
      pqxx::work work(*(*conn)->conn);
      begun = true;
      Tx tx(*this, **conn, work);
      result = fn(tx);
      if (result.has_value()) work.commit();
    } catch (const std::exception& e) {
      result = R(std::unexpect, TranslateOn(**conn, e, broken));
    }
    broken = broken || (*conn)->broken;
    Finish(*conn, broken);
    if (!result.has_value() && broken && !begun && attempt == 0) continue;
    if (!result.has_value() && result.error().kind == ErrorKind::kUnavailable) {
      UnavailableWatch::Note();
    }
    return result;
  }
}

}  // namespace korvel::db
