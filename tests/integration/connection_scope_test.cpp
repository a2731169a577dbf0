// One pooled connection per request: every statement and transaction of a request runs on the
// connection its scope took first, the connection goes back before the reply is written, and
// waiters for a connection of an exhausted pool are served in the order they came.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/http/engine.h"
#include "internal/middleware/middleware.h"
#include "tests/support/test_database.h"

namespace korvel::db {
namespace {

using namespace std::chrono_literals;

constexpr Statement kBackend{"scope_backend_pid", "SELECT pg_backend_pid()"};

std::unique_ptr<Database> OpenPool(const testing::TestDatabase& db, int size,
                                   std::chrono::seconds timeout = 10s) {
  PoolOptions options;
  options.max_idle = size;
  options.max_open = size;
  options.checkout_timeout = timeout;
  auto opened = Database::Open(db.ConnectionString(), options);
  if (!opened) throw std::runtime_error(opened.error().message);
  return std::move(*opened);
}

int64_t BackendOf(Executor& ex) {
  auto row = ex.QueryOne(kBackend);
  if (!row) throw std::runtime_error(row.error().message);
  return (*row)[0].as<int64_t>();
}

// Waits until `count` checkouts of `pool` have had to wait.
void AwaitWaiters(Database& pool, uint64_t count) {
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (pool.GetStats().waits < count) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no waiter arrived";
    std::this_thread::sleep_for(1ms);
  }
}

class ConnectionScopeTest : public ::testing::Test {
 protected:
  testing::TestDatabase db_;
};

// Statements on the pool and transactions, in any mix, all run on the one backend the scope
// took first; the scope holds one connection only, and gives it back when it ends.
TEST_F(ConnectionScopeTest, EveryStatementOfAScopeRunsOnOneBackend) {
  enum Step { kStatement, kTransaction, kStatementInTransaction };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"statements only", {kStatement, kStatement, kStatement}},
      {"a transaction first", {kTransaction, kStatement}},
      {"statements around a transaction", {kStatement, kTransaction, kStatement}},
      {"two transactions", {kTransaction, kTransaction}},
      {"transaction with several statements", {kStatementInTransaction, kStatement}},
  };
  auto pool = OpenPool(db_, 5);
  // Several connections open and idle, so that a statement on its own would be free to land
  // on any of them.
  {
    std::vector<std::thread> threads;
    for (int i = 0; i < 5; ++i) {
      threads.emplace_back([&] {
        ConnectionScope scope;
        ASSERT_TRUE(pool->Exec(Statement{"scope_hold", "SELECT pg_sleep(0.1)"}).has_value());
      });
    }
    for (auto& t : threads) t.join();
    ASSERT_EQ(pool->GetStats().idle, 5);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int64_t> backends;
    {
      ConnectionScope scope;
      for (Step step : c.steps) {
        if (step == kStatement) {
          backends.push_back(BackendOf(*pool));
          continue;
        }
        auto ran = pool->InTransaction([&](Tx& tx) -> Status {
          backends.push_back(BackendOf(tx));
          if (step == kStatementInTransaction) backends.push_back(BackendOf(tx));
          return {};
        });
        ASSERT_TRUE(ran.has_value()) << ran.error().message;
      }
      EXPECT_EQ(pool->GetStats().in_use, 1);
    }
    EXPECT_EQ(pool->GetStats().in_use, 0);
    for (int64_t backend : backends) EXPECT_EQ(backend, backends.front());
  }
}

// A pool of two serves many requests at once that each mix statements and transactions: none
// waits for a second connection while holding one, so none runs into the checkout timeout.
TEST_F(ConnectionScopeTest, MixedRequestsOnASmallPoolDoNotDeadlock) {
  auto pool = OpenPool(db_, 2, 5s);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      for (int round = 0; round < 20; ++round) {
        ConnectionScope scope;
        if (!pool->Exec(kBackend)) ++failures;
        auto ran = pool->InTransaction([&](Tx& tx) -> Status {
          auto row = tx.Exec(kBackend);
          if (!row) return Fail(row.error());
          return {};
        });
        if (!ran) ++failures;
        if (!pool->Exec(kBackend)) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(pool->GetStats().timeouts, 0u);
  EXPECT_EQ(pool->GetStats().in_use, 0);
}

// When the pool is exhausted, the connection that comes back goes to the longest waiter:
// waiters get theirs in the order they came, whoever the scheduler wakes first.
TEST_F(ConnectionScopeTest, WaitersAreServedInArrivalOrder) {
  constexpr int kWaiters = 8;
  auto pool = OpenPool(db_, 1);
  std::mutex mu;
  std::vector<int> served;
  std::vector<std::thread> threads;
  {
    ConnectionScope holder;
    BackendOf(*pool);  // the pool's only connection is taken
    for (int i = 0; i < kWaiters; ++i) {
      threads.emplace_back([&, i] {
        ConnectionScope scope;
        bool ran = pool->QueryOne(kBackend).has_value();
        std::lock_guard lock(mu);
        served.push_back(ran ? i : -1);
      });
      AwaitWaiters(*pool, static_cast<uint64_t>(i) + 1);
    }
  }
  for (auto& t : threads) t.join();
  std::vector<int> expected;
  for (int i = 0; i < kWaiters; ++i) expected.push_back(i);
  EXPECT_EQ(served, expected);
  EXPECT_EQ(pool->GetStats().timeouts, 0u);
}

// A thread that gives its connection back and at once asks again does not overtake a waiter,
// though it is running and the waiter still has to be woken.
TEST_F(ConnectionScopeTest, ReturningThreadDoesNotOvertakeAWaiter) {
  auto pool = OpenPool(db_, 1);
  std::mutex mu;
  std::vector<std::string> served;
  auto serve = [&](const char* who) {
    ConnectionScope scope;
    bool ran = pool->QueryOne(kBackend).has_value();
    std::lock_guard lock(mu);
    served.emplace_back(ran ? who : "failed");
  };
  std::thread waiter;
  {
    ConnectionScope holder;
    BackendOf(*pool);
    waiter = std::thread(serve, "waiter");
    AwaitWaiters(*pool, 1);
  }
  serve("returning thread");
  waiter.join();
  EXPECT_EQ(served, (std::vector<std::string>{"waiter", "returning thread"}));
}

// Waiters are woken after the pool's lock is released, often after they have already seen
// that they were served: under a long run of hand-offs on a small pool no wake is lost (no
// checkout runs into its timeout), no connection or slot goes missing, and every statement runs.
TEST_F(ConnectionScopeTest, HandOffsUnderLoadLoseNoConnection) {
  constexpr int kThreads = 16;
  constexpr int kRounds = 150;
  auto pool = OpenPool(db_, 2, 5s);  // a lost wake shows as a timeout, not a hang
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        ConnectionScope scope;
        if (!pool->QueryOne(kBackend)) ++failed;
      }
    });
  }
  for (auto& t : threads) t.join();
  auto stats = pool->GetStats();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(stats.timeouts, 0u);
  EXPECT_GT(stats.waits, 0u) << "the pool was never exhausted: nothing was handed off";
  EXPECT_EQ(stats.in_use, 0);
  EXPECT_LE(stats.open, 2);
  EXPECT_TRUE(pool->QueryOne(kBackend).has_value());
}

// Through the middleware chain: the handler's statements hold one connection, and it is back
// in the pool when the chain returns, before the transport writes the reply.
TEST_F(ConnectionScopeTest, RequestGivesItsConnectionBackBeforeTheReply) {
  auto pool = OpenPool(db_, 3);
  http::Engine engine;
  int in_use_after_chain = -1;
  engine.Use([&](http::Request& req, http::Response& res, http::Chain& next) {
    next.Next(req, res);
    in_use_after_chain = pool->GetStats().in_use;
  });
  engine.Use(middleware::DatabaseAvailability);
  std::vector<int64_t> backends;
  int in_use_in_handler = -1;
  engine.Group("").GET("/x", [&](http::Request&, http::Response& res) {
    backends.push_back(BackendOf(*pool));
    backends.push_back(BackendOf(*pool));
    in_use_in_handler = pool->GetStats().in_use;
    res.Write(200, "{}");
  });
  http::Request req;
  req.method = "GET";
  req.path = "/x";
  http::Response res;
  engine.ServeHTTP(req, res);
  EXPECT_EQ(res.status, 200);
  ASSERT_EQ(backends.size(), 2u);
  EXPECT_EQ(backends[0], backends[1]);
  EXPECT_EQ(in_use_in_handler, 1);
  EXPECT_EQ(in_use_after_chain, 0);
}

// Slow work without the database (password hashing) lends the scope's connection back: nobody
// waits on a connection idling through it, the next statement takes one again, and inside a
// transaction the call changes nothing.
TEST_F(ConnectionScopeTest, SlowWorkLendsTheConnectionBack) {
  auto pool = OpenPool(db_, 2);
  ConnectionScope scope;
  BackendOf(*pool);
  ASSERT_EQ(pool->GetStats().in_use, 1);
  ConnectionScope::LendBackForSlowWork();
  EXPECT_EQ(pool->GetStats().in_use, 0);
  BackendOf(*pool);
  EXPECT_EQ(pool->GetStats().in_use, 1);
  auto ran = pool->InTransaction([&](Tx& tx) -> Status {
    int64_t before = BackendOf(tx);
    ConnectionScope::LendBackForSlowWork();
    EXPECT_EQ(pool->GetStats().in_use, 1);
    EXPECT_EQ(BackendOf(tx), before);
    return {};
  });
  ASSERT_TRUE(ran.has_value()) << ran.error().message;
  ConnectionScope::LendBackForSlowWork();
  EXPECT_EQ(pool->GetStats().in_use, 0);
}

}  // namespace
}  // namespace korvel::db
