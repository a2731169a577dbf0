// The sync route under what a till or an attacker can send: bodies and sales that break its
// rules, another organization's records and ids, one sale handed in by several connections at
// once, and a server stopped in the middle of a batch.

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/sync_fixture.h"
#include "tests/support/server_process.h"

namespace korvel::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class SyncReliabilityTest : public SyncSuite {
 protected:
  // Counts of the rows a set of sales left: orders, lines, payments and sale ledger rows.
  struct Rows {
    int64_t orders, items, payments, sales;
    bool operator==(const Rows&) const = default;
  };
  static Rows RowsOf(const json& sales) {
    std::string ids;
    for (const auto& sale : sales) {
      ids += std::string(ids.empty() ? "" : ",") + "'" + sale["id"].get<std::string>() + "'";
    }
    const std::string of = " WHERE order_id IN (" + ids + ")";
    return {Db().Count("SELECT count(*) FROM orders WHERE id IN (" + ids + ")"),
            Db().Count("SELECT count(*) FROM order_items" + of),
            Db().Count("SELECT count(*) FROM payments" + of),
            Db().Count("SELECT count(*) FROM inventory_movements" + of +
                       " AND movement_type = 'sale'")};
  }
};

TEST_F(SyncReliabilityTest, BadBodiesAreRefusedWholeAndBadSalesOnTheirOwn) {
  Tenant t = NewTenant();
  const std::string tea = Product(t, "Tea", "4");
  const std::string cash = Method(t, "cash", "Cash");
  struct Whole {
    std::string name;
    std::string body;
    std::string code;
  };
  std::string many = "{\"orders\":[";
  for (int i = 0; i < 101; ++i) many += (i ? ",{\"id\":\"" : "{\"id\":\"") + Uuid() + "\"}";
  many += "]}";
  const std::vector<Whole> wholes = {
      {"not JSON", "{not json", "sync_invalid_body"},
      {"an array", "[]", "sync_invalid_body"},
      {"no orders", "{}", "sync_invalid_body"},
      {"orders not a list", R"({"orders":{}})", "sync_invalid_body"},
      {"a sale that is no object", R"({"orders":[1]})", "sync_invalid_body"},
      {"a sale without id", R"({"orders":[{"outlet_id":")" + t.outlet_id + "\"}]}",
       "sync_invalid_body"},
      {"a sale whose id is no UUID", R"({"orders":[{"id":"abc"}]})", "sync_invalid_body"},
      {"deep nesting",
       R"({"orders":[{"id":")" + Uuid() + R"(","notes":)" + std::string(100, '[') +
           std::string(100, ']') + "}]}",
       "sync_invalid_body"},
      {"no sale", R"({"orders":[]})", "sync_validation_failed"},
      {"101 sales", many, "sync_validation_failed"},
  };
  for (const auto& w : wholes) {
    SCOPED_TRACE(w.name);
    HttpReply r = t.client->Post("/api/v1/sync/orders", Body(w.body));
    EXPECT_EQ(r.status, 400) << r.body.substr(0, 300);
    EXPECT_EQ(Code(r), w.code) << r.body.substr(0, 300);
    EXPECT_EQ(r.Json()["errors"][0]["entity"], "SyncHandler::SyncOrders");
  }

  struct Bad {
    std::string name;
    std::string key;  // of the sale, or "items" / "payments" for their first element
    json value;
    std::string message;  // the reason; a binder's text need only name the field
  };
  const std::vector<Bad> bads = {
      {"quantity not a number", "items", json{{"quantity", "two"}}, "items[0].quantity"},
      {"quantity 0", "items", json{{"quantity", 0}},
       "items[0].quantity must be between 1 and 1000000"},
      {"no unit price", "items", json{{"unit_price", nullptr}}, "items[0].unit_price is required"},
      {"negative unit price", "items", json{{"unit_price", -1}},
       "items[0].unit_price cannot be negative"},
      {"unit price no column holds", "items", json{{"unit_price", 1e9}},
       "items[0].unit_price cannot exceed 99999999.99"},
      {"modifiers not a list of objects", "items", json{{"modifiers", json::object()}},
       "items[0].modifiers\" must be an array of objects"},
      {"a total no column holds", "items", json{{"quantity", 1000000}, {"unit_price", 99999999}},
       "order total cannot exceed 99999999.99"},
      {"payment of nothing", "payments", json{{"amount", 0}},
       "payments[0].amount must be greater than zero"},
      {"occurred_at not a time", "occurred_at", "yesterday",
       "occurred_at must be an RFC 3339 time with its offset"},
      {"occurred_at without its offset", "occurred_at", "2027-01-03T10:00:00",
       "occurred_at must be an RFC 3339 time with its offset"},
      {"no outlet", "outlet_id", nullptr, "outlet_id is required"},
      {"table number too long", "table_number", std::string(21, '7'),
       "table_number cannot exceed 20 characters"},
      {"discount above the total", "discount_amount", 5,
       "discount amount cannot exceed the order total"},
      {"no lines", "items", nullptr, "items must hold at least one line"},
  };
  json sales = json::array();
  const json good = Sale(t.outlet_id, {{tea, 1, 4}}, cash, Ago(1min));
  sales.push_back(good);
  for (const auto& b : bads) {
    json sale = Sale(t.outlet_id, {{tea, 1, 4}}, cash, Ago(1min));
    if ((b.key == "items" || b.key == "payments") && b.value.is_object()) {
      for (const auto& [k, v] : b.value.items()) sale[b.key][0][k] = v;
    } else {
      sale[b.key] = b.value;
    }
    sales.push_back(sale);
  }
  // Two payments of the sale under one id.
  json twice = Sale(t.outlet_id, {{tea, 2, 4}}, "", Ago(1min));
  const std::string payment = Uuid();
  twice["payments"] = {{{"id", payment}, {"payment_method_id", cash}, {"amount", 4}},
                       {{"id", payment}, {"payment_method_id", cash}, {"amount", 4}}};
  sales.push_back(twice);
  const json results = Results(Sync(*t.client, sales));
  ASSERT_EQ(results.size(), bads.size() + 2);
  EXPECT_EQ(results[0]["result"], "created") << results[0].dump();
  for (size_t i = 0; i < bads.size(); ++i) {
    SCOPED_TRACE(bads[i].name);
    const json& r = results[i + 1];
    EXPECT_EQ(r["result"], "rejected");
    EXPECT_EQ(r["error"]["code"], "sync_invalid_order") << r.dump();
    EXPECT_NE(r["error"]["message"].get<std::string>().find(bads[i].message), std::string::npos)
        << r.dump();
  }
  EXPECT_EQ(results.back()["error"]["message"], "payments[1].id names another payment of the sale");
  EXPECT_EQ(RowsOf(sales), (Rows{1, 1, 1, 1}));
  EXPECT_EQ(TestClient(Port()).Get("/health").status, 200);
}

// Another organization's records named in a sale are refused exactly as ids of no record are,
// and its order and payment ids are refused with a text that says nothing of them; nothing of
// it changes, and none of the caller's rows comes to point at it.
TEST_F(SyncReliabilityTest, AnotherOrganizationsRecordsAreRefusedLikeMissingOnes) {
  Tenant a = NewTenant();
  Tenant b = NewTenant();
  const std::string a_tea = Product(a, "Tea", "4"), b_tea = Product(b, "Tea", "4");
  HttpReply variant = a.client->Post("/api/v1/products/" + a_tea + "/variants",
                                     json{{"name", "Large"}, {"price_modifier", 1}});
  ASSERT_EQ(variant.status, 200) << variant.body;
  const std::string a_variant = variant.Json()["data"]["id"];
  const std::string a_cash = Method(a, "cash", "Cash"), b_cash = Method(b, "cash", "Cash");
  HttpReply customer = a.client->Post("/api/v1/customers", json{{"name", "Ann"}});
  ASSERT_EQ(customer.status, 200) << customer.body;
  const std::string a_customer = customer.Json()["data"]["id"];
  const std::string a_session = OpenSession(a, 0);
  const json a_sale = Sale(a.outlet_id, {{a_tea, 1, 4}}, a_cash, Ago(1min));
  ASSERT_EQ(Results(Sync(*a.client, json::array({a_sale})))[0]["result"], "created");
  // An order of `a` rung up through the order routes, with its id.
  HttpReply rung = a.client->Post(
      "/api/v1/orders", json{{"outlet_id", a.outlet_id},
                             {"order_type", "takeout"},
                             {"order_items", {{{"product_id", a_tea}, {"quantity", 1}}}}});
  ASSERT_EQ(rung.status, 200) << rung.body;
  const std::string a_rung = rung.Json()["data"]["id"];
  const int64_t a_orders =
      Db().Count("SELECT count(*) FROM orders WHERE organization_id = '" + a.organization_id + "'");

  // Each case names `a`'s record in place of `b`'s, then an id of no record: the reasons match
  // but for the id.
  struct Case {
    std::string name;
    std::function<void(json&, const std::string&)> name_it;
    std::string a_id;
  };
  const std::vector<Case> cases = {
      {"outlet", [](json& s, const std::string& id) { s["outlet_id"] = id; }, a.outlet_id},
      {"product", [](json& s, const std::string& id) { s["items"][0]["product_id"] = id; }, a_tea},
      {"variant", [](json& s, const std::string& id) { s["items"][0]["variant_id"] = id; },
       a_variant},
      {"customer", [](json& s, const std::string& id) { s["customer_id"] = id; }, a_customer},
      {"payment method",
       [](json& s, const std::string& id) { s["payments"][0]["payment_method_id"] = id; }, a_cash},
      {"register session", [](json& s, const std::string& id) { s["register_session_id"] = id; },
       a_session},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json theirs = Sale(b.outlet_id, {{b_tea, 1, 4}}, b_cash, Ago(1min));
    json none = Sale(b.outlet_id, {{b_tea, 1, 4}}, b_cash, Ago(1min));
    c.name_it(theirs, c.a_id);
    const std::string missing = Uuid();
    c.name_it(none, missing);
    const json results = Results(Sync(*b.client, json::array({theirs, none})));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]["error"]["code"], "sync_unknown_reference") << results[0].dump();
    std::string reason = results[0]["error"]["message"];
    reason.replace(reason.find(c.a_id), c.a_id.size(), missing);
    EXPECT_EQ(reason, results[1]["error"]["message"]);
  }
  // `a`'s ids: a synced order's, a rung-up order's and a payment's are answered alike.
  json synced_id = Sale(b.outlet_id, {{b_tea, 1, 4}}, b_cash, Ago(1min));
  synced_id["id"] = a_sale["id"];
  json same_content = a_sale;  // a's very sale, sent by b
  json rung_id = Sale(b.outlet_id, {{b_tea, 1, 4}}, b_cash, Ago(1min));
  rung_id["id"] = a_rung;
  json payment_id = Sale(b.outlet_id, {{b_tea, 1, 4}}, b_cash, Ago(1min));
  payment_id["payments"][0]["id"] = a_sale["payments"][0]["id"];
  const json results =
      Results(Sync(*b.client, json::array({synced_id, same_content, rung_id, payment_id})));
  ASSERT_EQ(results.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(results[i]["result"], "rejected") << results[i].dump();
    EXPECT_EQ(results[i]["error"]["message"], "order id is not available") << results[i].dump();
  }
  EXPECT_EQ(results[3]["error"]["message"], "payments[0]: payment id is not available");
  EXPECT_EQ(
      Db().Count("SELECT count(*) FROM orders WHERE organization_id = '" + a.organization_id + "'"),
      a_orders);
  EXPECT_EQ(
      Db().Count("SELECT count(*) FROM orders WHERE organization_id = '" + b.organization_id + "'"),
      0);
  EXPECT_EQ(Db().Count("SELECT count(*) FROM payments WHERE organization_id = '" +
                       b.organization_id + "'"),
            0);
}

// One sale from several connections at once: one creates it, the others wait on its id's key
// and answer already_synced; different sales under one id: one is created, the others refused;
// two sales sharing a payment id: one is created. Never a 5xx, never a second row.
TEST_F(SyncReliabilityTest, ConcurrentSubmissionsOfOneIdCreateOneSale) {
  Tenant t = NewTenant();
  const std::string tea = Product(t, "Tea", "4");
  SetStock(t, tea, 1000);
  const std::string cash = Method(t, "cash", "Cash");
  constexpr int kConnections = 8;
  std::atomic<int> not_ok{0};
  // The results of each connection's batch.
  auto race = [&](const std::vector<json>& batches) {
    std::vector<json> out(batches.size());
    Together(static_cast<int>(batches.size()), [&](int i) {
      HttpReply r = Sync(*t.client, batches[static_cast<size_t>(i)]);
      if (r.status != 200) {
        ++not_ok;
        return;
      }
      out[static_cast<size_t>(i)] = r.Json()["data"]["results"];
    });
    return out;
  };
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    const json sale = Sale(t.outlet_id, {{tea, 1, 4}}, cash, Ago(1min));
    std::map<std::string, int> count;
    for (const auto& r : race(std::vector<json>(kConnections, json::array({sale})))) {
      if (!r.empty()) ++count[r[0]["result"].get<std::string>()];
    }
    EXPECT_EQ(count["created"], 1);
    EXPECT_EQ(count["already_synced"], kConnections - 1);

    std::vector<json> different;
    const std::string id = Uuid();
    for (int i = 0; i < kConnections; ++i) {
      json other = Sale(t.outlet_id, {{tea, 1 + i, 4}}, cash, Ago(1min));
      other["id"] = id;
      different.push_back(json::array({other}));
    }
    count.clear();
    for (const auto& r : race(different)) {
      if (r.empty()) continue;
      ++count[r[0]["result"].get<std::string>()];
      if (r[0]["result"] == "rejected") {
        EXPECT_EQ(r[0]["error"]["message"], "order id already used with different content");
      }
    }
    EXPECT_EQ(count["created"], 1);
    EXPECT_EQ(count["rejected"], kConnections - 1);

    json first = Sale(t.outlet_id, {{tea, 1, 4}}, cash, Ago(1min));
    json second = Sale(t.outlet_id, {{tea, 1, 4}}, cash, Ago(1min));
    second["payments"][0]["id"] = first["payments"][0]["id"];
    count.clear();
    for (const auto& r : race({json::array({first}), json::array({second})})) {
      if (r.empty()) continue;
      ++count[r[0]["result"].get<std::string>()];
      if (r[0]["result"] == "rejected") {
        EXPECT_EQ(r[0]["error"]["code"], "sync_id_conflict");
      }
    }
    EXPECT_EQ(count["created"], 1);
    EXPECT_EQ(count["rejected"], 1);
  }
  EXPECT_EQ(not_ok.load(), 0);
  EXPECT_EQ(Db().Count("SELECT count(DISTINCT id) FROM orders WHERE organization_id = '" +
                       t.organization_id + "'"),
            30);
  EXPECT_EQ(Db().Count("SELECT count(*) FROM payments WHERE organization_id = '" +
                       t.organization_id + "'"),
            30);
  ExpectNumbersGapFree(t.outlet_id);
}

// A batch held up in its middle (a stock row the sale needs is locked) while the server is
// stopped: on SIGTERM the request runs to its end and is answered; on SIGKILL the sales before
// the held one stay and the held one is rolled back. Either way the batch sent again to a new
// server creates what is missing and nothing twice.
TEST_F(SyncReliabilityTest, AStopInTheMiddleOfABatchLosesAndDuplicatesNothing) {
  for (const int signal_number : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal_number == SIGTERM ? "SIGTERM" : "SIGKILL");
    Tenant t = NewTenant();
    const std::string tea = Product(t, "Tea", "4"), held = Product(t, "Held", "2");
    SetStock(t, tea, 500);
    SetStock(t, held, 500);
    const std::string cash = Method(t, "cash", "Cash");
    constexpr size_t kSales = 30, kHeld = 12;
    json sales = json::array();
    for (size_t i = 0; i < kSales; ++i) {
      sales.push_back(Sale(t.outlet_id, {{i == kHeld ? held : tea, 2, i == kHeld ? 2.0 : 4.0}},
                           cash, Ago(std::chrono::minutes(i + 1))));
    }

    auto server = std::make_unique<ServerProcess>(Db().Config());
    server->Start();
    TestClient client(server->Port());
    client.SetToken(t.client->Token());
    client.SetReadTimeout(60s);
    pqxx::connection lock_conn(Db().ConnectionString());
    auto lock = std::make_unique<pqxx::work>(lock_conn);
    lock->exec("SELECT 1 FROM inventory WHERE product_id = '" + held + "' FOR UPDATE");
    HttpReply first;
    std::thread sender([&] { first = Sync(client, sales); });
    // The held sale waits on the lock.
    bool waiting = false;
    for (int i = 0; i < 600 && !waiting; ++i) {
      waiting = Db().Count(
                    "SELECT count(*) FROM pg_stat_activity WHERE datname = "
                    "current_database() AND wait_event_type = 'Lock'") > 0;
      if (!waiting) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(waiting);
    EXPECT_EQ(Db().Count("SELECT count(*) FROM order_syncs WHERE organization_id = '" +
                         t.organization_id + "'"),
              static_cast<int64_t>(kHeld));
    server->Signal(signal_number);
    if (signal_number == SIGTERM) {
      ASSERT_TRUE(server->WaitForStderr("Shutting down server", 10s));
      std::this_thread::sleep_for(300ms);
      EXPECT_TRUE(server->Running()) << "the request in flight is waited for";
    }
    lock->abort();
    lock.reset();
    const auto exit = server->WaitExit(40s);
    ASSERT_TRUE(exit.has_value());
    sender.join();
    if (signal_number == SIGTERM) {
      EXPECT_EQ(*exit, 0);
      ASSERT_EQ(first.status, 200) << first.body.substr(0, 300);
      EXPECT_EQ(first.Json()["data"]["created"], static_cast<int>(kSales));
    } else {
      EXPECT_EQ(first.status, 0);
    }

    server = std::make_unique<ServerProcess>(Db().Config());
    server->Start();
    TestClient again_client(server->Port());
    again_client.SetToken(t.client->Token());
    const json again = Results(Sync(again_client, sales));
    ASSERT_EQ(again.size(), kSales);
    for (size_t i = 0; i < kSales; ++i) {
      SCOPED_TRACE(i);
      const bool written_before = signal_number == SIGTERM || i < kHeld;
      EXPECT_EQ(again[i]["result"], written_before ? "already_synced" : "created")
          << again[i].dump();
    }
    EXPECT_EQ(RowsOf(sales), (Rows{kSales, kSales, kSales, kSales}));
    EXPECT_EQ(Stock(t, tea), 500 - 2 * static_cast<int64_t>(kSales - 1));
    EXPECT_EQ(Stock(t, held), 498);
    ExpectNumbersGapFree(t.outlet_id);
  }
}

}  // namespace
}  // namespace korvel::testing
