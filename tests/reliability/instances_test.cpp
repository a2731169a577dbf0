// Three instances of the service on one database behind nginx: everything that must hold
// between requests lives in PostgreSQL, so order numbers stay unique per outlet and month
// whichever instance draws them, one Idempotency-Key sent to two instances at once has one
// effect, and instances restarted one after another under load lose no acknowledged write
// and make nginx answer no request with an error.

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/fresh_tenant.h"
#include "tests/support/deployments.h"
#include "tests/support/http_client.h"
#include "tests/support/test_database.h"

namespace korvel::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class ManyInstancesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    database_ = new TestDatabase();
    balancer_ = new Balancer(database_->Config(), 3);
  }
  static void TearDownTestSuite() {
    delete balancer_;
    delete database_;
    balancer_ = nullptr;
    database_ = nullptr;
  }

  void SetUp() override {
    client_ = std::make_unique<TestClient>(balancer_->Port());
    client_->SetReadTimeout(30s);
    tenant_ = MakeTenant(database_->ConnectionString(), *client_);
  }

  // A client of one instance, bypassing nginx, signed in as the tenant's admin.
  TestClient Direct(size_t instance) const {
    TestClient client(balancer_->Instance(instance).Port());
    client.SetToken(tenant_.token);
    return client;
  }

  // Runs fn(i) for i in [0, n) on n threads started together.
  template <class Fn>
  static void Together(int n, Fn fn) {
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) {
      threads.emplace_back([&, i] {
        while (!go.load()) std::this_thread::yield();
        fn(i);
      });
    }
    go = true;
    for (auto& t : threads) t.join();
  }

  static inline TestDatabase* database_ = nullptr;
  static inline Balancer* balancer_ = nullptr;
  std::unique_ptr<TestClient> client_;
  FreshTenant tenant_;
};

// Orders taken at once through nginx land on all three instances, and every outlet still
// counts its month from 1 without a gap or a repeat.
TEST_F(ManyInstancesTest, OrderNumbersStayUniquePerOutletAcrossInstances) {
  const std::string second_outlet = util::Uuid::NewV4().ToString();
  database_->Exec(
      "INSERT INTO outlets (id, organization_id, name, currency, is_active, created_at, "
      "updated_at) VALUES ('" +
      second_outlet + "', '" + tenant_.organization_id + "', 'Second', 'USD', true, now(), now())");
  const size_t log_start = balancer_->AccessLog().size();
  constexpr int kOrders = 60;
  std::vector<HttpReply> replies(kOrders);
  Together(kOrders, [&](int i) {
    json body = OrderBody(tenant_);
    if (i % 2 == 1) body["outlet_id"] = second_outlet;
    replies[i] = client_->Post("/api/v1/orders", body);
  });
  std::map<std::string, std::set<std::string>> numbers;  // outlet -> numbers
  for (const auto& r : replies) {
    ASSERT_EQ(r.status, 200) << r.body;
    json data = r.Json()["data"];
    numbers[data["outlet_id"].get<std::string>()].insert(data["order_number"].get<std::string>());
  }
  ASSERT_EQ(numbers.size(), 2u);
  for (const auto& [outlet, drawn] : numbers) {
    SCOPED_TRACE(outlet);
    ASSERT_EQ(drawn.size(), static_cast<size_t>(kOrders / 2));  // no number twice
    std::set<int> sequence;
    for (const auto& number : drawn)
      sequence.insert(std::stoi(number.substr(number.rfind('/') + 1)));
    EXPECT_EQ(*sequence.begin(), 1);
    EXPECT_EQ(*sequence.rbegin(), kOrders / 2);  // and none left out
  }
  std::set<std::string> instances;
  auto log = balancer_->AccessLog();
  for (size_t i = log_start; i < log.size(); ++i) {
    if (log[i].starts_with("200 POST /api/v1/orders ")) {
      instances.insert(log[i].substr(std::string("200 POST /api/v1/orders ").size()));
    }
  }
  EXPECT_EQ(instances.size(), 3u) << "the orders were not spread over the instances";
}

// The same retried request reaching two instances at the same moment runs once: both get the
// one stored reply, and there is one order or one payment.
TEST_F(ManyInstancesTest, OneKeySentToTwoInstancesAtOnceHasOneEffect) {
  const TestClient first = Direct(0);
  const TestClient second = Direct(1);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    const std::string key = "till-" + std::to_string(round) + "-" + tenant_.organization_id;
    HttpReply orders[2];
    Together(2, [&](int i) {
      orders[i] = (i == 0 ? first : second)
                      .Post("/api/v1/orders", OrderBody(tenant_, 2), {{"Idempotency-Key", key}});
    });
    ASSERT_EQ(orders[0].status, 200) << orders[0].body;
    ASSERT_EQ(orders[1].status, 200) << orders[1].body;
    EXPECT_EQ(orders[0].body, orders[1].body);
    const std::string order_id = orders[0].Json()["data"]["id"].get<std::string>();
    const double total = orders[0].Json()["data"]["total_amount"].get<double>();
    EXPECT_EQ(database_->Count("SELECT count(*) FROM orders WHERE organization_id = '" +
                               tenant_.organization_id + "'"),
              round + 1);

    HttpReply payments[2];
    const json pay = {{"order_id", order_id},
                      {"payment_method_id", tenant_.payment_method_id},
                      {"amount", total}};
    Together(2, [&](int i) {
      payments[i] =
          (i == 0 ? first : second).Post("/api/v1/payments", pay, {{"Idempotency-Key", key}});
    });
    ASSERT_EQ(payments[0].status, 200) << payments[0].body;
    ASSERT_EQ(payments[1].status, 200) << payments[1].body;
    EXPECT_EQ(payments[0].body, payments[1].body);
    EXPECT_NE(payments[0].HasHeader("Idempotent-Replayed"),
              payments[1].HasHeader("Idempotent-Replayed"));
    EXPECT_EQ(database_->Count("SELECT count(*) FROM payments WHERE order_id = '" + order_id + "'"),
              1);
    EXPECT_EQ(database_->Count("SELECT count(*) FROM inventory_movements WHERE order_id = '" +
                               order_id + "'"),
              1);
  }
}

// One instance after the other is stopped with SIGTERM and started again while tills keep
// ordering and paying through nginx. Every request gets its answer from an instance (none is
// answered by nginx itself, none fails), and every order and payment acknowledged is stored.
TEST_F(ManyInstancesTest, RollingRestartUnderLoadLosesNothing) {
  std::atomic<bool> stop{false};
  std::mutex mu;
  std::map<int, int> statuses;  // status (0: no reply) -> count
  std::vector<std::string> failures;
  std::vector<std::string> orders;
  std::vector<std::string> payments;
  auto note = [&](const char* what, const HttpReply& r) {
    std::lock_guard lock(mu);
    ++statuses[r.status];
    if (r.status != 200 && failures.size() < 10) {
      failures.push_back(std::string(what) + " " + std::to_string(r.status) + " " + r.body +
                         r.error);
    }
  };
  std::vector<std::thread> tills;
  for (int w = 0; w < 12; ++w) {
    tills.emplace_back([&] {
      while (!stop) {
        HttpReply created = client_->Post("/api/v1/orders", OrderBody(tenant_));
        note("order", created);
        if (created.status != 200) continue;
        const json order = created.Json()["data"];
        {
          std::lock_guard lock(mu);
          orders.push_back(order["id"].get<std::string>());
        }
        HttpReply paid =
            client_->Post("/api/v1/payments", json{{"order_id", order["id"]},
                                                   {"payment_method_id", tenant_.payment_method_id},
                                                   {"amount", order["total_amount"]}});
        note("payment", paid);
        if (paid.status == 200) {
          std::lock_guard lock(mu);
          payments.push_back(paid.Json()["data"]["id"].get<std::string>());
        }
        note("read", client_->Get("/api/v1/orders/" + order["id"].get<std::string>()));
      }
    });
  }
  std::this_thread::sleep_for(1s);
  for (size_t i = 0; i < balancer_->Size(); ++i) {
    ServerProcess& instance = balancer_->Instance(i);
    instance.Signal(SIGTERM);
    auto exit_status = instance.WaitExit(35s);
    ASSERT_TRUE(exit_status.has_value()) << "instance " << i << " did not stop";
    EXPECT_EQ(*exit_status, 0) << instance.Stderr();
    instance.Start();
    std::this_thread::sleep_for(1s);
  }
  stop = true;
  for (auto& t : tills) t.join();

  int answered = 0;
  std::string seen;
  for (const auto& [status, count] : statuses) {
    answered += count;
    seen += " " + std::to_string(status) + ":" + std::to_string(count);
  }
  std::printf("rolling restart: %d requests, statuses%s\n", answered, seen.c_str());
  EXPECT_EQ(statuses[200], answered) << "statuses" << seen << "; first failures:\n"
                                     << [&] {
                                          std::string text;
                                          for (const auto& f : failures) text += f + "\n";
                                          return text;
                                        }();
  ASSERT_GT(payments.size(), 30u) << "too little load to show anything";
  auto quoted = [](const std::vector<std::string>& ids) {
    std::string list;
    for (const auto& id : ids) list += (list.empty() ? "'" : ",'") + id + "'";
    return list;
  };
  EXPECT_EQ(database_->Count("SELECT count(*) FROM orders WHERE id IN (" + quoted(orders) + ")"),
            static_cast<int64_t>(orders.size()));
  EXPECT_EQ(
      database_->Count("SELECT count(*) FROM payments WHERE id IN (" + quoted(payments) + ")"),
      static_cast<int64_t>(payments.size()));
  EXPECT_EQ(database_->Count("SELECT 100000 - quantity FROM inventory WHERE product_id = '" +
                             tenant_.product_id + "'"),
            static_cast<int64_t>(payments.size()));
}

}  // namespace
}  // namespace korvel::testing
