// The service while its database goes away under load: a cluster of its own is stopped,
// restarted and has its sessions terminated, and the server is killed in the middle of writes.
// Errors are allowed only while the database is away (and then only "unavailable", never a
// sign-out); afterwards every request succeeds and every acknowledged write is there.

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <string>
#include <thread>
#include <vector>

#include "internal/util/password.h"
#include "internal/util/uuid.h"
#include "tests/support/http_client.h"
#include "tests/support/private_cluster.h"
#include "tests/support/seed.h"
#include "tests/support/server_process.h"

namespace korvel::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class FaultsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { cluster_ = new PrivateCluster(); }
  static void TearDownTestSuite() {
    delete cluster_;
    cluster_ = nullptr;
  }

  void SetUp() override {
    server_ = std::make_unique<ServerProcess>(cluster_->Config());
    server_->Start();
    client_ = std::make_unique<TestClient>(server_->Port());
    client_->SetReadTimeout(30s);
    SignIn();
  }

  // A fresh organization with an admin, signed in.
  void SignIn() {
    organization_ = util::Uuid::NewV4().ToString();
    outlet_ = util::Uuid::NewV4().ToString();
    const std::string& outlet = outlet_;
    const std::string email = "admin-" + organization_.substr(0, 8) + "@example.com";
    Exec("INSERT INTO organizations (id, name, plan_type, created_at, updated_at) VALUES ('" +
         organization_ +
         "', 'Org', 'basic', now(), now());"
         "INSERT INTO outlets (id, organization_id, name, currency, is_active, created_at, "
         "updated_at) VALUES ('" +
         outlet + "', '" + organization_ +
         "', 'Main', 'USD', true, "
         "now(), now());"
         "INSERT INTO users (id, organization_id, outlet_id, name, email, password_hash, role, "
         "is_active, created_at, updated_at) VALUES ('" +
         util::Uuid::NewV4().ToString() + "', '" + organization_ + "', '" + outlet +
         "', 'Admin', '" + email + "', '" + *util::password::Hash("secret-pass-1") +
         "', 'admin', true, now(), now())");
    HttpReply login =
        client_->Post("/api/v1/auth/login", json{{"email", email}, {"password", "secret-pass-1"}});
    ASSERT_EQ(login.status, 200) << login.body;
    client_->SetToken(login.Json()["data"]["token"].get<std::string>());
  }

  // A product of the organization, priced 2.50.
  std::string SeedProduct() const {
    auto pool = db::Database::Open(cluster_->ConnectionString(), db::PoolOptions{.max_idle = 0});
    if (!pool) throw std::runtime_error("seeding pool: " + pool.error().message);
    const util::Uuid organization = Id(organization_);
    const auto category = Seed(**pool, CategoryRow(organization, "Drinks"));
    return Seed(**pool, ProductRow(organization, category.id, "Tea", 2.5, 1)).id.ToString();
  }

  static pqxx::result Exec(const std::string& sql) {
    pqxx::connection conn(cluster_->ConnectionString());
    pqxx::nontransaction tx(conn);
    return tx.exec(sql);
  }
  static int64_t Count(const std::string& sql) { return Exec(sql)[0][0].as<int64_t>(); }

  // One write and one guarded read; the ids of acknowledged writes are kept.
  struct Step {
    int write_status = 0;
    int read_status = 0;
  };
  Step RunStep(int n) {
    Step step;
    HttpReply created = client_->Post(
        "/api/v1/customers", json{{"name", "Load " + std::to_string(n) + " " + organization_}});
    step.write_status = created.status;
    if (created.status == 200) {
      std::lock_guard lock(mu_);
      acknowledged_.push_back(created.Json()["data"]["id"].get<std::string>());
    }
    step.read_status = client_->Get("/api/v1/customers?limit=1").status;
    return step;
  }

  // Runs steps on `workers` threads until `stop` is set; returns every status seen.
  std::vector<Step> Load(int workers, const std::atomic<bool>& stop) {
    std::vector<Step> steps;
    std::mutex steps_mu;
    std::vector<std::thread> threads;
    std::atomic<int> counter{0};
    for (int w = 0; w < workers; ++w) {
      threads.emplace_back([&] {
        while (!stop) {
          Step s = RunStep(counter++);
          std::lock_guard lock(steps_mu);
          steps.push_back(s);
        }
      });
    }
    for (auto& t : threads) t.join();
    return steps;
  }

  // Requests after the database is back: the first and every later one must succeed.
  void ExpectAllSucceed(int count, const std::string& when) {
    int failures = 0;
    for (int i = 0; i < count; ++i) {
      Step s = RunStep(100000 + i);
      if (s.write_status != 200 || s.read_status != 200) {
        ++failures;
        ADD_FAILURE() << when << ": step " << i << " answered " << s.write_status << "/"
                      << s.read_status;
      }
    }
    EXPECT_EQ(failures, 0) << when;
  }

  void ExpectNoAcknowledgedWriteMissing() {
    std::lock_guard lock(mu_);
    ASSERT_FALSE(acknowledged_.empty());
    std::string list;
    for (const auto& id : acknowledged_) list += (list.empty() ? "'" : ",'") + id + "'";
    EXPECT_EQ(Count("SELECT count(*) FROM customers WHERE id IN (" + list + ")"),
              static_cast<int64_t>(acknowledged_.size()));
  }

  void WaitUntilServing() {
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (client_->Get("/api/v1/customers?limit=1").status != 200) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the service did not come back";
      std::this_thread::sleep_for(100ms);
    }
  }

  static inline PrivateCluster* cluster_ = nullptr;
  std::unique_ptr<ServerProcess> server_;
  std::unique_ptr<TestClient> client_;
  std::string organization_;
  std::string outlet_;
  std::mutex mu_;
  std::vector<std::string> acknowledged_;
};

// While the database is stopped requests answer 503 (never 401, which signs a till out, and
// never a plain 500); once it is back every request succeeds and no acknowledged write is lost.
TEST_F(FaultsTest, DatabaseStoppedUnderLoad) {
  std::atomic<bool> stop{false};
  std::vector<Step> during;
  std::thread load([&] { during = Load(4, stop); });
  std::this_thread::sleep_for(1s);
  cluster_->Stop();
  std::this_thread::sleep_for(3s);
  // Requests made while it is surely away.
  Step away = RunStep(-1);
  EXPECT_EQ(away.write_status, 503);
  EXPECT_EQ(away.read_status, 503);
  HttpReply profile = client_->Get("/api/v1/auth/validate");
  EXPECT_EQ(profile.status, 503) << profile.body;
  HttpReply body = client_->Get("/api/v1/customers");
  EXPECT_EQ(body.Json(), json::parse(R"({"success":false,"data":null,"errors":[
      {"code":"503","entity":"","cause":"Service temporarily unavailable"}]})"));
  cluster_->Start();
  stop = true;
  load.join();
  for (const Step& s : during) {
    for (int status : {s.write_status, s.read_status}) {
      EXPECT_TRUE(status == 200 || status == 503) << "answered " << status;
    }
  }
  WaitUntilServing();
  ExpectAllSucceed(30, "after the database came back");
  ExpectNoAcknowledgedWriteMissing();
}

// A restart ends every pooled session; none of them may fail a request afterwards.
TEST_F(FaultsTest, DatabaseRestartedUnderLoad) {
  std::atomic<bool> stop{false};
  std::vector<Step> during;
  std::thread load([&] { during = Load(4, stop); });
  std::this_thread::sleep_for(1s);
  stop = true;
  load.join();
  // The pool now holds idle sessions; the restart ends all of them.
  cluster_->Restart();
  ExpectAllSucceed(30, "after a restart");
  for (const Step& s : during) EXPECT_EQ(s.write_status, 200);
  ExpectNoAcknowledgedWriteMissing();
}

// Orders are written in a transaction and reports read several statements: after a restart
// neither may fail on a pooled session that the restart ended.
TEST_F(FaultsTest, OrdersAndReportsSucceedRightAfterARestart) {
  const std::string product = SeedProduct();
  std::atomic<bool> stop{false};
  std::thread load([&] { Load(6, stop); });  // fills the pool with sessions
  std::this_thread::sleep_for(1s);
  stop = true;
  load.join();
  cluster_->Restart();
  const json order = {{"outlet_id", outlet_},
                      {"order_type", "takeaway"},
                      {"order_items", {{{"product_id", product}, {"quantity", 2}}}}};
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE(i);
    HttpReply created = client_->Post("/api/v1/orders", order);
    ASSERT_EQ(created.status, 200) << created.body;
    const std::string id = created.Json()["data"]["id"].get<std::string>();
    EXPECT_EQ(client_
                  ->Post("/api/v1/orders/" + id + "/add-items",
                         json{{"order_items", order["order_items"]}})
                  .status,
              200);
    EXPECT_EQ(
        client_->Get("/api/v1/analytics/dashboard?date_from=01-01-2020&date_to=31-12-2099").status,
        200);
  }
}

// Sessions ended by an operator (pg_terminate_backend) are replaced without a failed request.
TEST_F(FaultsTest, BackendsTerminated) {
  ExpectAllSucceed(10, "before");
  Exec(
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = 'korvel' AND "
      "pid <> pg_backend_pid() AND backend_type = 'client backend'");
  std::this_thread::sleep_for(200ms);
  ExpectAllSucceed(30, "after the sessions were terminated");
  ExpectNoAcknowledgedWriteMissing();
}

// The server killed in the middle of onboardings (organization, outlet and admin in one
// transaction): every organization has its outlet and its admin, or is not there at all.
TEST_F(FaultsTest, KilledDuringWritesLeavesNothingHalfWritten) {
  std::atomic<bool> stop{false};
  std::atomic<int> acknowledged{0};
  std::mutex ids_mu;
  std::vector<std::string> organizations;
  std::vector<std::thread> threads;
  for (int w = 0; w < 4; ++w) {
    threads.emplace_back([&, w] {
      TestClient client(server_->Port());
      client.SetReadTimeout(10s);
      for (int i = 0; !stop; ++i) {
        std::string tag = std::to_string(w) + "-" + std::to_string(i) + "-" +
                          util::Uuid::NewV4().ToString().substr(0, 8);
        HttpReply r = client.Post("/api/v1/organizations",
                                  json{{"organization_name", "Kill " + tag},
                                       {"organization_email", "office-" + tag + "@example.com"},
                                       {"organization_phone_number", "+14155550100"},
                                       {"plan_type", "basic"},
                                       {"admin_name", "Admin " + tag},
                                       {"admin_email", "admin-" + tag + "@example.com"},
                                       {"admin_password", "secret-" + tag},
                                       {"outlet_name", "Outlet " + tag},
                                       {"outlet_address", "1 Road"},
                                       {"outlet_timezone", "UTC"},
                                       {"outlet_currency", "usd"}});
        if (r.status == 200) {
          ++acknowledged;
          std::lock_guard lock(ids_mu);
          organizations.push_back(r.Json()["data"]["organization"]["id"].get<std::string>());
        }
      }
    });
  }
  std::this_thread::sleep_for(1500ms);
  server_->Signal(SIGKILL);
  server_->WaitExit(10s);
  stop = true;
  for (auto& t : threads) t.join();
  EXPECT_GT(acknowledged.load(), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM organizations o WHERE name LIKE 'Kill %' AND ("
                  "NOT EXISTS (SELECT 1 FROM outlets WHERE organization_id = o.id) OR "
                  "NOT EXISTS (SELECT 1 FROM users WHERE organization_id = o.id))"),
            0);
  std::string list;
  for (const auto& id : organizations) list += (list.empty() ? "'" : ",'") + id + "'";
  if (!list.empty()) {
    EXPECT_EQ(Count("SELECT count(*) FROM organizations WHERE id IN (" + list + ")"),
              static_cast<int64_t>(organizations.size()));
  }
}

// The server killed while orders are taken and extended (each order and its lines, or the
// order's new totals and its new lines, in one transaction): every order's subtotal is the sum
// of the lines it has, and every acknowledged order and line is there.
TEST_F(FaultsTest, KilledDuringOrderWritesLeavesEveryOrderWhole) {
  const std::string product = SeedProduct();
  const json line = {{"product_id", product}, {"quantity", 1}};
  std::atomic<bool> stop{false};
  std::mutex mu;
  std::map<std::string, int64_t> acknowledged;  // order id -> lines acknowledged
  std::vector<std::thread> threads;
  for (int w = 0; w < 4; ++w) {
    threads.emplace_back([&] {
      TestClient client(server_->Port());
      client.SetToken(client_->Token());
      client.SetReadTimeout(10s);
      while (!stop) {
        HttpReply created =
            client.Post("/api/v1/orders", json{{"outlet_id", outlet_},
                                               {"order_type", "dine_in"},
                                               {"order_items", {line, line, line}}});
        if (created.status != 200) continue;
        const std::string id = created.Json()["data"]["id"].get<std::string>();
        {
          std::lock_guard lock(mu);
          acknowledged[id] = 3;
        }
        HttpReply added =
            client.Post("/api/v1/orders/" + id + "/add-items", json{{"order_items", {line, line}}});
        if (added.status == 200) {
          std::lock_guard lock(mu);
          acknowledged[id] = 5;
        }
      }
    });
  }
  std::this_thread::sleep_for(1500ms);
  server_->Signal(SIGKILL);
  server_->WaitExit(10s);
  stop = true;
  for (auto& t : threads) t.join();
  EXPECT_GT(acknowledged.size(), 0u);
  const std::string org = "'" + organization_ + "'";
  EXPECT_EQ(Count("SELECT count(*) FROM orders o WHERE organization_id = " + org +
                  " AND (subtotal <> (SELECT coalesce(sum(total_price), 0) FROM order_items "
                  "WHERE order_id = o.id) OR (SELECT count(*) FROM order_items WHERE order_id = "
                  "o.id) NOT IN (3, 5))"),
            0);
  for (const auto& [id, lines] : acknowledged) {
    EXPECT_GE(Count("SELECT count(*) FROM order_items WHERE order_id = '" + id + "'"), lines) << id;
  }
}

// The server killed while orders are taken and paid (each payment and its journal record in
// one transaction): every payment has exactly one record and every record its payment, every
// acknowledged payment is there, and the outlet's chain verifies.
TEST_F(FaultsTest, KilledDuringPaymentsLeavesTheJournalWhole) {
  const std::string product = SeedProduct();
  const std::string method = util::Uuid::NewV4().ToString();
  Exec(
      "INSERT INTO payment_methods (id, organization_id, name, type, is_active, created_at, "
      "updated_at) VALUES ('" +
      method + "', '" + organization_ + "', 'Cash', 'cash', true, now(), now())");
  std::atomic<bool> stop{false};
  std::mutex mu;
  std::vector<std::string> acknowledged;
  std::vector<std::thread> threads;
  for (int w = 0; w < 4; ++w) {
    threads.emplace_back([&] {
      TestClient client(server_->Port());
      client.SetToken(client_->Token());
      client.SetReadTimeout(10s);
      while (!stop) {
        HttpReply created = client.Post(
            "/api/v1/orders", json{{"outlet_id", outlet_},
                                   {"order_type", "dine_in"},
                                   {"order_items", {{{"product_id", product}, {"quantity", 2}}}}});
        if (created.status != 200) continue;
        HttpReply paid = client.Post(
            "/api/v1/payments", json{{"order_id", created.Json()["data"]["id"].get<std::string>()},
                                     {"payment_method_id", method},
                                     {"amount", created.Json()["data"]["total_amount"]}});
        if (paid.status == 200) {
          std::lock_guard lock(mu);
          acknowledged.push_back(paid.Json()["data"]["id"].get<std::string>());
        }
      }
    });
  }
  std::this_thread::sleep_for(1500ms);
  server_->Signal(SIGKILL);
  server_->WaitExit(10s);
  stop = true;
  for (auto& t : threads) t.join();
  ASSERT_GT(acknowledged.size(), 0u);
  const std::string outlet = "'" + outlet_ + "'";
  const std::string payments =
      "SELECT p.id FROM payments p JOIN orders o ON o.id = p.order_id WHERE o.outlet_id = " +
      outlet;
  EXPECT_EQ(Count("SELECT count(*) FROM (" + payments +
                  ") p WHERE (SELECT count(*) FROM journal_records r WHERE r.outlet_id = " +
                  outlet + " AND r.record_id = p.id) <> 1"),
            0);
  EXPECT_EQ(Count("SELECT count(*) FROM journal_records WHERE outlet_id = " + outlet +
                  " AND record_id NOT IN (" + payments + ")"),
            0);
  std::string list;
  for (const auto& id : acknowledged) list += (list.empty() ? "'" : ",'") + id + "'";
  EXPECT_EQ(Count("SELECT count(*) FROM journal_records WHERE record_id IN (" + list + ")"),
            static_cast<int64_t>(acknowledged.size()));

  ServerOptions options;
  options.args = {"verify-journal", "--outlet", outlet_};
  ServerProcess verify(cluster_->Config(), options);
  EXPECT_EQ(verify.StartExpectingExit(60s), 0) << verify.Stdout() << verify.Stderr();
  EXPECT_NE(verify.Stdout().find(": verified, last seq "), std::string::npos) << verify.Stdout();
}

}  // namespace
}  // namespace korvel::testing
