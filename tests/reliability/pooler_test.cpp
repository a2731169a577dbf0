// The service behind PgBouncer in transaction mode (postgresql.prepared-statements: false):
// every transaction may run on another server connection, so nothing may be kept in a
// session. Statements run unnamed, the session time zone holds whichever server connection
// answers, and a database that goes away behind the pooler is an outage (503) that ends
// when it is back.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <string>
#include <thread>
#include <vector>

#include "internal/db/postgres.h"
#include "tests/reliability/fresh_tenant.h"
#include "tests/support/deployments.h"
#include "tests/support/http_client.h"
#include "tests/support/private_cluster.h"
#include "tests/support/server_process.h"
#include "tests/support/test_database.h"

namespace korvel::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class BehindPgBouncerTest : public ::testing::Test {};

// Many threads, statements and transactions through the pooler, whose server connections
// start in another zone: every statement and transaction succeeds, runs in UTC and finds no
// statement prepared in its server session.
TEST_F(BehindPgBouncerTest, StatementsRunUnnamedAndInUtcOnAnyServerConnection) {
  TestDatabase database;
  PgBouncer pooler(database.Config().port, "America/New_York");
  config::Database cfg = pooler.Through(database.Config());
  db::PoolOptions options;
  options.max_idle = 8;
  options.max_open = 8;
  options.prepared_statements = cfg.prepared_statements;
  auto opened = db::Database::Open(cfg.LibpqConnectionString(), options);
  ASSERT_TRUE(opened) << opened.error().message;
  db::Database& pool = **opened;

  static constexpr db::Statement kZone{"pooler_zone", "SELECT current_setting('TimeZone')"};
  static constexpr db::Statement kKept{"pooler_kept",
                                       "SELECT count(*) FROM pg_prepared_statements"};
  static constexpr db::Statement kAdd{"pooler_add", "SELECT $1::int + 1"};
  std::atomic<int> failures{0};
  std::atomic<int> checked{0};
  auto expect = [&](bool ok, const std::string& what) {
    if (ok) {
      ++checked;
    } else if (failures++ < 5) {
      ADD_FAILURE() << what;
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        auto zone = pool.Exec(kZone);
        expect(zone && (*zone)[0][0].as<std::string>() == "UTC",
               zone ? (*zone)[0][0].as<std::string>() : zone.error().message);
        auto kept = pool.Exec(kKept);
        expect(kept && (*kept)[0][0].as<int64_t>() == 0,
               kept ? (*kept)[0][0].as<std::string>() : kept.error().message);
        Status in_tx = pool.InTransaction([&](db::Tx& tx) -> Status {
          auto sum = tx.Exec(kAdd, db::Params::Of(t * 100 + i));
          if (!sum) return Fail(sum.error());
          if ((*sum)[0][0].as<int>() != t * 100 + i + 1) return Fail("wrong sum");
          auto zone_in_tx = tx.Exec(kZone);
          if (!zone_in_tx) return Fail(zone_in_tx.error());
          if ((*zone_in_tx)[0][0].as<std::string>() != "UTC") return Fail("not in UTC");
          return {};
        });
        expect(in_tx.has_value(), in_tx ? "" : in_tx.error().message);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(checked.load(), 8 * 40 * 3);
}

// The database stopped behind the pooler: requests answer 503 (PgBouncer stays up and keeps
// the service's connections), and once the database is back every request succeeds again;
// the order refused meanwhile is not there.
TEST_F(BehindPgBouncerTest, ADatabaseGoneBehindThePoolerIsAnOutageThatEnds) {
  PrivateCluster cluster;
  PgBouncer pooler(std::to_string(cluster.Port()));
  ServerProcess server(pooler.Through(cluster.Config()));
  server.Start();
  TestClient client(server.Port());
  client.SetReadTimeout(30s);
  FreshTenant tenant = MakeTenant(cluster.ConnectionString(), client);
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(client.Post("/api/v1/orders", OrderBody(tenant)).status, 200);
  }

  cluster.Stop();
  // PgBouncer holds each statement until its query_wait_timeout, then ends the connection.
  HttpReply away = client.Post("/api/v1/orders", OrderBody(tenant));
  EXPECT_EQ(away.status, 503) << away.body;
  HttpReply ready = client.Get("/ready");
  EXPECT_EQ(ready.status, 503) << ready.body;

  cluster.Start();
  auto deadline = std::chrono::steady_clock::now() + 30s;
  while (client.Get("/api/v1/orders?limit=1").status != 200) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the service did not come back";
    std::this_thread::sleep_for(100ms);
  }
  for (int i = 0; i < 20; ++i) {
    HttpReply created = client.Post("/api/v1/orders", OrderBody(tenant));
    EXPECT_EQ(created.status, 200) << i << ": " << created.body;
  }
  HttpReply list = client.Get("/api/v1/orders?limit=1");
  ASSERT_EQ(list.status, 200) << list.body;
  EXPECT_EQ(list.Json()["data"]["total_count"].get<int64_t>(), 25) << list.body;
}

}  // namespace
}  // namespace korvel::testing
