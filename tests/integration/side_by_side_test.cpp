// Reads run side by side: each read after the first takes a spare connection only when the pool
// has one free right now, and runs on the request's own connection otherwise, so a busy or
// exhausted pool slows the reads down but never blocks them; every connection goes back to the
// pool, whichever read fails.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/db/side_by_side.h"
#include "tests/support/test_database.h"

namespace korvel::db {
namespace {

using namespace std::chrono_literals;

constexpr Statement kBackend{"side_backend_pid", "SELECT pg_backend_pid()"};
constexpr Statement kDivideByZero{"side_divide_by_zero", "SELECT 1 / 0"};

std::unique_ptr<Database> OpenPool(const testing::TestDatabase& db, int size) {
  PoolOptions options;
  options.max_idle = size;
  options.max_open = size;
  options.checkout_timeout = 10s;
  auto opened = Database::Open(db.ConnectionString(), options);
  if (!opened) throw std::runtime_error(opened.error().message);
  return std::move(*opened);
}

Result<int64_t> BackendOf(Executor& ex) {
  auto row = ex.QueryOne(kBackend);
  if (!row) return Fail(row.error());
  return (*row)[0].as<int64_t>();
}

// A read that notes the backend it ran on.
Read NoteBackend(int64_t& backend) {
  return [&backend](Executor& ex) -> Status {
    KORVEL_TRY(backend, BackendOf(ex));
    return {};
  };
}

class SideBySideTest : public ::testing::Test {
 protected:
  testing::TestDatabase db_;
};

// With room in the pool every read runs on a backend of its own, all at the same time: each
// read beside the first waits until all of them have started, which only reads on threads of
// their own can do.
TEST_F(SideBySideTest, ReadsRunAtTheSameTimeOnConnectionsOfTheirOwn) {
  auto pool = OpenPool(db_, 4);
  ConnectionScope scope;
  ASSERT_TRUE(BackendOf(*pool));
  const int64_t own = *BackendOf(*pool);

  std::atomic<int> started = 0;
  std::array<int64_t, 4> backends{};
  std::array<bool, 4> met{};
  std::vector<Read> reads;
  for (size_t i = 0; i < backends.size(); ++i) {
    reads.push_back([&, i](Executor& ex) -> Status {
      KORVEL_TRY(backends[i], BackendOf(ex));
      if (i == 0) return {};
      ++started;
      auto deadline = std::chrono::steady_clock::now() + 10s;
      while (started < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
      }
      met[i] = started == 3;
      return {};
    });
  }
  ASSERT_TRUE(ReadSideBySide(*pool, reads));

  EXPECT_EQ(backends[0], own);
  EXPECT_EQ(std::set<int64_t>(backends.begin(), backends.end()).size(), 4u);
  EXPECT_TRUE(met[1] && met[2] && met[3]);
  // The spares went back; only the scope's connection is still out.
  EXPECT_EQ(pool->GetStats().in_use, 1);
  EXPECT_EQ(pool->GetStats().waits, 0u);
}

// The reads take only what is free: in a pool of two whose other connection is busy, all of
// them run on the request's own connection; with one free, the second read takes it and the
// third, finding none, runs on the own one. No read ever waits for a connection.
TEST_F(SideBySideTest, ReadsTakeOnlyConnectionsThatAreFreeNow) {
  const struct {
    const char* name;
    bool other_busy;
    std::array<bool, 3> on_own;
  } cases[] = {
      {"pool exhausted", true, {true, true, true}},
      {"one connection free", false, {true, false, true}},
  };
  for (const auto& c : cases) {
    auto pool = OpenPool(db_, 2);
    // The other holder keeps its connection until the reads have ended.
    std::atomic<bool> held = false, done = false;
    std::thread other;
    if (c.other_busy) {
      other = std::thread([&] {
        ConnectionScope theirs;
        (void)BackendOf(*pool);
        held = true;
        while (!done) std::this_thread::sleep_for(1ms);
      });
      while (!held) std::this_thread::sleep_for(1ms);
    }
    {
      ConnectionScope scope;
      auto own = BackendOf(*pool);
      ASSERT_TRUE(own) << c.name;
      std::array<int64_t, 3> backends{};
      const std::array<Read, 3> reads{NoteBackend(backends[0]), NoteBackend(backends[1]),
                                      NoteBackend(backends[2])};
      EXPECT_TRUE(ReadSideBySide(*pool, reads)) << c.name;
      for (size_t i = 0; i < backends.size(); ++i) {
        EXPECT_EQ(backends[i] == *own, c.on_own[i]) << c.name << " read " << i;
      }
    }
    done = true;
    if (other.joinable()) other.join();
    EXPECT_EQ(pool->GetStats().waits, 0u) << c.name;
    EXPECT_EQ(pool->GetStats().in_use, 0) << c.name;
  }
}

// Whichever read fails, by a statement error or by throwing, the first failure in the order of
// the reads is returned after all of them ended, the others' results are kept, and no
// connection stays out.
TEST_F(SideBySideTest, AFailingReadReturnsItsErrorAndKeepsNoConnection) {
  const struct {
    const char* name;
    size_t failing;
    bool throws;
  } cases[] = {
      {"the own read fails", 0, false},
      {"a spare read fails", 2, false},
      {"a spare read throws", 1, true},
  };
  auto pool = OpenPool(db_, 4);
  for (const auto& c : cases) {
    std::array<int64_t, 3> backends{};
    std::vector<Read> reads;
    for (size_t i = 0; i < backends.size(); ++i) {
      if (i != c.failing) {
        reads.push_back(NoteBackend(backends[i]));
      } else if (c.throws) {
        reads.push_back([](Executor&) -> Status { throw std::runtime_error("read gave up"); });
      } else {
        reads.push_back([](Executor& ex) -> Status {
          auto divided = ex.Exec(kDivideByZero);
          if (!divided) return Fail(divided.error());
          return {};
        });
      }
    }
    {
      ConnectionScope scope;
      Status status = ReadSideBySide(*pool, reads);
      ASSERT_FALSE(status) << c.name;
      const std::string expected = c.throws ? "read gave up" : "division by zero";
      EXPECT_NE(status.error().message.find(expected), std::string::npos)
          << c.name << ": " << status.error().message;
      for (size_t i = 0; i < backends.size(); ++i) {
        if (i != c.failing) {
          EXPECT_NE(backends[i], 0) << c.name << " read " << i;
        }
      }
    }
    EXPECT_EQ(pool->GetStats().in_use, 0) << c.name;
    EXPECT_TRUE(BackendOf(*pool)) << c.name;
  }
}

}  // namespace
}  // namespace korvel::db
