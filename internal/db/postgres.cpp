#include "internal/db/postgres.h"

#include <poll.h>

#include <algorithm>
#include <boost/container/small_vector.hpp>
#include <unordered_map>

#include "internal/db/failure.h"
#include "internal/db/statement_registry.h"
#include "internal/logger/logger.h"
#include "internal/util/strings.h"

namespace korvel::db {

namespace {

constexpr auto kSlowStatement = std::chrono::milliseconds(200);

void LogStatement(std::string_view level_note, const Statement& stmt, double millis,
                  const std::string* error) {
  logger::Fields fields{{"statement", std::string(stmt.name)},
                        {"sql", std::string(stmt.sql)},
                        {"elapsed_ms", millis}};
  if (error) {
    fields.emplace_back("Error", *error);
    logger::Write(logger::Level::kError, level_note, fields);
  } else {
    logger::Write(logger::Level::kWarn, level_note, fields);
  }
}

// An idle session has nothing to say: anything readable (the server's "terminating
// connection" notice, end of file) means the server has ended it, by a restart or a terminated
// backend, and it must not carry the next statement.
bool SessionEnded(const pqxx::connection& conn) {
  int fd = conn.sock();
  if (fd < 0) return true;
  pollfd watch{fd, POLLIN, 0};
  return ::poll(&watch, 1, 0) != 0;
}

// A statement that changes nothing when it runs twice: a plain SELECT. Statements that start
// otherwise (WITH may hold a data-modifying part) are taken as writes.
bool IsReadOnly(std::string_view sql) {
  size_t start = sql.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  std::string_view word = sql.substr(start, 6);
  return util::EqualsIgnoreCase(word, "SELECT") &&
         (sql.size() == start + 6 ||
          std::string_view(" \t\r\n(").find(sql[start + 6]) != std::string_view::npos);
}

}  // namespace

struct Database::Waiter {
  std::condition_variable served_cv;
  bool served = false;
  // What Return handed over: a connection, or (when empty) the right to open one.
  std::unique_ptr<PooledConnection> conn;
};

// ---- Lease ----

Database::Lease::~Lease() {
  // Only reached without Finish when the work threw past it; the connection's state is
  // unknown then, so it is not reused.
  if (db_ != nullptr) db_->Finish(*this, /*broken=*/true);
}

// ---- Executor helpers ----

Result<pqxx::row> Executor::QueryOne(const Statement& stmt, const Params& params) {
  auto rows = Exec(stmt, params);
  if (!rows) return Fail(rows.error());
  if (rows->empty()) return Fail(NotFoundError());
  return (*rows)[0];
}

Result<int64_t> Executor::ExecAffected(const Statement& stmt, const Params& params) {
  auto rows = Exec(stmt, params);
  if (!rows) return Fail(rows.error());
  return static_cast<int64_t>(rows->affected_rows());
}

// ---- Tx ----

Result<pqxx::result> Tx::Exec(const Statement& stmt, const Params& params) {
  bool sent = false;
  auto result = db_.Run(conn_, work_, stmt, params, sent);
  if (!result && result.error().kind == ErrorKind::kUnavailable) UnavailableWatch::Note();
  return result;
}

// ---- Database ----

Database::Database(std::string dsn, PoolOptions options)
    : dsn_(std::move(dsn)), options_(options) {}

Database::~Database() = default;

Result<std::unique_ptr<Database>> Database::Open(const std::string& dsn, PoolOptions options) {
  std::unique_ptr<Database> db(new Database(dsn, options));
  auto ping = db->Ping();
  if (!ping) return Fail(ping.error());
  return db;
}

std::unique_ptr<Database> Database::Deferred(const std::string& dsn, PoolOptions options) {
  return std::unique_ptr<Database>(new Database(dsn, options));
}

Status Database::Ping() {
  static constexpr Statement kPing{"ping", "SELECT 1"};
  auto rows = Exec(kPing);
  if (!rows) return Fail(rows.error());
  return {};
}

Status Database::Probe(std::chrono::milliseconds budget) {
  static constexpr Statement kProbe{"readiness_probe", "SELECT 1"};
  auto started = std::chrono::steady_clock::now();
  auto deadline = started + budget;
  Error last("database not checked");
  for (int attempt = 0; attempt < 2 && std::chrono::steady_clock::now() < deadline; ++attempt) {
    auto conn = Checkout(deadline);
    if (!conn) return Fail(conn.error());
    bool broken = false;
    Status ran;
    try {
      // The statement may not outlive the budget either.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pqxx::work work(*(*conn)->conn);
      work.exec("SET LOCAL statement_timeout = " +
                std::to_string(std::max<int64_t>(1, left.count())));
      bool sent = false;
      auto rows = Run(**conn, work, kProbe, {}, sent);
      if (rows) {
        work.commit();
      } else {
        ran = Fail(rows.error());
      }
    } catch (const std::exception& e) {
      ran = Fail(TranslateFailure(e, broken));
    }
    broken = broken || (*conn)->broken;
    Return(std::move(*conn), broken);
    if (ran) {
      if (std::chrono::steady_clock::now() > deadline) {
        return Fail("database did not answer within " + std::to_string(budget.count()) + " ms",
                    ErrorKind::kUnavailable);
      }
      return {};
    }
    last = ran.error();
    if (!broken) break;  // only a dead connection is worth a second try
  }
  return Fail(std::move(last));
}

Database::Stats Database::GetStats() {
  std::lock_guard lock(mu_);
  Stats stats;
  stats.open = open_;
  stats.idle = static_cast<int>(idle_.size());
  stats.in_use = open_ - stats.idle;
  stats.max_open = options_.max_open;
  stats.waits = waits_;
  stats.timeouts = timeouts_;
  stats.wait_seconds = std::chrono::duration<double>(waited_).count();
  return stats;
}

Result<std::unique_ptr<Database::PooledConnection>> Database::Checkout() {
  return Checkout(std::chrono::steady_clock::now() + options_.checkout_timeout);
}

Result<std::unique_ptr<Database::PooledConnection>> Database::Checkout(
    std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mu_);
  if (waiters_.empty()) {
    if (!idle_.empty()) {
      // The connection returned last: its server process has just run and is still warm,
      // while the others can stay asleep. Waiters are still served in arrival order.
      auto conn = std::move(idle_.back());
      idle_.pop_back();
      lock.unlock();
      return Revive(std::move(conn));
    }
    if (options_.max_open <= 0 || open_ < options_.max_open) {
      ++open_;
      lock.unlock();
      return Connect();
    }
  }
  // Counted under the lock the checkout holds anyway, so the figures cost nothing extra.
  auto shared = std::make_shared<Waiter>();
  Waiter& waiter = *shared;
  waiters_.push_back(shared);
  ++waits_;
  auto wait_started = std::chrono::steady_clock::now();
  while (!waiter.served) {
    if (waiter.served_cv.wait_until(lock, deadline) == std::cv_status::timeout && !waiter.served) {
      waiters_.erase(std::find(waiters_.begin(), waiters_.end(), shared));
      ++timeouts_;
      waited_ += std::chrono::steady_clock::now() - wait_started;
      return Fail("failed to acquire a database connection: pool exhausted",
                  ErrorKind::kUnavailable);
    }
  }
  waited_ += std::chrono::steady_clock::now() - wait_started;
  lock.unlock();
  if (waiter.conn) return Revive(std::move(waiter.conn));
  return Connect();
}

Result<std::unique_ptr<Database::PooledConnection>> Database::Revive(
    std::unique_ptr<PooledConnection> conn) {
  bool expired = options_.max_lifetime.count() > 0 &&
                 std::chrono::steady_clock::now() - conn->opened_at >= options_.max_lifetime;
  if (!expired && conn->conn && conn->conn->is_open() && !SessionEnded(*conn->conn)) {
    return conn;
  }
  conn.reset();
  return Connect();
}

// Called holding one slot of open_; gives it up when the connection cannot be opened.
Result<std::unique_ptr<Database::PooledConnection>> Database::Connect() {
  try {
    auto pooled = std::make_unique<PooledConnection>();
    pooled->conn = std::make_unique<pqxx::connection>(dsn_);
    if (!options_.prepared_statements) {
      // A pooler in transaction mode keeps the setting with this client and repeats it on
      // whichever server connection runs the client's next transaction.
      pqxx::nontransaction setup(*pooled->conn);
      setup.exec0("SET TimeZone TO 'UTC'");
    }
    pooled->opened_at = std::chrono::steady_clock::now();
    return pooled;
  } catch (const std::exception& e) {
    PassSlot();
    return Fail("failed to connect to database: " + FirstLine(e.what()), ErrorKind::kUnavailable);
  }
}

std::shared_ptr<Database::Waiter> Database::PassSlotLocked() {
  if (waiters_.empty()) {
    --open_;
    return nullptr;
  }
  std::shared_ptr<Waiter> next = std::move(waiters_.front());
  waiters_.pop_front();
  next->served = true;
  return next;
}

void Database::PassSlot() {
  std::shared_ptr<Waiter> served;
  {
    std::lock_guard lock(mu_);
    served = PassSlotLocked();
  }
  Tell(served);
}

// The waiter may have seen `served` already (a spurious wake-up) and left; the shared record
// outlives it, so telling it late is harmless.
void Database::Tell(const std::shared_ptr<Waiter>& served) {
  if (served) served->served_cv.notify_one();
}

void Database::Return(std::unique_ptr<PooledConnection> conn, bool broken) {
  bool usable = !broken && conn->conn && conn->conn->is_open();
  std::shared_ptr<Waiter> served;
  {
    std::lock_guard lock(mu_);
    if (!waiters_.empty()) {
      if (usable) {
        served = std::move(waiters_.front());
        waiters_.pop_front();
        served->conn = std::move(conn);
        served->served = true;
      } else {
        served = PassSlotLocked();
      }
    } else if (usable && static_cast<int>(idle_.size()) < options_.max_idle) {
      idle_.push_back(std::move(conn));
      return;
    } else {
      --open_;
    }
  }
  Tell(served);
  conn.reset();  // closes outside the lock (null when a waiter took it)
}

Result<Database::Lease> Database::Acquire(bool transaction) {
  Lease lease;
  if (ConnectionScope::Held* held = ConnectionScope::Lender(*this)) {
    if (!held->conn) {
      auto conn = Checkout();
      if (!conn) return Fail(conn.error());
      held->conn = std::move(*conn);
      held->db = this;
    }
    held->in_transaction = transaction;
    lease.held_ = held;
  } else {
    auto conn = Checkout();
    if (!conn) return Fail(conn.error());
    lease.own_ = std::move(*conn);
  }
  lease.db_ = this;
  lease.transaction_ = transaction;
  return lease;
}

void Database::Finish(Lease& lease, bool broken) {
  lease.db_ = nullptr;
  if (lease.held_ != nullptr) {
    ConnectionScope::Held* held = std::exchange(lease.held_, nullptr);
    if (lease.transaction_) held->in_transaction = false;
    if (broken && held->conn) Return(std::move(held->conn), true);
    return;
  }
  if (lease.own_) Return(std::move(lease.own_), broken);
}

Error Database::TranslateOn(PooledConnection& conn, const std::exception& e, bool& broken) {
  Error err = TranslateFailure(e, broken);
  if (!broken && (!conn.conn || !conn.conn->is_open())) {
    broken = true;
    err = Error("database connection lost: " + err.message, ErrorKind::kUnavailable);
  }
  if (broken) conn.broken = true;
  return err;
}

namespace {
// Parameters reach libpq as C strings, so a NUL byte would silently cut a value short (an
// address with a tail would match the shorter address; a name would be stored truncated).
// PostgreSQL stores no text with a NUL, so such a statement is refused in its own words.
Status RefuseNulBytes(const Statement& stmt, const Params& params) {
  for (const auto& value : params.Values()) {
    if (value && value->find('\0') != std::string::npos) {
      Error err("invalid byte sequence for encoding \"UTF8\": 0x00", ErrorKind::kValidation);
      LogStatement("SQL statement refused", stmt, 0, &err.message);
      return Fail(std::move(err));
    }
  }
  return {};
}
}  // namespace

Result<pqxx::result> Database::Run(PooledConnection& conn, pqxx::transaction_base& work,
                                   const Statement& stmt, const Params& params, bool& sent) {
  sent = false;
  if (auto clean = RefuseNulBytes(stmt, params); !clean) return Fail(clean.error());
  auto started = std::chrono::steady_clock::now();
  auto elapsed_ms = [&] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
        .count();
  };
  try {
    const bool named = options_.prepared_statements && !stmt.plan_each_run;
    auto& known = named ? conn.prepared : conn.unnamed;
    auto found = known.find(stmt.name);
    if (found == known.end()) {
      if (auto claimed = ClaimStatementName(stmt); !claimed) return Fail(claimed.error());
      std::string key(stmt.name);
      if (named) conn.conn->prepare(key, std::string(stmt.sql));
      found = known.emplace(std::move(key), std::string(stmt.sql)).first;
    } else if (found->second != stmt.sql) {
      return Fail(StatementNameReused(stmt.name));
    }
    // Both kept by the connection: a statement that runs again copies neither.
    const std::string& name = found->first;
    const std::string& sql = found->second;
    // Statements take a handful of parameters; only long lists take memory of their own.
    boost::container::small_vector<const char*, 16> values;
    for (const auto& v : params.Values()) values.push_back(v ? v->c_str() : nullptr);
    sent = true;
    pqxx::result rows = named ? work.exec_prepared(name, pqxx::prepare::make_dynamic_params(values))
                              : work.exec_params(sql, pqxx::prepare::make_dynamic_params(values));
    double ms = elapsed_ms();
    if (ms > static_cast<double>(kSlowStatement.count())) {
      LogStatement("slow SQL statement", stmt, ms, nullptr);
    }
    return rows;
  } catch (const std::exception& e) {
    bool broken = false;
    Error err = TranslateOn(conn, e, broken);
    LogStatement("SQL statement failed", stmt, elapsed_ms(), &err.message);
    return Fail(std::move(err));
  }
}

// A statement whose connection broke is tried once more on a fresh connection when it cannot
// have run (it was never sent) or running it twice changes nothing (a read); a write that may
// have reached the server is never repeated.
Result<pqxx::result> Database::Exec(const Statement& stmt, const Params& params) {
  for (int attempt = 0;; ++attempt) {
    bool broken = false;
    bool sent = false;
    auto result = ExecOnce(stmt, params, broken, sent);
    if (result) return result;
    bool retry = broken && attempt == 0 && (!sent || IsReadOnly(stmt.sql));
    if (retry) continue;
    if (result.error().kind == ErrorKind::kUnavailable) UnavailableWatch::Note();
    return result;
  }
}

Result<pqxx::result> Database::ExecOnce(const Statement& stmt, const Params& params, bool& broken,
                                        bool& sent) {
  auto conn = Acquire(/*transaction=*/false);
  if (!conn) return Fail(conn.error());
  Result<pqxx::result> result = Fail("statement did not run");
  try {
    pqxx::nontransaction work(*(*conn)->conn);
    result = Run(**conn, work, stmt, params, sent);
  } catch (const std::exception& e) {
    result = Fail(TranslateOn(**conn, e, broken));
  }
  broken = broken || (*conn)->broken;
  Finish(*conn, broken);
  return result;
}

// ---- Spare connections ----

// A connection taken by TakeSpare for statements run beside the request's own. It holds an
// idle connection or one slot of the open count until its first statement revives or opens
// the connection, so that opening costs the thread that runs the statement, not the one that
// hands the work out. A broken connection is not replaced: its statements fail, and it is
// closed when the spare ends.
class Database::Spare final : public Executor {
 public:
  Spare(Database& db, std::unique_ptr<PooledConnection> idle) : db_(db), idle_(std::move(idle)) {}
  Spare(const Spare&) = delete;
  Spare& operator=(const Spare&) = delete;

  ~Spare() override {
    if (conn_) {
      bool broken = conn_->broken;
      db_.Return(std::move(conn_), broken);
    } else if (idle_) {
      db_.Return(std::move(idle_), /*broken=*/false);
    } else if (holds_slot_) {
      db_.PassSlot();
    }
  }

  Result<pqxx::result> Exec(const Statement& stmt, const Params& params) override {
    if (!conn_) {
      if (!holds_slot_ && !idle_) return Fail(unavailable_);
      // Revive and Connect give the slot up themselves when no connection can be opened.
      auto opened = idle_ ? db_.Revive(std::move(idle_)) : db_.Connect();
      holds_slot_ = false;
      if (!opened) {
        unavailable_ = opened.error();
        return Fail(unavailable_);
      }
      conn_ = std::move(*opened);
    }
    bool sent = false;
    try {
      pqxx::nontransaction work(*conn_->conn);
      return db_.Run(*conn_, work, stmt, params, sent);
    } catch (const std::exception& e) {
      bool broken = false;
      return Fail(db_.TranslateOn(*conn_, e, broken));
    }
  }

  // The work handed to a spare may hand out parts of its own; each takes only what is free.
  std::unique_ptr<Executor> TakeSpare() override { return db_.TakeSpare(); }

 private:
  Database& db_;
  std::unique_ptr<PooledConnection> idle_;  // taken from the idle list, not yet checked
  std::unique_ptr<PooledConnection> conn_;
  bool holds_slot_ = true;  // until the connection is open or given up
  Error unavailable_{"failed to acquire a database connection", ErrorKind::kUnavailable};
};

std::unique_ptr<Executor> Database::TakeSpare() {
  std::unique_ptr<PooledConnection> idle;
  {
    std::lock_guard lock(mu_);
    // Never ahead of a checkout that already waits, and never beyond the limit.
    if (!waiters_.empty()) return nullptr;
    if (!idle_.empty()) {
      // Like a checkout, the connection returned last: its backend is the warmest.
      idle = std::move(idle_.back());
      idle_.pop_back();
    } else if (options_.max_open <= 0 || open_ < options_.max_open) {
      ++open_;
    } else {
      return nullptr;
    }
  }
  return std::make_unique<Spare>(*this, std::move(idle));
}

Result<std::unique_ptr<Database>> NewPostgres(const config::Database& cfg) {
  PoolOptions options;
  options.max_idle = cfg.max_idle_connections;
  options.max_open = cfg.max_open_connections;
  options.max_lifetime = cfg.ConnectionMaxLifetime();
  options.prepared_statements = cfg.prepared_statements;
  auto db = Database::Open(cfg.LibpqConnectionString(), options);
  if (!db) return db;
  std::printf("Successfully connected to PostgreSQL database\n");
  std::fflush(stdout);
  return db;
}

}  // namespace korvel::db
