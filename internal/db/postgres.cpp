#include "internal/db/postgres.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "internal/logger/logger.h"
#include "internal/util/strings.h"

namespace korvel::db {

namespace {

constexpr auto kSlowStatement = std::chrono::milliseconds(200);

std::string FirstLine(std::string_view text) {
  std::string out(text.substr(0, text.find('\n')));
  return util::Trim(out);
}

// "duplicate key value violates unique constraint \"uq_users_email\"" -> uq_users_email
std::string ConstraintName(std::string_view message) {
  auto marker = message.find("constraint \"");
  if (marker == std::string_view::npos) return "";
  auto start = marker + std::strlen("constraint \"");
  auto end = message.find('"', start);
  if (end == std::string_view::npos) return "";
  return std::string(message.substr(start, end - start));
}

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

}  // namespace

// ---- Params ----

Params& Params::Add(std::nullptr_t) {
  values_.emplace_back(std::nullopt);
  return *this;
}
Params& Params::Add(std::string value) {
  values_.emplace_back(std::move(value));
  return *this;
}
Params& Params::Add(const std::optional<std::string>& value) {
  values_.emplace_back(value);
  return *this;
}
Params& Params::Add(int64_t value) {
  values_.emplace_back(std::to_string(value));
  return *this;
}
Params& Params::Add(double value) {
  values_.emplace_back(util::FormatNumber(value));
  return *this;
}
Params& Params::Add(bool value) {
  values_.emplace_back(value ? "true" : "false");
  return *this;
}
Params& Params::Add(const util::Uuid& value) {
  values_.emplace_back(value.ToString());
  return *this;
}
Params& Params::Add(const std::optional<util::Uuid>& value) {
  if (value) return Add(*value);
  return Add(nullptr);
}
Params& Params::Add(util::Time value) {
  values_.emplace_back(util::FormatRFC3339(value));
  return *this;
}
Params& Params::Add(const std::optional<util::Time>& value) {
  if (value) return Add(*value);
  return Add(nullptr);
}
Params& Params::Add(const nlohmann::json& value) {
  values_.emplace_back(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  return *this;
}
Params& Params::Add(const nlohmann::ordered_json& value) {
  values_.emplace_back(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  return *this;
}
Params& Params::Add(const std::vector<util::Uuid>& values) {
  std::string literal = "{";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) literal += ",";
    literal += values[i].ToString();
  }
  literal += "}";
  values_.emplace_back(std::move(literal));
  return *this;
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
  return db_.Run(conn_, work_, stmt, params);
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

Status Database::Ping() {
  static constexpr Statement kPing{"ping", "SELECT 1"};
  auto rows = Exec(kPing);
  if (!rows) return Fail(rows.error());
  return {};
}

Database::Stats Database::GetStats() {
  std::lock_guard lock(mu_);
  return Stats{open_, static_cast<int>(idle_.size())};
}

Result<std::unique_ptr<Database::PooledConnection>> Database::Checkout() {
  std::unique_lock lock(mu_);
  auto deadline = std::chrono::steady_clock::now() + options_.checkout_timeout;
  while (true) {
    while (!idle_.empty()) {
      auto conn = std::move(idle_.front());
      idle_.pop_front();
      bool expired = options_.max_lifetime.count() > 0 &&
                     std::chrono::steady_clock::now() - conn->opened_at >= options_.max_lifetime;
      if (!expired && conn->conn && conn->conn->is_open()) return conn;
      --open_;
      lock.unlock();
      conn.reset();  // closes outside the lock
      lock.lock();
    }
    if (options_.max_open <= 0 || open_ < options_.max_open) break;
    if (available_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() &&
        !(options_.max_open <= 0 || open_ < options_.max_open)) {
      return Fail("failed to acquire a database connection: pool exhausted",
                  ErrorKind::kUnavailable);
    }
  }
  ++open_;
  lock.unlock();
  try {
    auto pooled = std::make_unique<PooledConnection>();
    pooled->conn = std::make_unique<pqxx::connection>(dsn_);
    pooled->opened_at = std::chrono::steady_clock::now();
    return pooled;
  } catch (const std::exception& e) {
    {
      std::lock_guard relock(mu_);
      --open_;
    }
    available_.notify_one();
    return Fail("failed to connect to database: " + FirstLine(e.what()), ErrorKind::kUnavailable);
  }
}

void Database::Return(std::unique_ptr<PooledConnection> conn, bool broken) {
  std::unique_lock lock(mu_);
  bool keep = !broken && conn->conn && conn->conn->is_open() &&
              static_cast<int>(idle_.size()) < options_.max_idle;
  if (keep) {
    idle_.push_back(std::move(conn));
  } else {
    --open_;
  }
  lock.unlock();
  available_.notify_one();
  conn.reset();
}

Error Database::Translate(const std::exception& e, const Statement* stmt, bool& broken) {
  (void)stmt;
  if (dynamic_cast<const pqxx::broken_connection*>(&e) != nullptr) {
    broken = true;
    return Error("database connection lost: " + FirstLine(e.what()), ErrorKind::kUnavailable);
  }
  if (dynamic_cast<const pqxx::in_doubt_error*>(&e) != nullptr) {
    broken = true;
    return Error("transaction outcome unknown: " + FirstLine(e.what()), ErrorKind::kUnavailable);
  }
  if (dynamic_cast<const pqxx::unique_violation*>(&e) != nullptr) {
    Error err(FirstLine(e.what()), ErrorKind::kUniqueViolation);
    err.constraint = ConstraintName(e.what());
    return err;
  }
  return Error(FirstLine(e.what()));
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

namespace {

Error StatementNameReused(std::string_view name) {
  return Error("prepared statement name \"" + std::string(name) +
               "\" is already used for other SQL");
}

// Every statement name stands for one SQL text in the whole process; a second text under the
// same name would silently run the first one on connections that prepared it already.
Status ClaimStatementName(const Statement& stmt) {
  static std::mutex mu;
  static std::unordered_map<std::string, std::string> claimed;
  std::lock_guard lock(mu);
  auto [it, inserted] = claimed.emplace(std::string(stmt.name), std::string(stmt.sql));
  if (!inserted && it->second != stmt.sql) return Fail(StatementNameReused(stmt.name));
  return {};
}

}  // namespace

Result<pqxx::result> Database::Run(PooledConnection& conn, pqxx::transaction_base& work,
                                   const Statement& stmt, const Params& params) {
  if (auto clean = RefuseNulBytes(stmt, params); !clean) return Fail(clean.error());
  auto started = std::chrono::steady_clock::now();
  auto elapsed_ms = [&] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
        .count();
  };
  try {
    std::string name(stmt.name);
    auto prepared = conn.prepared.find(name);
    if (prepared == conn.prepared.end()) {
      if (auto claimed = ClaimStatementName(stmt); !claimed) return Fail(claimed.error());
      conn.conn->prepare(name, std::string(stmt.sql));
      conn.prepared.emplace(name, std::string(stmt.sql));
    } else if (prepared->second != stmt.sql) {
      return Fail(StatementNameReused(stmt.name));
    }
    std::vector<const char*> values;
    values.reserve(params.Values().size());
    for (const auto& v : params.Values()) values.push_back(v ? v->c_str() : nullptr);
    pqxx::result rows = work.exec_prepared(name, pqxx::prepare::make_dynamic_params(values));
    double ms = elapsed_ms();
    if (ms > static_cast<double>(kSlowStatement.count())) {
      LogStatement("slow SQL statement", stmt, ms, nullptr);
    }
    return rows;
  } catch (const std::exception& e) {
    bool broken = false;
    Error err = Translate(e, &stmt, broken);
    if (broken) conn.broken = true;
    LogStatement("SQL statement failed", stmt, elapsed_ms(), &err.message);
    return Fail(std::move(err));
  }
}

Result<pqxx::result> Database::Exec(const Statement& stmt, const Params& params) {
  auto conn = Checkout();
  if (!conn) return Fail(conn.error());
  Result<pqxx::result> result = Fail("statement did not run");
  bool broken = false;
  try {
    pqxx::nontransaction work(*(*conn)->conn);
    result = Run(**conn, work, stmt, params);
  } catch (const std::exception& e) {
    result = Fail(Translate(e, &stmt, broken));
  }
  broken = broken || (*conn)->broken;
  Return(std::move(*conn), broken);
  return result;
}

Result<std::unique_ptr<Database>> NewPostgres(const config::Database& cfg) {
  PoolOptions options;
  options.max_idle = cfg.max_idle_connections;
  options.max_open = cfg.max_open_connections;
  options.max_lifetime = cfg.ConnectionMaxLifetime();
  auto db = Database::Open(cfg.LibpqConnectionString(), options);
  if (!db) return db;
  std::printf("Successfully connected to PostgreSQL database\n");
  std::fflush(stdout);
  return db;
}

// ---- column readers ----

namespace {

Error Unreadable(const pqxx::field& f, const char* as) {
  return Error(std::string("column ") + f.name() + ": cannot read \"" +
               std::string(f.c_str(), std::min<size_t>(f.size(), 64)) + "\" as " + as);
}

template <class T>
T OrThrow(Result<T> value) {
  if (!value) throw std::runtime_error(value.error().message);
  return std::move(*value);
}

}  // namespace

template <>
Result<std::string> ReadValue<std::string>(const pqxx::field& f) {
  if (f.is_null()) return std::string();
  return std::string(f.c_str(), f.size());
}

template <>
Result<int64_t> ReadValue<int64_t>(const pqxx::field& f) {
  if (f.is_null()) return int64_t{0};
  int64_t value = 0;
  const char* begin = f.c_str();
  const char* end = begin + f.size();
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end) return Fail(Unreadable(f, "an integer"));
  return value;
}

template <>
Result<int> ReadValue<int>(const pqxx::field& f) {
  auto value = ReadValue<int64_t>(f);
  if (!value) return Fail(value.error());
  if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
    return Fail(Unreadable(f, "a 32-bit integer"));
  }
  return static_cast<int>(*value);
}

template <>
Result<double> ReadValue<double>(const pqxx::field& f) {
  if (f.is_null()) return 0.0;
  const char* begin = f.c_str();
  char* end = nullptr;
  double value = std::strtod(begin, &end);
  if (f.size() == 0 || end != begin + f.size()) return Fail(Unreadable(f, "a number"));
  return value;
}

template <>
Result<bool> ReadValue<bool>(const pqxx::field& f) {
  if (f.is_null()) return false;
  const std::string_view text(f.c_str(), f.size());
  if (text == "t" || text == "true") return true;
  if (text == "f" || text == "false") return false;
  return Fail(Unreadable(f, "a boolean"));
}

template <>
Result<util::Uuid> ReadValue<util::Uuid>(const pqxx::field& f) {
  if (f.is_null()) return util::Uuid{};
  auto id = util::Uuid::Parse(std::string_view(f.c_str(), f.size()));
  if (!id) return Fail(Unreadable(f, "a UUID"));
  return *id;
}

template <>
Result<util::Time> ReadValue<util::Time>(const pqxx::field& f) {
  if (f.is_null()) return util::Time{};
  auto t = util::ParseTimestamp(std::string_view(f.c_str(), f.size()));
  if (!t) return Fail(Unreadable(f, "a timestamp"));
  return *t;
}

std::string GetText(const pqxx::field& f) { return OrThrow(ReadValue<std::string>(f)); }

std::optional<std::string> GetOptText(const pqxx::field& f) {
  if (f.is_null()) return std::nullopt;
  return GetText(f);
}

int64_t GetInt(const pqxx::field& f) { return OrThrow(ReadValue<int64_t>(f)); }

double GetDouble(const pqxx::field& f) { return OrThrow(ReadValue<double>(f)); }

bool GetBool(const pqxx::field& f) { return OrThrow(ReadValue<bool>(f)); }

util::Uuid GetUuid(const pqxx::field& f) { return OrThrow(ReadValue<util::Uuid>(f)); }

std::optional<util::Uuid> GetOptUuid(const pqxx::field& f) {
  if (f.is_null()) return std::nullopt;
  return GetUuid(f);
}

util::Time GetTime(const pqxx::field& f) { return OrThrow(ReadValue<util::Time>(f)); }

std::optional<util::Time> GetOptTime(const pqxx::field& f) {
  if (f.is_null()) return std::nullopt;
  return GetTime(f);
}

nlohmann::json GetJson(const pqxx::field& f, const nlohmann::json& if_null) {
  if (f.is_null()) return if_null;
  auto parsed = nlohmann::json::parse(f.c_str(), nullptr, false);
  if (parsed.is_discarded()) throw std::runtime_error(Unreadable(f, "JSON").message);
  return parsed;
}

}  // namespace korvel::db
