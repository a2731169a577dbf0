#include "internal/db/report_reads.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace korvel::db {

namespace {

constexpr Statement kPrimaryPosition{"replica_check_primary_position",
                                     "SELECT pg_current_wal_lsn()::text"};
// In recovery; replayed at least up to the primary's position; seconds since the last
// replayed transaction committed on the primary (null before the first one).
constexpr Statement kReplayState{
    "replica_check_replay_state",
    "SELECT pg_is_in_recovery(), COALESCE(pg_last_wal_replay_lsn() >= $1::pg_lsn, false), "
    "EXTRACT(EPOCH FROM clock_timestamp() - pg_last_xact_replay_timestamp())::float8"};

// A replica unreachable at the network level costs the check this long, not the system's
// connect time-out of minutes.
constexpr const char* kReplicaConnectTimeout = " connect_timeout='2'";

int64_t SteadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// A spare connection of the pool that served when it was taken; a statement the replica's
// spare cannot answer runs on a spare of the primary (or, with none free, on the primary's
// pool).
class ReportReads::Spare final : public Executor {
 public:
  Spare(ReportReads& owner, std::unique_ptr<Executor> replica, std::unique_ptr<Executor> primary)
      : owner_(owner), replica_(std::move(replica)), primary_(std::move(primary)) {}

  Result<pqxx::result> Exec(const Statement& stmt, const Params& params) override {
    if (replica_) {
      Result<pqxx::result> rows = Fail("statement did not run");
      {
        UnavailableWatch quiet;  // a replica's failure is not the request's
        rows = replica_->Exec(stmt, params);
      }
      if (rows) {
        ++owner_.replica_reads_;
        return rows;
      }
      if (rows.error().kind == ErrorKind::kUnavailable) {
        owner_.MarkDown();
        replica_.reset();
      }
      if (!primary_) primary_ = owner_.primary_.TakeSpare();
    }
    return owner_.OnPrimary(primary_.get(), stmt, params);
  }

  std::unique_ptr<Executor> TakeSpare() override { return owner_.TakeSpare(); }

 private:
  ReportReads& owner_;
  std::unique_ptr<Executor> replica_;
  std::unique_ptr<Executor> primary_;
};

ReportReads::ReportReads(Database& primary, std::unique_ptr<Database> replica, Options options)
    : primary_(primary), replica_(std::move(replica)), options_(options) {}

Result<pqxx::result> ReportReads::Exec(const Statement& stmt, const Params& params) {
  if (ReplicaServes()) {
    Result<pqxx::result> rows = Fail("statement did not run");
    {
      UnavailableWatch quiet;  // a replica's failure is not the request's
      rows = replica_->Exec(stmt, params);
    }
    if (rows) {
      ++replica_reads_;
      return rows;
    }
    if (rows.error().kind == ErrorKind::kUnavailable) MarkDown();
  }
  return OnPrimary(nullptr, stmt, params);
}

std::unique_ptr<Executor> ReportReads::TakeSpare() {
  if (ReplicaServes()) {
    auto spare = replica_->TakeSpare();
    if (!spare) return nullptr;
    return std::make_unique<Spare>(*this, std::move(spare), nullptr);
  }
  auto spare = primary_.TakeSpare();
  if (!spare) return nullptr;
  return std::make_unique<Spare>(*this, nullptr, std::move(spare));
}

Result<pqxx::result> ReportReads::OnPrimary(Executor* spare, const Statement& stmt,
                                            const Params& params) {
  auto rows = spare != nullptr ? spare->Exec(stmt, params) : primary_.Exec(stmt, params);
  if (rows) ++primary_reads_;
  return rows;
}

bool ReportReads::ReplicaServes() {
  if (!replica_) return false;
  const int64_t every = std::chrono::nanoseconds(options_.check_every).count();
  auto stale = [&] {
    int64_t last = checked_at_.load();
    return last == 0 || SteadyNanos() - last >= every;
  };
  if (stale()) {
    bool expected = false;
    if (checking_.compare_exchange_strong(expected, true)) {
      if (stale()) Check();  // unless another statement checked meanwhile
      checking_.store(false);
    }
  }
  return serving_.load();
}

void ReportReads::Check() {
  UnavailableWatch quiet;  // the check's failures are not the request's
  bool serves = false;
  double lag = -1;
  const int64_t read_at = SteadyNanos();
  auto position = primary_.Exec(kPrimaryPosition);
  if (position && !position->empty()) {
    auto state = replica_->Exec(kReplayState, Params::Of(GetText((*position)[0][0])));
    if (state && !state->empty()) {
      const pqxx::row& row = (*state)[0];
      auto recovering = ReadValue<bool>(row[0]);
      auto caught_up = ReadValue<bool>(row[1]);
      if (recovering && *recovering && caught_up) {
        if (*caught_up) {
          lag = 0;
          caught_up_at_.store(read_at);
        } else {
          lag = std::numeric_limits<double>::infinity();
          if (!row[2].is_null()) {
            // The commit time is the primary's clock: a replica whose clock runs behind would
            // come out ahead of it.
            if (auto seconds = ReadValue<double>(row[2])) lag = std::max(*seconds, 0.0);
          }
          // A replica caught up at an earlier check holds everything written before it, so it
          // is no further behind than that check; this keeps the WAL of an otherwise idle
          // primary, streamed a moment later, from making it look as old as its last commit.
          if (int64_t since = caught_up_at_.load(); since != 0) {
            lag = std::min(lag, static_cast<double>(SteadyNanos() - since) / 1e9);
          }
        }
        serves = lag <= static_cast<double>(options_.max_lag.count());
      }
    }
  }
  lag_seconds_.store(lag);
  serving_.store(serves);
  checked_at_.store(SteadyNanos());
}

void ReportReads::MarkDown() {
  serving_.store(false);
  lag_seconds_.store(-1);
  checked_at_.store(SteadyNanos());
}

ReportReads::Stats ReportReads::GetStats() const {
  Stats stats;
  stats.configured = replica_ != nullptr;
  stats.serving = serving_.load();
  stats.lag_seconds = lag_seconds_.load();
  stats.replica_reads = replica_reads_.load();
  stats.primary_reads = primary_reads_.load();
  return stats;
}

std::unique_ptr<ReportReads> NewReportReads(Database& primary, const config::Database& cfg) {
  ReportReads::Options options;
  options.max_lag = std::chrono::seconds(cfg.replica_max_lag_seconds);
  if (cfg.replica.host.empty()) return std::make_unique<ReportReads>(primary, nullptr, options);
  PoolOptions pool;
  pool.max_idle = cfg.max_idle_connections;
  pool.max_open = cfg.max_open_connections;
  pool.max_lifetime = cfg.ConnectionMaxLifetime();
  pool.prepared_statements = cfg.prepared_statements;
  auto replica = Database::Deferred(
      cfg.ReplicaDatabase().LibpqConnectionString() + kReplicaConnectTimeout, pool);
  return std::make_unique<ReportReads>(primary, std::move(replica), options);
}

}  // namespace korvel::db
