// The Idempotency-Key header on settlement writes: replay of the stored reply, refusal of a
// reused key with another body, of a malformed key and of a key whose first request still
// runs, scoping per organization and route, and forgetting after a day.

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/settlement_fixture.h"

namespace korvel::testing {
namespace {

using nlohmann::json;

class IdempotencyTest : public SettlementSuite {
 protected:
  static RequestHeaders Key(const std::string& key) { return {{"Idempotency-Key", key}}; }
  static int64_t Payments(const std::string& order_id) {
    return Db().Count("SELECT count(*) FROM payments WHERE order_id = '" + order_id + "'");
  }
};

TEST_F(IdempotencyTest, ARepeatGetsTheStoredReplyAndChangesNothing) {
  Tenant t = NewTenant();
  const std::string method = NewPaymentMethod(t);
  OrderRows o = NewOrder(t, {{NewProduct(t, "Tea"), 1, 100}});

  HttpReply first = Pay(t, o.id, method, 40, json::object(), Key("k-1"));
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_FALSE(first.HasHeader("Idempotent-Replayed"));
  // The same object written in another key order is the same body.
  HttpReply repeat = t.client->Post("/api/v1/payments",
                                    Body("{\"amount\": 40, \"payment_method_id\": \"" + method +
                                         "\", \"order_id\": \"" + o.id + "\"}"),
                                    Key("k-1"));
  EXPECT_EQ(repeat.status, 200);
  EXPECT_EQ(repeat.body, first.body);
  EXPECT_EQ(repeat.Header("Idempotent-Replayed"), "true");
  EXPECT_EQ(Payments(o.id), 1);

  HttpReply other_body = Pay(t, o.id, method, 41, json::object(), Key("k-1"));
  EXPECT_EQ(other_body.status, 422);
  EXPECT_EQ(Code(other_body), "idempotency_key_reused");
  EXPECT_EQ(Payments(o.id), 1);

  // The key belongs to the route and the organization: elsewhere it is new.
  HttpReply void_with_key =
      t.client->Post("/api/v1/orders/void",
                     json{{"order_id", o.id}, {"reason", "x"}, {"type", "ALL"}}, Key("k-1"));
  EXPECT_EQ(void_with_key.status, 200) << void_with_key.body;
  Tenant other = NewTenant();
  OrderRows theirs = NewOrder(other, {{NewProduct(other, "Tea"), 1, 40}});
  HttpReply same_key_elsewhere =
      Pay(other, theirs.id, NewPaymentMethod(other), 40, json::object(), Key("k-1"));
  EXPECT_EQ(same_key_elsewhere.status, 200) << same_key_elsewhere.body;
  EXPECT_FALSE(same_key_elsewhere.HasHeader("Idempotent-Replayed"));
}

// Parallel retries of one new order with one key create one order and all get its reply.
TEST_F(IdempotencyTest, RetriesOfANewOrderCreateItOnce) {
  Tenant t = NewTenant();
  const json body = {
      {"outlet_id", t.outlet_id},
      {"order_type", "takeaway"},
      {"order_items", json::array({{{"product_id", NewProduct(t, "Tea")}, {"quantity", 2}}})}};
  std::vector<HttpReply> replies(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < replies.size(); ++i) {
    threads.emplace_back(
        [&, i] { replies[i] = t.client->Post("/api/v1/orders", body, Key("new-order-1")); });
  }
  for (auto& th : threads) th.join();
  for (const auto& r : replies) {
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.body, replies[0].body);
  }
  EXPECT_EQ(
      Db().Count("SELECT count(*) FROM orders WHERE organization_id = '" + t.organization_id + "'"),
      1);
  HttpReply later = t.client->Post("/api/v1/orders", body, Key("new-order-1"));
  EXPECT_EQ(later.body, replies[0].body);
  EXPECT_EQ(later.Header("Idempotent-Replayed"), "true");
}

TEST_F(IdempotencyTest, AFailedRequestStoresNothingSoItsRetryRuns) {
  Tenant t = NewTenant();
  const std::string method = NewPaymentMethod(t);
  OrderRows o = NewOrder(t, {{NewProduct(t, "Tea"), 1, 10}});
  Db().Exec("UPDATE orders SET is_void = true WHERE id = '" + o.id + "'");
  EXPECT_EQ(Pay(t, o.id, method, 10, json::object(), Key("retry")).status, 500);
  Db().Exec("UPDATE orders SET is_void = false WHERE id = '" + o.id + "'");
  HttpReply retry = Pay(t, o.id, method, 10, json::object(), Key("retry"));
  EXPECT_EQ(retry.status, 200) << retry.body;
  EXPECT_FALSE(retry.HasHeader("Idempotent-Replayed"));
}

TEST_F(IdempotencyTest, MalformedKeysAreRefused) {
  Tenant t = NewTenant();
  const std::string method = NewPaymentMethod(t);
  OrderRows o = NewOrder(t, {{NewProduct(t, "Tea"), 1, 10}});
  for (const std::string& key : {std::string(256, 'k'), std::string("tab\tkey"),
                                 std::string("del\x7f"), std::string("caf\xc3\xa9")}) {
    SCOPED_TRACE(key.size());
    HttpReply r = Pay(t, o.id, method, 10, json::object(), Key(key));
    EXPECT_EQ(r.status, 400) << r.body;
    // A DEL byte is no valid header text at all: the transport refuses the request before
    // any route sees it, with a plain-text 400.
    if (key.find('\x7f') == std::string::npos) {
      EXPECT_EQ(r.Json()["success"], false);
    }
  }
  EXPECT_EQ(Payments(o.id), 0);
  EXPECT_EQ(Pay(t, o.id, method, 10, json::object(), Key(std::string(255, 'k'))).status, 200);
}

// A repeat whose first request holds the key longer than the wait answers 409; here the first
// request is an open transaction that inserted the key.
TEST_F(IdempotencyTest, ARepeatWhileTheFirstStillRunsAnswersConflict) {
  Tenant t = NewTenant();
  const std::string method = NewPaymentMethod(t);
  OrderRows o = NewOrder(t, {{NewProduct(t, "Tea"), 1, 10}});
  pqxx::connection conn(Db().ConnectionString());
  pqxx::work holder(conn);
  holder.exec(
      "INSERT INTO idempotency_keys (organization_id, route, key, request_hash, "
      "response_status, response_body, created_at) VALUES ('" +
      t.organization_id + "', 'POST /api/v1/payments', 'slow', 'h', 0, '', now())");
  HttpReply r = Pay(t, o.id, method, 10, json::object(), Key("slow"));
  EXPECT_EQ(r.status, 409) << r.body;
  EXPECT_EQ(Code(r), "idempotency_key_in_use");
  holder.abort();
  EXPECT_EQ(Payments(o.id), 0);
}

TEST_F(IdempotencyTest, KeysOlderThanADayAreForgotten) {
  Tenant t = NewTenant();
  const std::string method = NewPaymentMethod(t);
  OrderRows o = NewOrder(t, {{NewProduct(t, "Tea"), 1, 10}});
  Db().Exec(
      "INSERT INTO idempotency_keys (organization_id, route, key, request_hash, "
      "response_status, response_body, created_at) VALUES ('" +
      t.organization_id +
      "', 'POST /api/v1/payments', 'old', 'other', 200, '{}', "
      "now() - interval '25 hours')");
  HttpReply r = Pay(t, o.id, method, 10, json::object(), Key("old"));
  EXPECT_EQ(r.status, 200) << r.body;
  EXPECT_FALSE(r.HasHeader("Idempotent-Replayed"));
  EXPECT_EQ(Payments(o.id), 1);
  EXPECT_EQ(Db().Count("SELECT count(*) FROM idempotency_keys WHERE created_at < now() - "
                       "interval '24 hours'"),
            0);
}

}  // namespace
}  // namespace korvel::testing
