// Settlement under concurrent tills: the order lock keeps payments within the total and
// completes an order once, the payment lock refunds a payment once, the stock lock loses no
// change, and one Idempotency-Key creates one payment however often it is sent.

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/settlement_fixture.h"

namespace korvel::testing {
namespace {

using nlohmann::json;

// Each test prepares its stock and orders first, then has Together release many threads at the
// payment or refund route and counts the replies with status 200. Together joins its threads
// before it returns, so payments, movements and stock are read only once all requests have ended.
// The expected figures are exact, so a lost change and a doubled one both fail.
class SettlementConcurrencyTest : public SettlementSuite {
 protected:
  // Runs fn(i) for i in [0, n) on n threads started together.
  template <class Fn>
  static void Together(int n, Fn fn) {
    // Threads spin on this flag until all n exist; otherwise the first could finish before the
    // last one starts and nothing would overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    threads.reserve(n);
    for (int i = 0; i < n; ++i) {
      // The references to go and fn stay valid because of the join below, while i is copied since
      // the loop goes on changing it.
      threads.emplace_back([&, i] {
        while (!go.load()) std::this_thread::yield();
        // All threads share one fn, so a caller must collect results in atomics or in a separate
        // slot per i.
        fn(i);
      });
    }
    go = true;
    for (auto& th : threads) th.join();
  }
};

// Four rounds, so that a lost serialisation shows even when one round happens not to race.
TEST_F(SettlementConcurrencyTest, ParallelFullPaymentsCompleteTheOrderOnce) {
  Tenant t = NewTenant();
  const std::string a = NewProduct(t, "A");
  const std::string b = NewProduct(t, "B");
  SetStock(t, a, 1000);
  SetStock(t, b, 1000);
  const std::string method = NewPaymentMethod(t);
  for (int round = 1; round <= 4; ++round) {
    SCOPED_TRACE(round);
    // The total is 2 * 10 + 1 * 30 = 50, so any one of the 64 payments settles the order alone.
    OrderRows o = NewOrder(t, {{a, 2, 10}, {b, 1, 30}});
    std::atomic<int> ok{0};
    Together(64, [&](int) {
      if (Pay(t, o.id, method, 50).status == 200) ++ok;
    });
    EXPECT_EQ(ok.load(), 1);
    EXPECT_EQ(Db().Count("SELECT count(*) FROM payments WHERE order_id = '" + o.id + "'"), 1);
    // One sale movement is written per order line, so completing the order twice would give 4.
    EXPECT_EQ(Movements(o.id, "sale"), 2);
    // Stock carries over between rounds: after round 3, A is at 994 and B at 997.
    EXPECT_EQ(Stock(t, a), 1000 - 2 * round);
    EXPECT_EQ(Stock(t, b), 1000 - round);
  }
}

TEST_F(SettlementConcurrencyTest, ParallelSplitPaymentsNeverExceedTheTotal) {
  Tenant t = NewTenant();
  const std::string method = NewPaymentMethod(t);
  const std::string p = NewProduct(t, "Split");
  SetStock(t, p, 100);
  // The total is 4 * 25 = 100, so exactly ten payments of 10 fit and the other 22 must be refused.
  OrderRows o = NewOrder(t, {{p, 4, 25}});
  std::atomic<int> ok{0};
  Together(32, [&](int) {
    if (Pay(t, o.id, method, 10).status == 200) ++ok;
  });
  EXPECT_EQ(ok.load(), 10);
  EXPECT_EQ(Db().Count("SELECT SUM(amount)::bigint FROM payments WHERE order_id = '" + o.id + "'"),
            100);
  EXPECT_EQ(Row("orders", o.id)["payment_status"], "completed");
  // Stock leaves once for the whole order, not once per partial payment.
  EXPECT_EQ(Movements(o.id, "sale"), 1);
  EXPECT_EQ(Stock(t, p), 96);
}

TEST_F(SettlementConcurrencyTest, ParallelRefundsOfOnePaymentRefundItOnce) {
  Tenant t = NewTenant();
  const std::string p = NewProduct(t, "Refunded");
  SetStock(t, p, 100);
  const std::string method = NewPaymentMethod(t);
  for (int round = 1; round <= 4; ++round) {
    SCOPED_TRACE(round);
    OrderRows o = NewOrder(t, {{p, 4, 25}});
    HttpReply paid = Pay(t, o.id, method, 100);
    ASSERT_EQ(paid.status, 200);
    const std::string payment = paid.Json()["data"]["id"];
    std::atomic<int> ok{0};
    Together(8, [&](int) {
      if (RefundPayment(t, payment, 100).status == 200) ++ok;
    });
    EXPECT_EQ(ok.load(), 1);
    // The sale takes stock to 96 and the refund brings it back to 100; a second refund would show
    // as 104.
    EXPECT_EQ(Stock(t, p), 100);
    EXPECT_EQ(Movements(o.id, "refund"), 1);
    EXPECT_DOUBLE_EQ(Row("orders", o.id)["refund_amount"].get<double>(), 100);
  }
}

// 100 sales and 100 refunds of one product run at once; every one of them must be counted.
TEST_F(SettlementConcurrencyTest, ParallelSalesAndRefundsOfOneProductLoseNoStockChange) {
  Tenant t = NewTenant();
  const std::string method = NewPaymentMethod(t);
  const std::string p = NewProduct(t, "Busy");
  SetStock(t, p, 1000);
  std::vector<std::string> to_pay, to_refund;
  // Only the paid order of each pass takes stock, 2 units each, which leaves 1000 - 200 = 800.
  for (int i = 0; i < 100; ++i) {
    OrderRows sold = NewOrder(t, {{p, 2, 5}});
    HttpReply r = Pay(t, sold.id, method, 10);
    ASSERT_EQ(r.status, 200) << r.body;
    to_refund.push_back(r.Json()["data"]["id"]);
    to_pay.push_back(NewOrder(t, {{p, 1, 5}}).id);
  }
  const int64_t initial = Stock(t, p);
  ASSERT_EQ(initial, 800);
  std::atomic<int> sold{0}, restored{0};
  Together(200, [&](int i) {
    // Threads 6 and 7 both use index 3, one to pay and one to refund, so each prepared entry is
    // used exactly once.
    if (i % 2 == 0) {
      if (Pay(t, to_pay[i / 2], method, 5).status == 200) sold += 1;
    } else if (RefundPayment(t, to_refund[i / 2], 10).status == 200) {
      restored += 2;
    }
  });
  EXPECT_EQ(sold.load(), 100);
  EXPECT_EQ(restored.load(), 200);
  // With all requests counted this is 800 - 100 + 200 = 900.
  EXPECT_EQ(Stock(t, p), initial - sold.load() + restored.load());
}

TEST_F(SettlementConcurrencyTest, ParallelRetriesWithOneKeyCreateOnePaymentAndOneReply) {
  Tenant t = NewTenant();
  const std::string p = NewProduct(t, "Retried");
  SetStock(t, p, 10);
  const std::string method = NewPaymentMethod(t);
  OrderRows o = NewOrder(t, {{p, 1, 30}});
  // Sized in advance so that each thread writes its own element without a lock.
  std::vector<HttpReply> replies(16);
  Together(16, [&](int i) {
    replies[i] = Pay(t, o.id, method, 30, json::object(), {{"Idempotency-Key", "till-7-sale-1"}});
  });
  EXPECT_EQ(Db().Count("SELECT count(*) FROM payments WHERE order_id = '" + o.id + "'"), 1);
  EXPECT_EQ(Stock(t, p), 9);
  int replayed = 0;
  for (const auto& r : replies) {
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.body, replies[0].body);
    if (r.Header("Idempotent-Replayed") == "true") ++replayed;
  }
  // One request creates the payment and the other 15 get its stored reply. Any thread may be that
  // one, so the test counts headers and doesn't look at a fixed index.
  EXPECT_EQ(replayed, 15);
}

}  // namespace
}  // namespace korvel::testing
