// Reports from a hot standby (pg_basebackup -R of a private primary): served by the standby
// while it keeps up, by the primary without an error when the standby is stopped or its replay
// falls behind the bound, and by the standby again once it is back. Orders are taken through
// the service meanwhile, so the report's order count tells which database answered it.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <sstream>
#include <string>
#include <thread>

#include "tests/reliability/fresh_tenant.h"
#include "tests/support/deployments.h"
#include "tests/support/http_client.h"
#include "tests/support/private_cluster.h"
#include "tests/support/server_process.h"

namespace korvel::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* kSales = "/api/v1/analytics/sales?date_from=01-01-2020&date_to=31-12-2099";

class ReplicaReadsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    primary_ = new PrivateCluster();
    standby_ = new Standby(*primary_);
  }
  static void TearDownTestSuite() {
    delete standby_;
    delete primary_;
    standby_ = nullptr;
    primary_ = nullptr;
  }

  // A server whose reports read from `replica_port` (the standby unless told otherwise) while
  // its replay is at most a second behind.
  void StartServer(int replica_port) {
    config::Database db = primary_->Config();
    db.replica.host = "127.0.0.1";
    db.replica.port = std::to_string(replica_port);
    db.replica_max_lag_seconds = 1;
    server_ = std::make_unique<ServerProcess>(db);
    server_->Start();
    client_ = std::make_unique<TestClient>(server_->Port());
    client_->SetReadTimeout(30s);
    tenant_ = MakeTenant(primary_->ConnectionString(), *client_);
  }

  static pqxx::result Exec(const std::string& conninfo, const std::string& sql) {
    pqxx::connection conn(conninfo);
    pqxx::nontransaction tx(conn);
    return tx.exec(sql);
  }

  // Waits until the standby has replayed everything the primary has written so far.
  static void WaitReplayed() {
    const std::string position =
        Exec(primary_->ConnectionString(), "SELECT pg_current_wal_lsn()::text")[0][0].c_str();
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!Exec(standby_->ConnectionString(),
                 "SELECT pg_last_wal_replay_lsn() >= '" + position + "'::pg_lsn")[0][0]
                .as<bool>()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the standby did not catch up";
      std::this_thread::sleep_for(20ms);
    }
  }

  void TakeOrder() {
    HttpReply created = client_->Post("/api/v1/orders", OrderBody(tenant_));
    ASSERT_EQ(created.status, 200) << created.body;
  }

  // The number of orders the sales report counts; it must answer 200.
  int64_t ReportedOrders() {
    HttpReply report = client_->Get(kSales);
    EXPECT_EQ(report.status, 200) << report.body;
    if (report.status != 200) return -1;
    return report.Json()["data"]["summary"]["total_orders"].get<int64_t>();
  }

  // The value of one line of /metrics ("name{labels}"), -2 when it is missing.
  double Metric(const std::string& series) {
    std::istringstream lines(client_->Get("/metrics").body);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.starts_with(series + " ")) return std::stod(line.substr(series.size() + 1));
    }
    return -2;
  }
  double ReplicaReads() { return Metric("korvel_report_reads_total{served_by=\"replica\"}"); }
  double PrimaryReads() { return Metric("korvel_report_reads_total{served_by=\"primary\"}"); }

  // Sessions of the standby whose last statement was a report's.
  static int64_t StandbyReportSessions() {
    return Exec(standby_->ConnectionString(),
                "SELECT count(*) FROM pg_stat_activity WHERE datname = 'korvel' AND "
                "backend_type = 'client backend' AND query LIKE 'SELECT DATE_TRUNC(%'")[0][0]
        .as<int64_t>();
  }

  // Lets the verdict of the last check (made at most once a second) expire.
  static void PastTheNextCheck() { std::this_thread::sleep_for(1200ms); }

  static inline PrivateCluster* primary_ = nullptr;
  static inline Standby* standby_ = nullptr;
  std::unique_ptr<ServerProcess> server_;
  std::unique_ptr<TestClient> client_;
  FreshTenant tenant_;
};

// A standby that keeps up serves the reports, and an idle primary does not make it look late.
TEST_F(ReplicaReadsTest, TheStandbyServesWhileItKeepsUp) {
  StartServer(standby_->Port());
  TakeOrder();
  TakeOrder();
  WaitReplayed();
  EXPECT_EQ(ReportedOrders(), 2);
  // Nothing written for longer than the bound: the standby has replayed all there is.
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(ReportedOrders(), 2);
  EXPECT_GT(ReplicaReads(), 0);
  EXPECT_EQ(PrimaryReads(), 0);
  EXPECT_EQ(Metric("korvel_db_replica_serving"), 1);
  EXPECT_EQ(Metric("korvel_db_replica_lag_seconds"), 0);
  EXPECT_GT(StandbyReportSessions(), 0);
}

// Replay paused past the bound: the reports come from the primary and include what the
// standby has not replayed; once replay resumes they come from the standby again.
TEST_F(ReplicaReadsTest, AStandbyBehindTheBoundIsLeftUntilItCatchesUp) {
  StartServer(standby_->Port());
  TakeOrder();
  WaitReplayed();
  EXPECT_EQ(ReportedOrders(), 1);
  Exec(standby_->ConnectionString(), "SELECT pg_wal_replay_pause()");
  TakeOrder();
  std::this_thread::sleep_for(1500ms);  // the unreplayed order is older than the bound
  const double replica_before = ReplicaReads();
  EXPECT_EQ(ReportedOrders(), 2);  // the standby still shows one
  EXPECT_EQ(ReportedOrders(), 2);
  EXPECT_EQ(ReplicaReads(), replica_before);
  EXPECT_GT(PrimaryReads(), 0);
  EXPECT_EQ(Metric("korvel_db_replica_serving"), 0);
  EXPECT_GT(Metric("korvel_db_replica_lag_seconds"), 1);

  Exec(standby_->ConnectionString(), "SELECT pg_wal_replay_resume()");
  WaitReplayed();
  PastTheNextCheck();
  EXPECT_EQ(ReportedOrders(), 2);
  EXPECT_GT(ReplicaReads(), replica_before);
}

// The standby stopped while it serves: every report is answered by the primary without an
// error, the very first one after the stop included; once it is back it serves again.
TEST_F(ReplicaReadsTest, AStoppedStandbyIsReplacedByThePrimaryWithoutAnError) {
  StartServer(standby_->Port());
  TakeOrder();
  WaitReplayed();
  EXPECT_EQ(ReportedOrders(), 1);
  ASSERT_GT(ReplicaReads(), 0);
  standby_->Stop();
  TakeOrder();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ReportedOrders(), 2) << i;
  PastTheNextCheck();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ReportedOrders(), 2) << i;
  HttpReply dashboard =
      client_->Get("/api/v1/analytics/dashboard?date_from=01-01-2020&date_to=31-12-2099");
  EXPECT_EQ(dashboard.status, 200) << dashboard.body;
  EXPECT_EQ(Metric("korvel_db_replica_serving"), 0);
  EXPECT_EQ(Metric("korvel_db_replica_lag_seconds"), -1);

  standby_->Start();
  WaitReplayed();
  PastTheNextCheck();
  const double replica_before = ReplicaReads();
  EXPECT_EQ(ReportedOrders(), 2);
  EXPECT_GT(ReplicaReads(), replica_before);
}

// A replica that does not answer at start does not stop the start: the reports read from
// the primary.
TEST_F(ReplicaReadsTest, AReplicaDownAtStartLeavesTheReportsToThePrimary) {
  StartServer(FreePort());
  TakeOrder();
  EXPECT_EQ(ReportedOrders(), 1);
  PastTheNextCheck();
  EXPECT_EQ(ReportedOrders(), 1);
  EXPECT_EQ(ReplicaReads(), 0);
  EXPECT_GT(PrimaryReads(), 0);
  HttpReply ready = client_->Get("/ready");
  EXPECT_EQ(ready.status, 200) << ready.body;
}

}  // namespace
}  // namespace korvel::testing
