#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "internal/db/postgres.h"

namespace korvel::db {

// The executor of the reports: their read-only statements go to a streaming replica while it
// is close enough behind the primary, and to the primary otherwise. Nothing a write depends on
// reads through it; writes and the reads around them stay on the primary's pool.
//
// Whether the replica serves is decided at most once per `check_every`, by the first report
// statement that finds the last verdict older than that (the others meanwhile keep the last
// verdict, so a statement never waits for the check): the replica must be in recovery and its
// replay either past the primary's WAL position (as written) read just before, or no further
// behind than `max_lag`: the age of its last replayed transaction, or less when an earlier check
// found it caught up more recently. An idle primary thus never makes a caught-up replica look
// late, and a replica whose replay stopped (paused, or cut off from the primary) is left once
// writes it has not replayed are older than the bound. A statement that fails on the
// replica runs again on the primary (reports only read); a replica that cannot be reached is
// left until the next check.
class ReportReads final : public Executor {
 public:
  struct Options {
    std::chrono::seconds max_lag{5};
    std::chrono::milliseconds check_every{1000};
  };

  // Without a replica every statement goes to the primary.
  ReportReads(Database& primary, std::unique_ptr<Database> replica, Options options);

  Result<pqxx::result> Exec(const Statement& stmt, const Params& params = {}) override;
  // A spare connection of the pool that serves now; a statement that fails on a replica's
  // spare runs again on the primary.
  std::unique_ptr<Executor> TakeSpare() override;

  struct Stats {
    bool configured = false;
    bool serving = false;        // the last verdict: the replica serves the reports
    double lag_seconds = -1;     // at the last check; -1 when the replica did not answer
    uint64_t replica_reads = 0;  // report statements the replica answered
    uint64_t primary_reads = 0;  // report statements the primary answered
  };
  Stats GetStats() const;
  // The replica's pool, or null.
  Database* Replica() const { return replica_.get(); }

 private:
  class Spare;

  // The verdict, checked again first when it is older than check_every.
  bool ReplicaServes();
  void Check();
  // Leaves the replica until the next check.
  void MarkDown();
  // Runs on the primary, on `spare` when given, else on the pool (the request's connection).
  Result<pqxx::result> OnPrimary(Executor* spare, const Statement& stmt, const Params& params);

  Database& primary_;
  std::unique_ptr<Database> replica_;
  Options options_;
  std::atomic<bool> serving_{false};
  std::atomic<bool> checking_{false};
  std::atomic<int64_t> checked_at_{0};  // steady clock, nanoseconds; 0: never
  // When the primary's position was read at the last check that found the replica past it.
  std::atomic<int64_t> caught_up_at_{0};
  std::atomic<double> lag_seconds_{-1};
  std::atomic<uint64_t> replica_reads_{0};
  std::atomic<uint64_t> primary_reads_{0};
};

// The report executor of the `postgresql` section: with a replica when `replica.host` is set
// (its pool opens no connection before the first report, so a replica that is down does not
// stop the start), else the primary alone.
std::unique_ptr<ReportReads> NewReportReads(Database& primary, const config::Database& cfg);

}  // namespace korvel::db
