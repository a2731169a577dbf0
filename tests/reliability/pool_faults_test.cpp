// The connection pool when the server ends sessions under it: stale connections are replaced
// before they fail a request, a statement is repeated only where that cannot run it twice, and
// a failure that is an outage is told to the request as such.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "internal/db/postgres.h"
#include "tests/support/server_process.h"
#include "tests/support/test_database.h"

// libpqxx 6 loses the result of a statement whose session the server ended under it (it asks
// the closed connection for its encoding before taking the result over): a few kilobytes per
// lost session, inside the library. The tests here end sessions on purpose.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:pqxx::connection_base::exec_prepared\n";
}

namespace korvel::db {
namespace {

using namespace std::chrono_literals;

constexpr int kPoolSize = 10;

class PoolFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.Exec(
        "CREATE TABLE probe_writes (id bigserial PRIMARY KEY, note text NOT NULL);"
        "CREATE SEQUENCE probe_runs;");
    PoolOptions options;
    options.max_idle = kPoolSize;
    options.max_open = kPoolSize;
    options.checkout_timeout = 10s;
    auto opened = Database::Open(db_.Config().LibpqConnectionString(), options);
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    pool_ = std::move(*opened);
  }

  // Opens every connection of the pool at once, so that all of them sit idle afterwards.
  void FillPool() {
    static constexpr Statement kHold{"hold", "SELECT pg_sleep(0.2)"};
    std::vector<std::thread> threads;
    for (int i = 0; i < kPoolSize; ++i) {
      threads.emplace_back([this] { ASSERT_TRUE(pool_->Exec(kHold).has_value()); });
    }
    for (auto& t : threads) t.join();
    ASSERT_EQ(pool_->GetStats().idle, kPoolSize);
  }

  // Ends every session of the pool from the server side, as a restart or an operator would,
  // and waits until they are gone. Only this test's own database is touched.
  void TerminatePoolSessions() {
    const std::string others =
        "FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()";
    db_.Exec("SELECT pg_terminate_backend(pid) " + others);
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (db_.Count("SELECT count(*) " + others) > 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "sessions did not end";
      std::this_thread::sleep_for(20ms);
    }
  }

  int64_t Runs() { return db_.Count("SELECT last_value FROM probe_runs"); }

  testing::TestDatabase db_;
  std::unique_ptr<Database> pool_;
};

int64_t BackendOf(Executor& ex) {
  static constexpr Statement kBackend{"faults_backend_pid", "SELECT pg_backend_pid()"};
  auto row = ex.QueryOne(kBackend);
  if (!row) throw std::runtime_error(row.error().message);
  return (*row)[0].as<int64_t>();
}

// After the server ended every pooled session, the next requests (reads, writes and
// transactions alike) all succeed: no connection fails a request before it is replaced.
TEST_F(PoolFaultsTest, EndedSessionsAreReplacedWithoutFailingARequest) {
  static constexpr Statement kRead{"read_one", "SELECT 1"};
  static constexpr Statement kWrite{"write_one",
                                    "INSERT INTO probe_writes (note) VALUES ($1) RETURNING id"};
  FillPool();
  TerminatePoolSessions();
  int failures = 0;
  for (int i = 0; i < kPoolSize; ++i) {
    UnavailableWatch watch;
    auto read = pool_->Exec(kRead);
    auto write = pool_->Exec(kWrite, Params::Of("direct " + std::to_string(i)));
    if (!read) ADD_FAILURE() << "read: " << read.error().message;
    if (!write) ADD_FAILURE() << "write: " << write.error().message;
    failures += !read + !write;
    EXPECT_FALSE(watch.Seen());
  }
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(db_.Count("SELECT count(*) FROM probe_writes"), kPoolSize);

  FillPool();
  TerminatePoolSessions();
  for (int i = 0; i < kPoolSize; ++i) {
    auto done = pool_->RunInTransaction([&](Executor& tx) -> Status {
      auto row = tx.Exec(kWrite, Params::Of("in transaction " + std::to_string(i)));
      if (!row) return Fail(row.error());
      return {};
    });
    EXPECT_TRUE(done.has_value()) << done.error().message;
  }
  EXPECT_EQ(db_.Count("SELECT count(*) FROM probe_writes"), 2 * kPoolSize);
}

// A session that ends while its statement runs: a read is tried once more on a fresh
// connection, a write (its outcome unknown) is never repeated. The sequence counts how often
// the statement really ran; every failure is an outage the request is told about.
TEST_F(PoolFaultsTest, OnlyReadsAreRepeatedAfterTheConnectionIsLostMidStatement) {
  struct Case {
    const char* name;
    Statement stmt;
    int64_t runs;  // how often the server ran it
  };
  const Case cases[] = {
      {"read",
       {"dies_reading", "SELECT nextval('probe_runs'), pg_terminate_backend(pg_backend_pid())"},
       2},
      {"write",
       {"dies_writing",
        "WITH run AS (SELECT nextval('probe_runs') AS n) "
        "INSERT INTO probe_writes (note) SELECT 'never kept' FROM run "
        "WHERE pg_terminate_backend(pg_backend_pid()) RETURNING id"},
       1},
  };
  int64_t before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnavailableWatch watch;
    auto result = pool_->Exec(c.stmt);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ErrorKind::kUnavailable) << result.error().message;
    EXPECT_TRUE(watch.Seen());
    int64_t runs = Runs();
    EXPECT_EQ(runs - before, c.runs);
    before = runs;
  }
  EXPECT_EQ(db_.Count("SELECT count(*) FROM probe_writes"), 0);
  // The pool keeps serving on fresh connections.
  static constexpr Statement kRead{"read_after", "SELECT 1"};
  EXPECT_TRUE(pool_->Exec(kRead).has_value());
}

// A broken held connection is not kept: the next statement of the same scope runs on a fresh
// one, and the pool's count of open connections stays right.
TEST_F(PoolFaultsTest, LostHeldConnectionIsReplacedWithinTheScope) {
  ConnectionScope scope;
  int64_t first = BackendOf(*pool_);
  db_.Exec("SELECT pg_terminate_backend(" + std::to_string(first) + ")");
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (db_.Count("SELECT count(*) FROM pg_stat_activity WHERE pid = " + std::to_string(first)) >
         0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "session did not end";
    std::this_thread::sleep_for(10ms);
  }
  // A read is repeated on a fresh connection when its connection turns out to be lost.
  int64_t second = BackendOf(*pool_);
  EXPECT_NE(second, first);
  EXPECT_EQ(BackendOf(*pool_), second);
  EXPECT_EQ(pool_->GetStats().open, 1);
  scope.Release();
  EXPECT_EQ(pool_->GetStats().in_use, 0);
}

// With the server unreachable a statement fails as an outage, and the request is told so.
TEST(PoolOutage, UnreachableServerIsAnOutage) {
  config::Database cfg = testing::TestDatabase().Config();
  cfg.port = std::to_string(testing::FreePort());
  UnavailableWatch watch;
  auto opened = Database::Open(cfg.LibpqConnectionString(), PoolOptions{});
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().kind, ErrorKind::kUnavailable) << opened.error().message;
  EXPECT_TRUE(watch.Seen());
}

}  // namespace
}  // namespace korvel::db
