// The sales journal: every settlement appends one record to its outlet's chain in its own
// transaction, the chain is numbered without gaps under concurrent tills, outlets never wait
// for each other, and any change made behind the service's back is found at its first record.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "internal/entities/journal_record.h"
#include "internal/util/digest.h"
#include "tests/e2e/settlement_fixture.h"

namespace korvel::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// A name with every character the canonical text escapes.
constexpr const char* kAwkwardName = "Tea | pot \\ big\nhot";

// The helpers reach the journal by three ways: the HTTP routes (Records, Verify), the server
// binary's verify command (VerifyCommand) and plain SQL (RecordCount, Tamper). Tests settle orders
// through the API and then compare these views, so a check does not rest on the route it is
// checking.
class JournalTest : public SettlementSuite {
 protected:
  // A limit of 1000 is the largest the route accepts, which brings the chain of any test using
  // this in one page. The extra query is appended as it is and so has to begin with an ampersand.
  static json Records(const Tenant& t, const std::string& query = "") {
    HttpReply r = t.client->Get("/api/v1/journal?outlet_id=" + t.outlet_id + "&limit=1000" + query);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json()["data"]["records"];
  }
  // Intact and broken chains are both answered with 200, so callers must look at the verified
  // field and not at the status.
  static json Verify(const Tenant& t) {
    HttpReply r = t.client->Get("/api/v1/journal/verify?outlet_id=" + t.outlet_id);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json()["data"];
  }
  static int64_t RecordCount(const std::string& outlet_id) {
    return Db().Count("SELECT count(*) FROM journal_records WHERE outlet_id = '" + outlet_id + "'");
  }
  // The profile reply carries the id at its top level, not under data like the other replies read
  // here.
  static std::string UserID(const Tenant& t) {
    return t.client->Get("/api/v1/auth/profile").Json()["id"].get<std::string>();
  }
  // The id returned here is what the journal stores as record_id for a payment and for a refund of
  // that payment.
  static std::string PaymentID(const HttpReply& r) {
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json()["data"]["id"].get<std::string>();
  }
  // `n` paid orders of one line each: `n` payment records.
  static void PayOrders(const Tenant& t, int n) {
    const std::string product = NewProduct(t, "P " + Uuid().substr(0, 8));
    const std::string method = NewPaymentMethod(t);
    for (int i = 0; i < n; ++i) {
      OrderRows o = NewOrder(t, {{product, 1, 4}});
      // One unit at 4 is paid with 4, so each order is settled by a single record. A failed ASSERT
      // leaves only this helper, and the test would go on with fewer records than it asked for.
      ASSERT_EQ(Pay(t, o.id, method, 4).status, 200);
    }
  }
  // The verify command of the server binary against this suite's database.
  struct CommandRun {
    // Stays apart from the command's own results, 0 for intact and 1 for broken, so a run without
    // an exit status cannot pass for either.
    int exit = -1;
    std::string out;
    std::string err;
  };
  // Puts the subcommand in front of the given arguments, for example verify-journal --outlet and
  // an id, and returns both output streams for the checks and their failure messages.
  static CommandRun VerifyCommand(const std::vector<std::string>& args) {
    ServerOptions options;
    options.args = {"verify-journal"};
    options.args.insert(options.args.end(), args.begin(), args.end());
    ServerProcess process(Db().Config(), options);
    auto status = process.StartExpectingExit(60s);
    return CommandRun{status.value_or(-1), process.Stdout(), process.Stderr()};
  }
  // Runs `sql` as the tables' owner with the journal's append-only trigger switched off.
  static void Tamper(const std::string& sql) {
    Db().Exec(
        "ALTER TABLE journal_records DISABLE TRIGGER journal_records_append_only;"
        "ALTER TABLE journal_heads DISABLE TRIGGER journal_heads_kept;" +
        sql +
        ";ALTER TABLE journal_records ENABLE TRIGGER journal_records_append_only;"
        "ALTER TABLE journal_heads ENABLE TRIGGER journal_heads_kept");
  }
};

// One entry expected in a record's lines; the total is that of the units in this settlement, not
// of the order line.
struct Line {
  std::string product_id;
  std::string name;
  int64_t quantity;
  double unit_price;
  double total;
};

// What one settlement should leave behind. For payments and payment refunds record_id is the
// payment's id, for order refunds and voids it is the order's own id.
struct Expected {
  std::string type;
  std::string record_id;
  std::string order_id;
  std::string method_id;  // "" for none
  double amount;
  double tax_amount;
  double order_total;
  std::vector<Line> lines;
};

// One order of each shape through every settlement kind; the figures of each record are those
// of the settlement and of its order after it.
TEST_F(JournalTest, EverySettlementKindWritesOneRecordWithItsFigures) {
  Tenant t = NewTenant();
  const std::string user = UserID(t);
  const std::string tea = NewProduct(t, kAwkwardName);
  const std::string cake = NewProduct(t, "Cake");
  SetStock(t, tea, 100);
  SetStock(t, cake, 100);
  const std::string method = NewPaymentMethod(t);
  // The journal stores the method's name next to its id, and the fixture helper returns only the
  // id, so the name is read from the table.
  const std::string method_name =
      Db().Exec("SELECT name FROM payment_methods WHERE id = '" + method + "'")[0][0].c_str();

  // Order A: 3 tea at 5.00 and 1 cake at 2.50 with 1.50 tax: paid in two, one payment refunded
  // in part, then refunded by a line.
  OrderRows a = NewOrder(t, {{tea, 3, 5}, {cake, 1, 2.5}});
  // The tax is set by hand: 3 x 5 + 2.50 + 1.50 = 19.00. The payments of 10 and 9 below then
  // settle the order exactly.
  Db().Exec("UPDATE orders SET tax_amount = 1.50, total_amount = 19.00 WHERE id = '" + a.id + "'");
  const std::string first = PaymentID(Pay(t, a.id, method, 10));
  const std::string second = PaymentID(Pay(t, a.id, method, 9));
  ASSERT_EQ(RefundPayment(t, first, 4).status, 200);
  // The nested braces build an array holding one object: one of the three teas is given back,
  // worth 5.
  HttpReply refund = t.client->Post(
      "/api/v1/orders/" + a.id + "/refund",
      json{{"order_items", {{{"order_item_id", a.item_ids[0]}, {"refund_quantity", 1}}}}});
  ASSERT_EQ(refund.status, 200) << refund.body;
  // Order B: 2 tea, one voided, then the rest of the order.
  OrderRows b = NewOrder(t, {{tea, 2, 5}});
  // Voiding one of two teas leaves an order of one tea, so this record shows an order total of 5.
  // The void of the rest then covers that one remaining unit.
  HttpReply item_void =
      t.client->Post("/api/v1/orders/void",
                     json{{"order_id", b.id},
                          {"reason", "wrong"},
                          {"type", "ITEM"},
                          {"items", {{{"order_item_id", b.item_ids[0]}, {"quantity", 1}}}}});
  ASSERT_EQ(item_void.status, 200) << item_void.body;
  HttpReply order_void = t.client->Post(
      "/api/v1/orders/void", json{{"order_id", b.id}, {"reason", "left"}, {"type", "ALL"}});
  ASSERT_EQ(order_void.status, 200) << order_void.body;
  // Order C: paid, then refunded by an amount.
  OrderRows c = NewOrder(t, {{cake, 2, 2.5}});
  const std::string third = PaymentID(Pay(t, c.id, method, 5));
  // A refund by amount names no units, so its record is expected to have no lines.
  ASSERT_EQ(t.client->Post("/api/v1/orders/" + c.id + "/refund", json{{"refund_amount", 3}}).status,
            200);

  // Both payments of order A list the whole order, not a share of it that matches the amount paid.
  const std::vector<Line> a_lines = {{tea, kAwkwardName, 3, 5, 15}, {cake, "Cake", 1, 2.5, 2.5}};
  // The entries stand in the order of the calls above, since the position gives the expected seq.
  // Refunds leave the tax of 1.5 and the total of 19 on order A as they were.
  const std::vector<Expected> want = {
      {"payment", first, a.id, method, 10, 1.5, 19, a_lines},
      {"payment", second, a.id, method, 9, 1.5, 19, a_lines},
      {"payment_refund", first, a.id, method, 4, 1.5, 19, {}},
      {"order_refund", a.id, a.id, "", 5, 1.5, 19, {{tea, kAwkwardName, 1, 5, 5}}},
      {"item_void", b.id, b.id, "", 5, 0, 5, {{tea, kAwkwardName, 1, 5, 5}}},
      {"order_void", b.id, b.id, "", 5, 0, 5, {{tea, kAwkwardName, 1, 5, 5}}},
      {"payment", third, c.id, method, 5, 0, 5, {{cake, "Cake", 2, 2.5, 5}}},
      {"order_refund", c.id, c.id, "", 3, 0, 5, {}},
  };
  const json records = Records(t);
  ASSERT_EQ(records.size(), want.size()) << records.dump(1);
  // The first record of a chain has no predecessor and carries 64 zeros in its place.
  std::string prev(64, '0');
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i + 1);
    const json& r = records[i];
    const Expected& w = want[i];
    EXPECT_EQ(r["seq"], static_cast<int64_t>(i + 1));
    EXPECT_EQ(r["type"], w.type);
    EXPECT_EQ(r["record_id"], w.record_id);
    EXPECT_EQ(r["order_id"], w.order_id);
    EXPECT_EQ(r["outlet_id"], t.outlet_id);
    EXPECT_EQ(r["organization_id"], t.organization_id);
    EXPECT_EQ(r["user_id"], user);
    EXPECT_EQ(r["order_number"], w.order_id == a.id   ? a.order_number
                                 : w.order_id == b.id ? b.order_number
                                                      : c.order_number);
    // Settlements without a payment method have null in both fields, not an empty string.
    if (w.method_id.empty()) {
      EXPECT_TRUE(r["payment_method_id"].is_null());
      EXPECT_TRUE(r["payment_method"].is_null());
    } else {
      EXPECT_EQ(r["payment_method_id"], w.method_id);
      EXPECT_EQ(r["payment_method"], method_name);
    }
    EXPECT_EQ(r["amount"], w.amount);
    EXPECT_EQ(r["tax_amount"], w.tax_amount);
    EXPECT_EQ(r["discount_amount"], 0);
    EXPECT_EQ(r["order_total"], w.order_total);
    ASSERT_EQ(r["lines"].size(), w.lines.size()) << r["lines"].dump();
    for (size_t j = 0; j < w.lines.size(); ++j) {
      // Whole objects are compared, so an unexpected extra field fails too. The JSON library
      // compares numbers by value, which makes 5 and 5.0 equal.
      EXPECT_EQ(r["lines"][j], (json{{"product_id", w.lines[j].product_id},
                                     {"name", w.lines[j].name},
                                     {"quantity", w.lines[j].quantity},
                                     {"unit_price", w.lines[j].unit_price},
                                     {"total", w.lines[j].total}}));
    }
    // Each record must repeat the hash of the one before it. After the loop, prev holds the last
    // hash, which the verdict below has to report.
    EXPECT_EQ(r["prev_hash"], prev);
    prev = r["hash"].get<std::string>();
  }
  // The hashes PostgreSQL computed are the ones the service recomputes from the stored fields
  // (the escaped name included).
  const json verdict = Verify(t);
  EXPECT_EQ(verdict, (json{{"verified", true}, {"last_seq", 8}, {"last_hash", prev}}));
}

// A refused settlement writes nothing; one that fails before or after its record is written,
// or whose record cannot be numbered at the commit, leaves neither the settlement nor the
// record.
TEST_F(JournalTest, RefusedOrFailedSettlementsWriteNoRecord) {
  Tenant t = NewTenant();
  const std::string product = NewProduct(t, "Soup");
  const std::string method = NewPaymentMethod(t);
  OrderRows paid = NewOrder(t, {{product, 1, 10}});
  const std::string payment = PaymentID(Pay(t, paid.id, method, 10));
  ASSERT_EQ(RefundPayment(t, payment, 10).status, 200);
  // The payment has already been refunded in full, yet a refund of the order is still accepted.
  // Payment, payment refund and order refund make the three records counted below.
  ASSERT_EQ(
      t.client->Post("/api/v1/orders/" + paid.id + "/refund", json{{"refund_amount", 1}}).status,
      200);
  // Three units at 10 leave 30 open. The cases below go just past what this order allows, with
  // 30.01 to pay or 4 units to void.
  OrderRows open = NewOrder(t, {{product, 3, 10}});
  const int64_t before = RecordCount(t.outlet_id);
  ASSERT_EQ(before, 3);

  struct Case {
    std::string name;
    std::string path;
    json body;
  };
  const std::vector<Case> refused = {
      {"payment over the balance",
       "/api/v1/payments",
       {{"order_id", open.id}, {"payment_method_id", method}, {"amount", 30.01}}},
      {"payment of a paid order",
       "/api/v1/payments",
       {{"order_id", paid.id}, {"payment_method_id", method}, {"amount", 1}}},
      {"payment with an unknown method",
       "/api/v1/payments",
       {{"order_id", open.id}, {"payment_method_id", Uuid()}, {"amount", 1}}},
      {"second refund of a payment",
       "/api/v1/payments/" + payment + "/refund",
       {{"refund_amount", 1}}},
      {"void of a paid order",
       "/api/v1/orders/void",
       {{"order_id", paid.id}, {"reason", "x"}, {"type", "ALL"}}},
      {"void of more units than a line has",
       "/api/v1/orders/void",
       {{"order_id", open.id},
        {"reason", "x"},
        {"type", "ITEM"},
        {"items", {{{"order_item_id", open.item_ids[0]}, {"quantity", 4}}}}}},
      {"refund of an unpaid order",
       "/api/v1/orders/" + open.id + "/refund",
       {{"refund_amount", 1}}},
      {"second refund of an order",
       "/api/v1/orders/" + paid.id + "/refund",
       {{"refund_amount", 1}}},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    HttpReply r = t.client->Post(c.path, c.body);
    EXPECT_EQ(r.status, 500) << r.body;
    // Counting after each case ties an unwanted record to the request that wrote it.
    EXPECT_EQ(RecordCount(t.outlet_id), before);
  }

  // The stock step fails, before the record would be written.
  Db().Exec(
      "CREATE FUNCTION fail_now() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION "
      "'injected'; END $$;"
      "CREATE TRIGGER fail_movements BEFORE INSERT ON inventory_movements FOR EACH ROW "
      "EXECUTE FUNCTION fail_now()");
  // Settling the order also writes stock movements, so the trigger's exception reaches the
  // payment. The same 30 is tried again in each failure below, which works only as long as no
  // attempt leaves a payment behind.
  EXPECT_EQ(Pay(t, open.id, method, 30).status, 500);
  // Dropped before the next attempt, which would otherwise fail at this point and not at the one
  // it is meant for.
  Db().Exec("DROP TRIGGER fail_movements ON inventory_movements");
  // The stored reply of a keyed request fails, after the record was written.
  Db().Exec(
      "CREATE TRIGGER fail_replies BEFORE UPDATE ON idempotency_keys FOR EACH ROW "
      "WHEN (NEW.response_status <> 0) EXECUTE FUNCTION fail_now()");
  // The trigger fires only on an update that sets a non-zero response status, so the key's row can
  // still be inserted and the failure comes when the reply is stored.
  EXPECT_EQ(Pay(t, open.id, method, 30, json::object(), {{"Idempotency-Key", "journal-1"}}).status,
            500);
  Db().Exec("DROP TRIGGER fail_replies ON idempotency_keys");
  // The record cannot take its number at the commit (a row the head does not know holds it):
  // the commit fails, and the payment with it.
  const std::string next = std::to_string(before + 1);
  // Adding a row is not what the append-only trigger refuses, so this needs no Tamper. The planted
  // row takes seq 4 while the chain's head still stands at 3.
  Db().Exec(
      "INSERT INTO journal_records (organization_id, outlet_id, seq, type, recorded_at, "
      "record_id, user_id, prev_hash, hash) VALUES ('" +
      t.organization_id + "', '" + t.outlet_id + "', " + next +
      ", 'payment', now(), gen_random_uuid(), gen_random_uuid(), repeat('0', 64), "
      "repeat('0', 64))");
  EXPECT_EQ(Pay(t, open.id, method, 30).status, 500);
  // A plain DELETE would be refused by the trigger, so the planted row has to go through Tamper.
  Tamper("DELETE FROM journal_records WHERE outlet_id = '" + t.outlet_id + "' AND seq = " + next);
  // Covers the refused payments and the three failed ones together: none left a payment on the
  // open order.
  EXPECT_EQ(Db().Count("SELECT count(*) FROM payments WHERE order_id = '" + open.id + "'"), 0);
  EXPECT_EQ(RecordCount(t.outlet_id), before);
  // The numbers a rolled-back record had are taken by the next one.
  ASSERT_EQ(Pay(t, open.id, method, 30).status, 200);
  // The successful payment becomes record 4, directly after the 3 from before, so the failed
  // attempts left no hole in the numbering.
  EXPECT_EQ(Verify(t),
            (json{{"verified", true}, {"last_seq", 4}, {"last_hash", Records(t).back()["hash"]}}));
}

// Thirty-two tills pay at once, each its own order in the same outlet, so the journal is the part
// they compete for in taking numbers.
TEST_F(JournalTest, ConcurrentPaymentsOfOneOutletAreNumberedWithoutGaps) {
  Tenant t = NewTenant();
  const std::string product = NewProduct(t, "Coffee");
  SetStock(t, product, 1000);
  const std::string method = NewPaymentMethod(t);
  constexpr int kTills = 32;
  std::vector<OrderRows> orders;
  for (int i = 0; i < kTills; ++i) orders.push_back(NewOrder(t, {{product, 1, 3}}));
  std::vector<std::string> payments(kTills);
  // Holds the threads back until all of them have been started, so that the payments overlap and
  // do not run one after another as threads come up.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kTills; ++i) {
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      HttpReply r = Pay(t, orders[i].id, method, 3);
      // Failures are not checked inside the thread. A failed payment leaves an empty string here,
      // which then makes the comparison of ids below fail.
      if (r.status == 200) payments[i] = r.Json()["data"]["id"].get<std::string>();
    });
  }
  go = true;
  for (auto& th : threads) th.join();

  const json records = Records(t);
  ASSERT_EQ(records.size(), static_cast<size_t>(kTills));
  std::set<std::string> recorded;
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i]["seq"], static_cast<int64_t>(i + 1));
    recorded.insert(records[i]["record_id"].get<std::string>());
  }
  // There are 32 records, and their ids form the same set as the 32 payments, so each payment is
  // recorded exactly once.
  EXPECT_EQ(recorded, std::set<std::string>(payments.begin(), payments.end()));
  EXPECT_EQ(Verify(t)["last_seq"], kTills);
  EXPECT_EQ(Verify(t)["verified"], true);
}

// A side session keeps one outlet's chain head locked, as a committing settlement of the outlet
// does: the outlet's next payment waits at its commit, another outlet's commits meanwhile.
TEST_F(JournalTest, AnOutletsLockedHeadHoldsUpOnlyThatOutlet) {
  Tenant held = NewTenant();
  Tenant other = NewTenant();
  // A row lock takes hold only of rows that exist, so each outlet gets one payment first to make
  // sure that its chain head is there.
  PayOrders(held, 1);
  PayOrders(other, 1);
  const std::string product = NewProduct(held, "Held");
  const std::string method = NewPaymentMethod(held);
  OrderRows waiting = NewOrder(held, {{product, 1, 4}});
  const std::string other_product = NewProduct(other, "Free");
  const std::string other_method = NewPaymentMethod(other);
  OrderRows free = NewOrder(other, {{other_product, 1, 4}});

  // The lock belongs to a transaction, so it needs a connection of its own that stays open while
  // the test queries through Db().
  pqxx::connection side(Db().ConnectionString());
  pqxx::work lock(side);
  lock.exec("SELECT 1 FROM journal_heads WHERE outlet_id = '" + held.outlet_id + "' FOR UPDATE");
  // Asked to run in its own thread, since a deferred call would start only at get(). The future is
  // destroyed before the lock, and its destructor waits for the payment, so leaving the test early
  // while the lock is held would wait on a payment that itself waits for the lock. The checks up
  // to the commit are therefore EXPECTs.
  auto blocked =
      std::async(std::launch::async, [&] { return Pay(held, waiting.id, method, 4).status; });
  // The held outlet's payment reaches its commit and waits on the head's lock.
  bool waits = false;
  // Polls for up to 100 x 50 ms, about 5 seconds, until PostgreSQL reports a session of this
  // database waiting for a lock. Going on earlier could let the other outlet pay before there was
  // anything to wait for.
  for (int i = 0; i < 100 && !waits; ++i) {
    waits = Db().Count(
                "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
                " AND wait_event_type = 'Lock'") > 0;
    if (!waits) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(waits);
  // Runs while the head is still locked; a lock shared by all outlets would make this call hang.
  EXPECT_EQ(Pay(other, free.id, other_method, 4).status, 200);
  EXPECT_EQ(RecordCount(other.outlet_id), 2);
  // The first payment must still be waiting after the other outlet's has finished, which shows
  // that the lock was held throughout.
  EXPECT_EQ(blocked.wait_for(200ms), std::future_status::timeout);
  EXPECT_EQ(RecordCount(held.outlet_id), 1);
  // Ending the transaction frees the head, and the waiting payment can then take number 2.
  lock.commit();
  EXPECT_EQ(blocked.get(), 200);
  EXPECT_EQ(RecordCount(held.outlet_id), 2);
  EXPECT_EQ(Verify(held)["verified"], true);
  EXPECT_EQ(Verify(other)["verified"], true);
}

// Changes made as the tables' owner with the trigger switched off: the route and the command
// name the first record that no longer holds.
TEST_F(JournalTest, TamperingIsFoundAtItsFirstRecord) {
  struct Case {
    std::string name;
    // A case may use the placeholder several times, because each statement needs its own outlet
    // condition.
    std::string sql;  // "{outlet}" stands for the outlet's id
    int64_t first_bad_seq;
    std::string reason;
  };
  const std::string mine = "outlet_id = '{outlet}'";
  // The head is what reveals a cut at the end: with record 5 gone the remaining four still link
  // up, but the head says 5. In the renumbering case 4 and 5 become -4 and -5 and then 3 and 4, so
  // no row takes a number another still holds. The new record 3 still names the deleted record's
  // hash, and that broken link is reported ahead of its changed seq, which is hashed as well.
  const std::vector<Case> cases = {
      {"an amount changed",
       "UPDATE journal_records SET amount = amount + 1 WHERE " + mine + " AND seq = 3", 3,
       "hash mismatch"},
      {"a line changed",
       "UPDATE journal_records SET lines = jsonb_set(lines, '{0,quantity}', '5') WHERE " + mine +
           " AND seq = 2",
       2, "hash mismatch"},
      {"a hash replaced",
       "UPDATE journal_records SET hash = repeat('a', 64) WHERE " + mine + " AND seq = 4", 4,
       "hash mismatch"},
      {"a record deleted", "DELETE FROM journal_records WHERE " + mine + " AND seq = 3", 3,
       "sequence gap"},
      {"the last record deleted", "DELETE FROM journal_records WHERE " + mine + " AND seq = 5", 5,
       "sequence gap"},
      {"a record deleted and the rest renumbered",
       "DELETE FROM journal_records WHERE " + mine + " AND seq = 3;" +
           "UPDATE journal_records SET seq = -seq WHERE " + mine + " AND seq > 3;" +
           "UPDATE journal_records SET seq = -seq - 1 WHERE " + mine + " AND seq < 0",
       3, "chain broken"},
      {"the head moved back", "UPDATE journal_heads SET last_seq = 4 WHERE " + mine, 4,
       "chain broken"},
      {"the head's hash replaced",
       "UPDATE journal_heads SET last_hash = repeat('b', 64) WHERE " + mine, 5, "chain broken"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own outlet, so its numbers start at 1 and earlier damage cannot be what
    // is found.
    Tenant t = NewTenant();
    PayOrders(t, 5);
    ASSERT_EQ(Verify(t)["verified"], true);
    std::string sql = c.sql;
    // Replaces one placeholder of 8 characters per round until none is left. An outlet id does not
    // contain the placeholder, so the loop ends.
    for (size_t pos; (pos = sql.find("{outlet}")) != std::string::npos;) {
      sql.replace(pos, 8, t.outlet_id);
    }
    Tamper(sql);
    // The comparison is exact: a broken chain is answered with the first bad number and the
    // reason, and without the last seq and hash of an intact one.
    EXPECT_EQ(
        Verify(t),
        (json{{"verified", false}, {"first_bad_seq", c.first_bad_seq}, {"reason", c.reason}}));
    CommandRun run = VerifyCommand({"--outlet", t.outlet_id});
    EXPECT_EQ(run.exit, 1) << run.out << run.err;
    EXPECT_EQ(run.out, "outlet " + t.outlet_id + ": first bad seq " +
                           std::to_string(c.first_bad_seq) + " (" + c.reason + ")\n");
  }
}

// The trigger refuses every change of a record and the removal of a head, whoever asks.
TEST_F(JournalTest, RecordsCannotBeChangedOrRemoved) {
  Tenant t = NewTenant();
  PayOrders(t, 2);
  const std::string outlet = "'" + t.outlet_id + "'";
  // TRUNCATE is listed separately because PostgreSQL does not fire row-level triggers for it, so
  // protection against DELETE alone would not cover it.
  const std::vector<std::string> statements = {
      "UPDATE journal_records SET amount = 0 WHERE outlet_id = " + outlet,
      "DELETE FROM journal_records WHERE outlet_id = " + outlet,
      "TRUNCATE journal_records",
      "DELETE FROM journal_heads WHERE outlet_id = " + outlet,
      "TRUNCATE journal_heads",
  };
  for (const auto& sql : statements) {
    SCOPED_TRACE(sql);
    try {
      Db().Exec(sql);
      ADD_FAILURE() << "the statement went through";
    } catch (const std::exception& e) {
      // The text is checked because any other SQL error, such as a wrong table name, would also
      // end up here and look like a refusal.
      EXPECT_NE(std::string(e.what()).find("the sales journal is append-only"), std::string::npos)
          << e.what();
    }
  }
  EXPECT_EQ(RecordCount(t.outlet_id), 2);
  EXPECT_EQ(Verify(t)["verified"], true);
}

// The command verifies one outlet or every outlet with a journal; it exits 0 when all are
// intact and 1 naming the first bad record of each broken one (its usage errors are with the
// other commands').
TEST_F(JournalTest, VerifyCommandAnswersPerOutlet) {
  Tenant a = NewTenant();
  Tenant b = NewTenant();
  PayOrders(a, 2);
  PayOrders(b, 3);
  // Built while both chains are intact and used for both runs, since damage to b must not change
  // the line for a.
  const std::string a_line = "outlet " + a.outlet_id + ": verified, last seq 2, last hash " +
                             Records(a).back()["hash"].get<std::string>() + "\n";
  // The option is given with an equals sign here and as two separate arguments in the tampering
  // test, so both spellings are covered.
  CommandRun one = VerifyCommand({"--outlet=" + a.outlet_id});
  EXPECT_EQ(one.exit, 0) << one.err;
  EXPECT_EQ(one.out, a_line);

  Tamper("DELETE FROM journal_records WHERE outlet_id = '" + b.outlet_id + "' AND seq = 2");
  CommandRun all = VerifyCommand({"--all"});
  EXPECT_EQ(all.exit, 1) << all.err;
  // Searched for rather than compared as a whole, because --all reports on each outlet that has a
  // journal and may list more than these two.
  EXPECT_NE(all.out.find(a_line), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("outlet " + b.outlet_id + ": first bad seq 2 (sequence gap)\n"),
            std::string::npos)
      << all.out;
}

// The fields of a CSV text, rows of fields (RFC 4180 quoting).
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (quoted) {
      // Two quotes in a row inside a quoted field stand for one, and the second is skipped: "a""b"
      // gives a"b. This has to be tested before the single quote that closes the field.
      if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (ch == '"') {
        quoted = false;
      } else {
        field += ch;
      }
    } else if (ch == '"') {
      quoted = true;
    } else if (ch == ',') {
      rows.back().push_back(std::move(field));
      // A string that was moved from has an unspecified value, so it is cleared before the next
      // field is collected.
      field.clear();
    } else if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.back().push_back(std::move(field));
      field.clear();
      rows.emplace_back();
      ++i;
    } else {
      field += ch;
    }
  }
  // Each CR LF opens a new row, so the one after the last line stays empty and is removed.
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

TEST_F(JournalTest, ListPagesAndExportGivesEachRecordsTextBack) {
  Tenant t = NewTenant();
  PayOrders(t, 4);
  // One record whose line name needs quoting and escaping.
  const std::string product = NewProduct(t, "Wine, \"red\" | " + std::string(kAwkwardName));
  const std::string method = NewPaymentMethod(t);
  OrderRows o = NewOrder(t, {{product, 2, 7.25}});
  ASSERT_EQ(Pay(t, o.id, method, 14.5).status, 200);

  HttpReply page =
      t.client->Get("/api/v1/journal?outlet_id=" + t.outlet_id + "&from_seq=2&limit=2");
  ASSERT_EQ(page.status, 200) << page.body;
  EXPECT_EQ(page.Json()["data"]["outlet_id"], t.outlet_id);
  EXPECT_EQ(page.Json()["data"]["records"].size(), 2u);
  EXPECT_EQ(page.Json()["data"]["records"][0]["seq"], 2);
  // Starting at 2 with two per page gives records 2 and 3, so the next page starts at 4. Record 5
  // is the last one, and its page gives null instead of a further number.
  EXPECT_EQ(page.Json()["data"]["next_from_seq"], 4);
  HttpReply last =
      t.client->Get("/api/v1/journal?outlet_id=" + t.outlet_id + "&from_seq=5&limit=2");
  EXPECT_EQ(last.Json()["data"]["records"].size(), 1u);
  EXPECT_TRUE(last.Json()["data"]["next_from_seq"].is_null()) << last.body;

  const json records = Records(t);
  // Today's date is taken in UTC from the database. The records were made today, so the export has
  // to include the day given as date_to.
  const std::string today =
      Db().Exec("SELECT to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD')")[0][0].c_str();
  HttpReply csv = t.client->Get("/api/v1/journal/export?outlet_id=" + t.outlet_id +
                                "&date_from=2020-01-01&date_to=" + today);
  ASSERT_EQ(csv.status, 200) << csv.body;
  EXPECT_EQ(csv.Header("Content-Type"), "text/csv; charset=utf-8");
  const auto rows = ParseCsv(csv.body);
  // One header row and five records: four from PayOrders and the one with the awkward name.
  ASSERT_EQ(rows.size(), 6u) << csv.body;
  const std::vector<std::string> header = rows[0];
  // Sixteen plain columns, then the lines at index 16 and the hash at index 17. The rebuild below
  // depends on these positions.
  ASSERT_EQ(header.size(), 18u);
  EXPECT_EQ(header.front(), "seq");
  EXPECT_EQ(header.back(), "hash");
  for (size_t i = 1; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(rows[i].size(), header.size());
    EXPECT_EQ(rows[i].back(), records[i - 1]["hash"]);
    // The auditor's rebuild: "column=value" lines in column order, the two free texts escaped,
    // then "line=" and each line of the lines column; its SHA-256 is the hash column.
    std::string text;
    // Stops before the last two columns: the lines are added separately, and the hash cannot be
    // part of its own input.
    for (size_t col = 0; col + 2 < header.size(); ++col) {
      // These two columns are exported as plain text and need escaping here. The names within the
      // lines column are already escaped, or the line break in the awkward name would split its
      // line in two.
      const bool free_text = header[col] == "order_number" || header[col] == "payment_method";
      text += header[col] + "=" +
              (free_text ? entities::JournalEscaped(rows[i][col]) : rows[i][col]) + "\n";
    }
    std::string lines = rows[i][16];
    // Cuts the column at its line breaks. For the last line end becomes the full size, so start
    // moves past it and the loop stops. An empty column adds no line= at all.
    for (size_t start = 0; !lines.empty() && start <= lines.size();) {
      size_t end = lines.find('\n', start);
      if (end == std::string::npos) end = lines.size();
      text += "line=" + lines.substr(start, end - start) + "\n";
      start = end + 1;
    }
    EXPECT_EQ(util::Sha256Hex(text), rows[i].back()) << text;
  }
  HttpReply empty = t.client->Get("/api/v1/journal/export?outlet_id=" + t.outlet_id +
                                  "&date_from=2020-01-01&date_to=2020-01-31");
  ASSERT_EQ(empty.status, 200);
  // A range without records is a normal export holding just the header row.
  EXPECT_EQ(ParseCsv(empty.body).size(), 1u) << empty.body;
}

TEST_F(JournalTest, BadQueriesAndOtherOutletsAreRefused) {
  Tenant t = NewTenant();
  Tenant other = NewTenant();
  PayOrders(other, 1);
  const std::string mine = "outlet_id=" + t.outlet_id;
  const std::string theirs = "outlet_id=" + other.outlet_id;
  // A valid range reaching far into the future, so that a refusal of the export below is due to
  // the outlet or the number of records and not to the dates.
  const std::string days = "&date_from=2020-01-01&date_to=2099-12-31";
  struct Case {
    std::string path;
    int status;
    std::string code;
    std::string entity;
  };
  const std::string list = "JournalHandler::ListJournal";
  const std::string verify = "JournalHandler::VerifyJournal";
  const std::string exporting = "JournalHandler::ExportJournal";
  // Unreadable or out-of-range values give 400: numbering starts at 1, so from_seq=0 is refused,
  // and a limit of 1001 is one too many. Another organization's outlet gives the same 404 and code
  // as a random id, so the reply does not tell that it exists. The entity names the handler of the
  // route.
  const std::vector<Case> cases = {
      {"/api/v1/journal", 400, "journal_query_invalid", list},
      {"/api/v1/journal?outlet_id=abc", 400, "journal_query_invalid", list},
      {"/api/v1/journal?" + mine + "&from_seq=0", 400, "journal_query_invalid", list},
      {"/api/v1/journal?" + mine + "&from_seq=x", 400, "journal_query_invalid", list},
      {"/api/v1/journal?" + mine + "&limit=1001", 400, "journal_query_invalid", list},
      {"/api/v1/journal/verify?outlet_id=", 400, "journal_query_invalid", verify},
      {"/api/v1/journal/export?" + mine, 400, "journal_query_invalid", exporting},
      {"/api/v1/journal/export?" + mine + "&date_from=2025-13-01&date_to=2025-12-31", 400,
       "journal_query_invalid", exporting},
      {"/api/v1/journal/export?" + mine + "&date_from=2025-02-01&date_to=2025-01-31", 400,
       "journal_query_invalid", exporting},
      {"/api/v1/journal?" + theirs, 404, "journal_outlet_not_found", list},
      {"/api/v1/journal/verify?" + theirs, 404, "journal_outlet_not_found", verify},
      {"/api/v1/journal/export?" + theirs + days, 404, "journal_outlet_not_found", exporting},
      {"/api/v1/journal/verify?outlet_id=" + Uuid(), 404, "journal_outlet_not_found", verify},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    HttpReply r = t.client->Get(c.path);
    EXPECT_EQ(r.status, c.status) << r.body;
    EXPECT_EQ(r.Json()["success"], false);
    EXPECT_EQ(Code(r), c.code);
    EXPECT_EQ(r.Json()["errors"][0]["entity"], c.entity);
    // The reply must not mention the other organization's outlet by name either.
    EXPECT_EQ(r.body.find(other.outlet_name), std::string::npos);
  }
  // An outlet without records verifies as an empty chain.
  EXPECT_EQ(Verify(t),
            (json{{"verified", true}, {"last_seq", 0}, {"last_hash", std::string(64, '0')}}));

  // An export over more records than one reply may hold is refused.
  Db().Exec(
      "INSERT INTO journal_records (organization_id, outlet_id, seq, type, recorded_at, "
      "record_id, user_id, prev_hash, hash) SELECT '" +
      t.organization_id + "', '" + t.outlet_id +
      "', n, 'payment', now(), gen_random_uuid(), gen_random_uuid(), repeat('0', 64), "
      "repeat('0', 64) FROM generate_series(1, 50001) n");
  // The planted rows form no valid chain, but the export is refused for their number: 50001 is one
  // more than it may hold.
  HttpReply big = t.client->Get("/api/v1/journal/export?" + mine + days);
  // Only the start of the body is printed on failure, since an export that went through would hold
  // tens of thousands of rows.
  EXPECT_EQ(big.status, 422) << big.body.substr(0, 300);
  EXPECT_EQ(Code(big), "journal_range_too_large");
  EXPECT_EQ(Cause(big),
            "the range holds 50001 records, more than the 50000 an export may hold: export fewer "
            "days at a time");
}

}  // namespace
}  // namespace korvel::testing
