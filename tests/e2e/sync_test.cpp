// POST /api/v1/sync/orders: the sales a till rang while offline, handed in later, each created
// exactly once, recorded as it happened, and answered on its own.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "internal/entities/journal_record.h"
#include "internal/util/digest.h"
#include "tests/e2e/sync_fixture.h"

namespace korvel::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class SyncTest : public SyncSuite {};

// One batch sent twice in a row and another sent by 16 tills at once: every sale is one order
// with one payment, its stock moves once, its number is unique and gap-free in its outlet and
// month, and its id is answered "created" once and "already_synced" every other time, with the
// order as stored.
TEST_F(SyncTest, EachSaleIsCreatedOnceHoweverOftenItIsHandedIn) {
  Tenant t = NewTenant();
  const std::string tea = Product(t, "Tea", "4.5"), cake = Product(t, "Cake", "3");
  const std::string milk = Product(t, "Milk", "1.25");
  for (const auto& p : {tea, cake, milk}) SetStock(t, p, 1000);
  const std::string method = Method(t, "cash", "Cash");
  // Sales over the last three weeks, so that some months may differ.
  auto batch = [&](int n) {
    json sales = json::array();
    for (int i = 0; i < n; ++i) {
      sales.push_back(Sale(t.outlet_id, {{tea, 1 + i % 3, 4.5}, {cake, 2, 3}, {milk, 1, 1.25}},
                           method, Ago(std::chrono::hours(37 * i)), i % 2 ? 0.5 : 0));
    }
    return sales;
  };
  const json first = batch(12), second = batch(12);

  const json created = Results(Sync(*t.client, first));
  ASSERT_EQ(created.size(), 12u);
  for (size_t i = 0; i < created.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(created[i]["id"], first[i]["id"]);  // in request order
    EXPECT_EQ(created[i]["result"], "created") << created[i].dump();
    EXPECT_EQ(created[i]["order"]["id"], first[i]["id"]);
    EXPECT_EQ(At(created[i]["order"]["created_at"]), At(first[i]["occurred_at"]));
    EXPECT_EQ(created[i]["order"]["offline_receipt_number"], first[i]["offline_receipt_number"]);
    EXPECT_EQ(created[i]["order"]["order_number"].get<std::string>().substr(0, 11),
              NumberMonth(first[i]["occurred_at"]));
    EXPECT_EQ(created[i]["order"]["order_items"].size(), 3u);
  }
  const HttpReply again_reply = Sync(*t.client, first);
  const json again = Results(again_reply);
  ASSERT_EQ(again.size(), 12u);
  for (size_t i = 0; i < again.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(again[i]["result"], "already_synced") << again[i].dump();
    // The order as stored, not written again.
    EXPECT_EQ(again[i]["order"], created[i]["order"]);
  }
  EXPECT_EQ(again_reply.Json()["data"]["already_synced"], 12);

  std::mutex mu;
  std::map<std::string, std::multiset<std::string>> answers;
  std::atomic<int> failures{0};
  Together(16, [&](int) {
    HttpReply r = Sync(*t.client, second);
    if (r.status != 200) {
      ++failures;
      ADD_FAILURE() << r.status << ": " << r.body.substr(0, 300);
      return;
    }
    const json body = r.Json();
    std::lock_guard<std::mutex> lock(mu);
    for (const auto& result : body["data"]["results"]) {
      answers[result["id"]].insert(result["result"].get<std::string>());
      EXPECT_NE(result["result"], "rejected") << result.dump();
    }
  });
  EXPECT_EQ(failures.load(), 0);
  ASSERT_EQ(answers.size(), 12u);
  for (const auto& [id, results] : answers) {
    SCOPED_TRACE(id);
    EXPECT_EQ(results.count("created"), 1u);
    EXPECT_EQ(results.count("already_synced"), 15u);
  }

  std::string ids;
  int64_t tea_units = 0;
  for (const json* sales : {&first, &second}) {
    for (const auto& sale : *sales) {
      ids += std::string(ids.empty() ? "" : ", ") + "'" + sale["id"].get<std::string>() + "'";
      tea_units += sale["items"][0]["quantity"].get<int64_t>();
    }
  }
  const std::string of_orders = " WHERE order_id IN (" + ids + ")";
  EXPECT_EQ(Db().Count("SELECT count(*) FROM orders WHERE id IN (" + ids + ")"), 24);
  EXPECT_EQ(Db().Count("SELECT count(*) FROM order_items" + of_orders), 72);
  EXPECT_EQ(Db().Count("SELECT count(*) FROM payments" + of_orders + " AND status = 'completed'"),
            24);
  EXPECT_EQ(Db().Count("SELECT count(*) FROM inventory_movements" + of_orders +
                       " AND movement_type = 'sale'"),
            72);
  EXPECT_EQ(Db().Count("SELECT count(*) FROM orders WHERE id IN (" + ids +
                       ") AND status = 'completed' AND payment_status = 'completed'"),
            24);
  EXPECT_EQ(Stock(t, tea), 1000 - tea_units);
  EXPECT_EQ(Stock(t, cake), 1000 - 2 * 24);
  EXPECT_EQ(Stock(t, milk), 1000 - 24);
  EXPECT_EQ(Db().Count("SELECT count(*) FROM journal_records WHERE outlet_id = '" + t.outlet_id +
                       "' AND type = 'payment' AND occurred_at IS NOT NULL"),
            24);
  ExpectNumbersGapFree(t.outlet_id);
  EXPECT_EQ(Db().Count("SELECT count(DISTINCT order_number) FROM orders WHERE outlet_id = '" +
                       t.outlet_id + "'"),
            24);
}

// A batch of good sales and bad ones: each bad one is rejected with its reason, in its place,
// and writes nothing (no number drawn, no stock moved); the good ones are stored.
TEST_F(SyncTest, AMixedBatchAnswersEachSaleOnItsOwn) {
  Tenant t = NewTenant();
  Tenant other = NewTenant();
  const std::string tea = Product(t, "Tea", "4"), theirs = Product(other, "Theirs", "4");
  SetStock(t, tea, 50);
  const std::string method = Method(t, "cash", "Cash");
  const std::string their_method = Method(other, "cash", "Cash");
  const std::string now = Ago(0s);

  json changed = Sale(t.outlet_id, {{tea, 1, 4}}, method, now);
  ASSERT_EQ(Results(Sync(*t.client, json::array({changed})))[0]["result"], "created");
  changed["items"][0]["quantity"] = 2;
  changed["payments"][0]["amount"] = 8;
  json their_sale = Sale(other.outlet_id, {{theirs, 1, 4}}, their_method, now);
  ASSERT_EQ(Results(Sync(*other.client, json::array({their_sale})))[0]["result"], "created");
  const std::string missing = Uuid();

  struct Case {
    std::string name;
    json sale;
    std::string code;     // "" when the sale is to be created
    std::string message;  // the reason, in full
  };
  auto with = [](json sale, const std::string& key, const json& value) {
    sale[key] = value;
    return sale;
  };
  json unknown_product = Sale(t.outlet_id, {{tea, 1, 4}, {missing, 1, 4}}, method, now);
  json over_paid = Sale(t.outlet_id, {{tea, 1, 4}}, method, now);
  over_paid["payments"][0]["amount"] = 4.01;
  json split = Sale(t.outlet_id, {{tea, 2, 4}}, "", now);
  split["payments"] = {{{"id", Uuid()}, {"payment_method_id", method}, {"amount", 5}},
                       {{"id", Uuid()}, {"payment_method_id", method}, {"amount", 3.01}}};
  json their_payment_id = Sale(t.outlet_id, {{tea, 1, 4}}, method, now);
  their_payment_id["payments"][0]["id"] = their_sale["payments"][0]["id"];
  const std::vector<Case> cases = {
      {"good", Sale(t.outlet_id, {{tea, 2, 4}}, method, Ago(24h)), "", ""},
      {"unknown product", unknown_product, "sync_unknown_reference",
       "items[1]: product " + missing + " not found"},
      {"another organization's outlet", Sale(other.outlet_id, {{tea, 1, 4}}, method, now),
       "sync_unknown_reference", "outlet " + other.outlet_id + " not found"},
      {"another organization's product", Sale(t.outlet_id, {{theirs, 1, 4}}, method, now),
       "sync_unknown_reference", "items[0]: product " + theirs + " not found"},
      {"another organization's payment method", Sale(t.outlet_id, {{tea, 1, 4}}, their_method, now),
       "sync_unknown_reference", "payments[0]: payment method " + their_method + " not found"},
      {"changed resubmission", changed, "sync_id_conflict",
       "order id already used with different content"},
      {"another organization's order id",
       with(Sale(t.outlet_id, {{tea, 1, 4}}, method, now), "id", their_sale["id"]),
       "sync_id_conflict", "order id is not available"},
      {"another organization's payment id", their_payment_id, "sync_id_conflict",
       "payments[0]: payment id is not available"},
      {"31 days ago", Sale(t.outlet_id, {{tea, 1, 4}}, method, Ago(31 * 24h)),
       "sync_outside_window",
       "occurred_at must lie within the 30 days before the server's clock and at most 5 minutes "
       "after it"},
      {"10 minutes ahead", Sale(t.outlet_id, {{tea, 1, 4}}, method, Ago(-10min)),
       "sync_outside_window",
       "occurred_at must lie within the 30 days before the server's clock and at most 5 minutes "
       "after it"},
      {"over-payment", over_paid, "sync_payment_refused",
       "payments[0]: payment amount exceeds remaining balance"},
      {"split over-payment", split, "sync_payment_refused",
       "payments[1]: payment amount exceeds remaining balance"},
      {"no lines", with(Sale(t.outlet_id, {{tea, 1, 4}}, "", now), "items", json::array()),
       "sync_invalid_order", "items must hold at least one line"},
      {"29 days ago", Sale(t.outlet_id, {{tea, 1, 4}}, method, Ago(29 * 24h)), "", ""},
  };
  json sales = json::array();
  for (const auto& c : cases) sales.push_back(c.sale);
  const HttpReply reply = Sync(*t.client, sales);
  const json results = Results(reply);
  ASSERT_EQ(results.size(), cases.size());
  int created = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(results[i]["id"], c.sale["id"]);
    const std::string id = c.sale["id"];
    if (c.code.empty()) {
      ++created;
      EXPECT_EQ(results[i]["result"], "created") << results[i].dump();
      EXPECT_EQ(Db().Count("SELECT count(*) FROM orders WHERE id = '" + id + "'"), 1);
      continue;
    }
    EXPECT_EQ(results[i]["result"], "rejected");
    EXPECT_EQ(results[i]["error"]["code"], c.code) << results[i].dump();
    EXPECT_EQ(results[i]["error"]["message"], c.message);
    EXPECT_FALSE(results[i].contains("order"));
    if (c.name == "changed resubmission") continue;  // its payment is the first submission's
    for (const auto& payment : c.sale["payments"]) {
      EXPECT_EQ(Db().Count("SELECT count(*) FROM payments WHERE id = '" +
                           payment["id"].get<std::string>() + "' AND order_id = '" + id + "'"),
                0);
    }
  }
  EXPECT_EQ(reply.Json()["data"]["created"], created);
  EXPECT_EQ(reply.Json()["data"]["rejected"], static_cast<int>(cases.size()) - created);
  // The first sale of `changed` stands as it was.
  EXPECT_EQ(Db().Count("SELECT quantity FROM order_items WHERE order_id = '" +
                       changed["id"].get<std::string>() + "'"),
            1);
  // The other organization's order is untouched, and nothing of this one points at it.
  EXPECT_EQ(
      Db().Count("SELECT count(*) FROM orders WHERE id = '" + their_sale["id"].get<std::string>() +
                 "' AND organization_id = '" + other.organization_id + "'"),
      1);
  EXPECT_EQ(Stock(t, tea), 50 - 1 - 2 - 1);
  // Rejected sales drew no number: the outlet's numbers have no gap.
  ExpectNumbersGapFree(t.outlet_id);
}

// Prices are kept as charged; a line off the catalog's price (with the variant's modifier) is
// marked with the catalog's price, and a line the stock could not cover with the units missing,
// in the reply and in every later read of the order.
TEST_F(SyncTest, LinesShowTheCatalogPriceAndTheStockShortfall) {
  Tenant t = NewTenant();
  const std::string tea = Product(t, "Tea", "10"), cake = Product(t, "Cake", "3");
  const std::string scone = Product(t, "Scone", "2");
  HttpReply variant = t.client->Post("/api/v1/products/" + tea + "/variants",
                                     json{{"name", "Large"}, {"price_modifier", 2}});
  ASSERT_EQ(variant.status, 200) << variant.body;
  const std::string large = variant.Json()["data"]["id"];
  SetStock(t, tea, 100);
  SetStock(t, cake, 2);  // scone has no stock record at all
  const std::string method = Method(t, "cash", "Cash");
  json sale = Sale(t.outlet_id,
                   {{tea, 1, 10},
                    {tea, 1, 8.5},
                    {tea, 1, 12, large},
                    {tea, 1, 11, large},
                    {cake, 5, 3},
                    {scone, 2, 2}},
                   method, Ago(1h));
  const json result = Results(Sync(*t.client, json::array({sale})))[0];
  ASSERT_EQ(result["result"], "created") << result.dump();
  struct Want {
    double unit_price;
    json catalog_price;  // null: no mark
    json shortfall;      // null: covered
  };
  const std::vector<Want> wants = {{10, nullptr, nullptr}, {8.5, 10, nullptr},
                                   {12, nullptr, nullptr}, {11, 12, nullptr},
                                   {3, nullptr, 3},        {2, nullptr, 2}};
  HttpReply read = t.client->Get("/api/v1/orders/" + sale["id"].get<std::string>());
  ASSERT_EQ(read.status, 200) << read.body;
  for (const json& order : {result["order"], read.Json()["data"]}) {
    ASSERT_EQ(order["order_items"].size(), wants.size());
    EXPECT_EQ(order["subtotal"], 10 + 8.5 + 12 + 11 + 15 + 4);
    for (const auto& line : order["order_items"]) {
      SCOPED_TRACE(line.dump());
      // Lines come back in no fixed order: find the wanted one by its price and product.
      const auto want = std::find_if(wants.begin(), wants.end(), [&](const Want& w) {
        return w.unit_price == line["unit_price"].get<double>();
      });
      ASSERT_NE(want, wants.end());
      if (want->catalog_price.is_null()) {
        EXPECT_FALSE(line.contains("price_differs"));
        EXPECT_FALSE(line.contains("catalog_unit_price"));
      } else {
        EXPECT_EQ(line["price_differs"], true);
        EXPECT_EQ(line["catalog_unit_price"], want->catalog_price);
      }
      if (want->shortfall.is_null()) {
        EXPECT_FALSE(line.contains("stock_shortfall"));
      } else {
        EXPECT_EQ(line["stock_shortfall"], want->shortfall);
      }
    }
  }
  EXPECT_EQ(Stock(t, tea), 96);
  EXPECT_EQ(Stock(t, cake), 0);
  EXPECT_EQ(Stock(t, scone), 0);
  // The ledger keeps the units sold and the change the stock really took.
  auto rows =
      Db().Exec("SELECT quantity, applied_quantity FROM inventory_movements WHERE product_id = '" +
                cake + "'");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].as<int64_t>(), -5);
  EXPECT_EQ(rows[0][1].as<int64_t>(), -2);
}

// The sale is put on the day it happened: the reports over that day count it, those of today
// do not; its payment's journal record, written at the sync, carries the sale's time in its
// hashed text; the receipt number finds it in the order list.
TEST_F(SyncTest, ReportsJournalAndListShowTheSaleAsItHappened) {
  Tenant t = NewTenant();
  const std::string tea = Product(t, "Tea", "6");
  const std::string method = Method(t, "card", "Card");
  // Noon (UTC) three days ago.
  const auto day = std::chrono::floor<std::chrono::days>(Clock::now()) - std::chrono::days(3);
  const std::string occurred = TimeText(day + 12h);
  json sale = Sale(t.outlet_id, {{tea, 2, 6}}, method, occurred, 1.2);
  ASSERT_EQ(Results(Sync(*t.client, json::array({sale})))[0]["result"], "created");

  auto dmy = [](Clock::time_point at) {
    const std::string text = TimeText(at);  // YYYY-MM-DD...
    return text.substr(8, 2) + "-" + text.substr(5, 2) + "-" + text.substr(0, 4);
  };
  const std::string that_day = "date_from=" + dmy(day) + "&date_to=" + dmy(day);
  const std::string today = "date_from=" + dmy(Clock::now()) + "&date_to=" + dmy(Clock::now());
  HttpReply sales = t.client->Get("/api/v1/analytics/sales?" + that_day);
  ASSERT_EQ(sales.status, 200) << sales.body;
  EXPECT_NE(sales.body.find("13.2"), std::string::npos) << sales.body;
  HttpReply methods = t.client->Get("/api/v1/analytics/payment-methods?" + that_day);
  ASSERT_EQ(methods.status, 200) << methods.body;
  EXPECT_NE(methods.body.find(method), std::string::npos) << methods.body;
  HttpReply now_sales = t.client->Get("/api/v1/analytics/sales?" + today);
  ASSERT_EQ(now_sales.status, 200);
  EXPECT_EQ(now_sales.body.find("13.2"), std::string::npos) << now_sales.body;
  HttpReply now_methods = t.client->Get("/api/v1/analytics/payment-methods?" + today);
  EXPECT_EQ(now_methods.body.find(method), std::string::npos) << now_methods.body;

  // The journal: recorded now, carrying the time of the sale, and the chain holds.
  HttpReply journal = t.client->Get("/api/v1/journal?outlet_id=" + t.outlet_id);
  ASSERT_EQ(journal.status, 200) << journal.body;
  const json record = journal.Json()["data"]["records"][0];
  EXPECT_EQ(record["type"], "payment");
  EXPECT_EQ(record["record_id"], sale["payments"][0]["id"]);
  EXPECT_EQ(At(record["occurred_at"]), At(occurred));
  EXPECT_GT(record["recorded_at"].get<std::string>(), occurred);
  HttpReply verify = t.client->Get("/api/v1/journal/verify?outlet_id=" + t.outlet_id);
  ASSERT_EQ(verify.status, 200) << verify.body;
  EXPECT_EQ(verify.Json()["data"]["verified"], true) << verify.body;
  // The export gives the record's text back: its lines field holds the occurred_at line first.
  HttpReply csv = t.client->Get("/api/v1/journal/export?outlet_id=" + t.outlet_id +
                                "&date_from=2020-01-01&date_to=2099-12-31");
  ASSERT_EQ(csv.status, 200) << csv.body;
  const std::string occurred_line = "occurred_at=" + TimeText(day + 12h).substr(0, 19) + ".000000Z";
  EXPECT_NE(csv.body.find(occurred_line + "\n"), std::string::npos) << csv.body;
  // Changing the recorded time of the sale breaks the chain.
  Db().Exec("ALTER TABLE journal_records DISABLE TRIGGER journal_records_append_only");
  Db().Exec(
      "UPDATE journal_records SET occurred_at = occurred_at - interval '1 day' "
      "WHERE outlet_id = '" +
      t.outlet_id + "'");
  Db().Exec("ALTER TABLE journal_records ENABLE TRIGGER journal_records_append_only");
  HttpReply tampered = t.client->Get("/api/v1/journal/verify?outlet_id=" + t.outlet_id);
  EXPECT_EQ(tampered.Json()["data"]["verified"], false) << tampered.body;
  EXPECT_EQ(tampered.Json()["data"]["reason"], "hash mismatch") << tampered.body;

  // The order list: on its day, and found by the receipt number the till printed.
  const std::string receipt = sale["offline_receipt_number"];
  HttpReply found = t.client->Get("/api/v1/orders?search=" + receipt.substr(2));
  ASSERT_EQ(found.status, 200) << found.body;
  ASSERT_EQ(found.Json()["data"]["orders"].size(), 1u) << found.body;
  EXPECT_EQ(found.Json()["data"]["orders"][0]["offline_receipt_number"], receipt);
  EXPECT_EQ(t.client->Get("/api/v1/orders?search=R-none").Json()["data"]["total_count"], 0);
}

// A sale on an open session of its outlet is recorded on it; one whose session has closed by
// the time it is synced is stored without one and marked late_for_session, also when it comes
// back; a session of another outlet or organization is refused.
TEST_F(SyncTest, AClosedSessionLeavesTheOrderLateAnOpenOneTakesIt) {
  Tenant t = NewTenant();
  Tenant other = NewTenant();
  const std::string tea = Product(t, "Tea", "5");
  const std::string cash = Method(t, "cash", "Cash");
  const std::string open = OpenSession(t, 10);
  const std::string closed = OpenSession(t, 0);
  ASSERT_EQ(
      t.client->Post("/api/v1/register-sessions/" + closed + "/close", json{{"counted_cash", 0}})
          .status,
      200);
  const std::string elsewhere = OpenSession(t, 0, NewOutlet(t));
  const std::string theirs = OpenSession(other, 0);
  auto on = [&](const std::string& session) {
    json sale = Sale(t.outlet_id, {{tea, 1, 5}}, cash, Ago(10min));
    sale["register_session_id"] = session;
    return sale;
  };
  const json sales = {on(open), on(closed), on(elsewhere), on(theirs)};
  const json results = Results(Sync(*t.client, sales));
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0]["result"], "created");
  EXPECT_EQ(results[0]["order"]["register_session_id"], open);
  EXPECT_FALSE(results[0].contains("late_for_session"));
  EXPECT_EQ(results[1]["result"], "created");
  EXPECT_EQ(results[1]["late_for_session"], true);
  EXPECT_FALSE(results[1]["order"].contains("register_session_id"));
  EXPECT_EQ(results[2]["error"]["code"], "sync_reference_mismatch");
  EXPECT_EQ(results[2]["error"]["message"],
            "register session " + elsewhere + " belongs to another outlet");
  EXPECT_EQ(results[3]["error"]["code"], "sync_unknown_reference");
  EXPECT_EQ(results[3]["error"]["message"], "register session " + theirs + " not found");
  // The open session's report counts the sale and its payment.
  HttpReply session = t.client->Get("/api/v1/register-sessions/" + open);
  ASSERT_EQ(session.status, 200) << session.body;
  EXPECT_EQ(session.Json()["data"]["report"]["orders"]["count"], 1) << session.body;
  EXPECT_EQ(session.Json()["data"]["report"]["cash"]["payments"], 5) << session.body;
  const json again = Results(Sync(*t.client, json::array({sales[1]})));
  EXPECT_EQ(again[0]["result"], "already_synced");
  EXPECT_EQ(again[0]["late_for_session"], true);
}

// Cashiers and waiters hand in sales when the organization lists their role as till staff.
TEST_F(SyncTest, TillStaffSyncWhenTheSettingListsThem) {
  Tenant t = NewTenant();
  const std::string tea = Product(t, "Tea", "5");
  const std::string cash = Method(t, "cash", "Cash");
  auto cashier = StaffUser(t, "cashier", t.outlet_id);
  const json sales = {Sale(t.outlet_id, {{tea, 1, 5}}, cash, Ago(1min))};
  EXPECT_EQ(Sync(*cashier, sales).status, 403);
  ASSERT_EQ(
      t.client->Put("/api/v1/organization/till-access", json{{"till_staff_roles", {"cashier"}}})
          .status,
      200);
  EXPECT_EQ(Results(Sync(*cashier, sales))[0]["result"], "created");
}

}  // namespace
}  // namespace korvel::testing
