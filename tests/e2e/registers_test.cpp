// A till's trading day: registers, sessions opened with a float, cash moved in and out, sales
// and refunds recorded on a session, the live X report and the frozen Z report with its
// gap-free number and the outlet's grand total; what a closed or foreign session refuses; and
// the till staff an organization lets ring sales.

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "internal/util/digest.h"
#include "tests/e2e/register_fixture.h"

namespace korvel::testing {
namespace {

using nlohmann::json;

class RegistersTest : public RegisterSuite {};

// The figures of a report section, compared as a whole so that a wrong figure shows by name.
void ExpectFigures(const json& actual, const json& expected, const std::string& what) {
  // Walks the expected keys, so further keys in `actual` pass unnoticed. The literal's type picks
  // the comparison: 12.5 or 0.0 compares as a double within a few units in the last place, 2 or
  // "cash" compares exactly, and nullptr demands a key that is present and null.
  for (const auto& [key, value] : expected.items()) {
    SCOPED_TRACE(what + "." + key);
    // Stops before the lookup below, which a const json object does not allow for a missing key.
    // The ASSERT leaves this function, not the test, so the caller's later checks still run.
    ASSERT_TRUE(actual.contains(key)) << actual.dump();
    if (value.is_number_float()) {
      EXPECT_DOUBLE_EQ(actual[key].get<double>(), value.get<double>()) << actual.dump();
    } else {
      EXPECT_EQ(actual[key], value) << actual.dump();
    }
  }
}

// The method entry of a report by name.
json MethodNamed(const json& report, const std::string& name) {
  for (const auto& m : report["payment_methods"]) {
    if (m["name"] == name) return m;
  }
  // A missing method comes back as null, which contains no key, so ExpectFigures then fails by
  // name instead of crashing.
  return nullptr;
}

// Worked by hand, outlet tax 10 %:
//   float 150.00
//   A  2 coffee (2.50)              5.00 + 0.50 = 5.50   cash 5.50
//   B  sandwich (6.00) + cake (3.20) 9.20 + 0.92 = 10.12 card 10.12
//   C  2 sandwiches                 12.00 + 1.20 = 13.20 cash 7.00 + card 6.20 (split)
//   pay-out 12.40                                        -> X report here
//   D  cake, voided whole           3.20 + 0.32 = 3.52   (void at line value 3.20)
//   E  3 coffee, one unit voided    5.00 + 0.50 = 5.50   cash 5.50 (void 2.50)
//   refund 2.00 of A's cash payment; pay-in 20.00; counted 173.00
//   expected cash = 150 + (5.50 + 7.00 + 5.50) - 2.00 + 20.00 - 12.40 = 173.60, variance -0.60
//   gross = 5.50 + 10.12 + 13.20 + 5.50 = 34.32, tax 3.12, net = 34.32 - 2.00 = 32.32
TEST_F(RegistersTest, ATradingDayEndsInAZReportWorkedByHand) {
  Tenant t = NewTenant();
  // Set before the first order, because the totals below include 10 % tax: 5.00 of coffee must
  // come to 5.50.
  Db().Exec("UPDATE outlets SET tax_rate = 0.1 WHERE id = '" + t.outlet_id + "'");
  const std::string coffee = Product(t, "Coffee", "2.50");
  const std::string sandwich = Product(t, "Sandwich", "6.00");
  const std::string cake = Product(t, "Cake", "3.20");
  const std::string cash = Method(t, "cash", "Cash drawer");
  const std::string card = Method(t, "card", "Card terminal");
  const std::string till = NewRegister(t);

  HttpReply opened = Open(*t.client, till, 150);
  ASSERT_EQ(opened.status, 200) << opened.body;
  const std::string s = opened.Json()["data"]["id"];
  EXPECT_EQ(opened.Json()["data"]["status"], "open");
  EXPECT_DOUBLE_EQ(opened.Json()["data"]["opening_float"].get<double>(), 150);

  json a = Order(t, {{coffee, 2}}, s);
  EXPECT_EQ(a["register_session_id"], s);
  EXPECT_DOUBLE_EQ(a["total_amount"].get<double>(), 5.5);
  // Names no session and so takes the one of order A. The payment's id is kept for the partial
  // refund later on.
  const std::string a_cash = Paid(t, a["id"], cash, 5.50);
  json b = Order(t, {{sandwich, 1}, {cake, 1}}, s);
  EXPECT_DOUBLE_EQ(b["total_amount"].get<double>(), 10.12);
  Paid(t, b["id"], card, 10.12);  // takes the order's session
  json c = Order(t, {{sandwich, 2}}, s);
  EXPECT_DOUBLE_EQ(c["total_amount"].get<double>(), 13.2);
  // The two parts make up the whole total, 7.00 + 6.20 = 13.20. They land in different method
  // entries, while the order counts once.
  Paid(t, c["id"], cash, 7.00, s);
  Paid(t, c["id"], card, 6.20, s);
  HttpReply out = Move(*t.client, s, "pay_out", 12.40, "milk from next door");
  ASSERT_EQ(out.status, 200) << out.body;
  EXPECT_EQ(out.Json()["data"]["type"], "pay_out");

  // Read before the void, the refund and the pay-in, so the live figures cover A, B, C and the
  // pay-out: the cash method holds 5.50 + 7.00 = 12.50 and the card method 10.12 + 6.20 = 16.32.
  json x = Report(t, s);
  EXPECT_EQ(x["final"], false);
  EXPECT_TRUE(x["z_number"].is_null());
  ExpectFigures(
      MethodNamed(x, "Cash drawer"),
      {{"type", "cash"}, {"count", 2}, {"amount", 12.5}, {"refund_count", 0}, {"refunds", 0.0}},
      "x.cash method");
  ExpectFigures(MethodNamed(x, "Card terminal"),
                {{"type", "card"}, {"count", 2}, {"amount", 16.32}, {"refunds", 0.0}},
                "x.card method");
  // Expected cash so far is 150.00 + 12.50 - 12.40 = 150.10; card money stays out of it. Nobody
  // has counted the drawer yet, so `counted` and `variance` are there but null.
  ExpectFigures(x["cash"],
                {{"opening_float", 150.0},
                 {"payments", 12.5},
                 {"refunds", 0.0},
                 {"pay_out_count", 1},
                 {"pay_outs", 12.4},
                 {"pay_ins", 0.0},
                 {"expected", 150.1},
                 {"counted", nullptr},
                 {"variance", nullptr}},
                "x.cash");
  // Gross is 5.50 + 10.12 + 13.20 = 28.82, with 0.50 + 0.92 + 1.20 = 2.62 of tax inside it.
  ExpectFigures(x["orders"], {{"count", 3}, {"gross_sales", 28.82}, {"tax", 2.62}}, "x.orders");
  EXPECT_EQ(x["first_order_number"], a["order_number"]);
  EXPECT_EQ(x["last_order_number"], c["order_number"]);
  EXPECT_DOUBLE_EQ(x["net_sales"].get<double>(), 28.82);
  // Equal to the net sales because this is the outlet's first session and there is no earlier
  // total to add.
  EXPECT_DOUBLE_EQ(x["grand_total"].get<double>(), 28.82);

  // Voided whole before it is paid, so it leaves no payment behind and shows up among the voids
  // instead of the orders.
  json d = Order(t, {{cake, 1}}, s);
  ASSERT_EQ(t.client
                ->Post("/api/v1/orders/void",
                       json{{"order_id", d["id"]}, {"reason", "changed mind"}, {"type", "ALL"}})
                .status,
            200);
  // Starts at 7.50 + 0.75 = 8.25. Voiding one of the three coffees brings it down to 5.50, so the
  // void has to come before the payment of 5.50 below.
  json e = Order(t, {{coffee, 3}}, s);
  ASSERT_EQ(
      t.client
          ->Post("/api/v1/orders/void",
                 json{{"order_id", e["id"]},
                      {"reason", "one spilt"},
                      {"type", "ITEM"},
                      {"items", {{{"order_item_id", e["order_items"][0]["id"]}, {"quantity", 1}}}}})
          .status,
      200);
  Paid(t, e["id"], cash, 5.50, s);
  // Refunds part of A's payment and names the session, which is the drawer the 2.00 leaves.
  HttpReply refund = t.client->Post(
      "/api/v1/payments/" + a_cash + "/refund",
      json{{"refund_amount", 2.00}, {"reason", "cold coffee"}, {"register_session_id", s}});
  ASSERT_EQ(refund.status, 200) << refund.body;
  ASSERT_EQ(Move(*t.client, s, "pay_in", 20, "change from the bank").status, 200);

  // The count is 0.60 below the expected 173.60. The variance is counted minus expected, so a
  // shortage comes out negative.
  HttpReply closed = Close(*t.client, s, 173.00);
  ASSERT_EQ(closed.status, 200) << closed.body;
  const json session = closed.Json()["data"];
  EXPECT_EQ(session["status"], "closed");
  EXPECT_EQ(session["z_number"], 1);
  EXPECT_DOUBLE_EQ(session["expected_cash"].get<double>(), 173.6);
  EXPECT_DOUBLE_EQ(session["counted_cash"].get<double>(), 173);
  EXPECT_DOUBLE_EQ(session["cash_variance"].get<double>(), -0.6);
  const json z = session["report"];
  EXPECT_EQ(z["final"], true);
  EXPECT_EQ(z["z_number"], 1);
  EXPECT_EQ(z["session_id"], s);
  EXPECT_EQ(z["register_id"], till);
  EXPECT_FALSE(z["closed_at"].is_null());
  // Two entries for five payments: split parts, repeated payments and the refund are gathered
  // under their method.
  ASSERT_EQ(z["payment_methods"].size(), 2u);
  // `amount` stays at what was taken, 5.50 + 7.00 + 5.50 = 18.00; the refund stands beside it and
  // is not subtracted here.
  ExpectFigures(
      MethodNamed(z, "Cash drawer"),
      {{"type", "cash"}, {"count", 3}, {"amount", 18.0}, {"refund_count", 1}, {"refunds", 2.0}},
      "z.cash method");
  ExpectFigures(
      MethodNamed(z, "Card terminal"),
      {{"type", "card"}, {"count", 2}, {"amount", 16.32}, {"refund_count", 0}, {"refunds", 0.0}},
      "z.card method");
  ExpectFigures(z["cash"],
                {{"opening_float", 150.0},
                 {"payments", 18.0},
                 {"refunds", 2.0},
                 {"pay_in_count", 1},
                 {"pay_ins", 20.0},
                 {"pay_out_count", 1},
                 {"pay_outs", 12.4},
                 {"expected", 173.6},
                 {"counted", 173.0},
                 {"variance", -0.6}},
                "z.cash");
  // Four orders, A, B, C and E, since the wholly voided D does not count. E enters at its value
  // after the void, so tax is 0.50 + 0.92 + 1.20 + 0.50 = 3.12.
  ExpectFigures(z["orders"],
                {{"count", 4}, {"gross_sales", 34.32}, {"tax", 3.12}, {"discounts", 0.0}},
                "z.orders");
  // Voids are valued without tax: 3.20 for the cake of D and 2.50 for one coffee of E make 5.70.
  ExpectFigures(z["voids"], {{"count", 2}, {"amount", 5.7}}, "z.voids");
  ExpectFigures(z["refunds"], {{"count", 1}, {"amount", 2.0}}, "z.refunds");
  EXPECT_EQ(z["first_order_number"], a["order_number"]);
  EXPECT_EQ(z["last_order_number"], e["order_number"]);
  EXPECT_DOUBLE_EQ(z["net_sales"].get<double>(), 32.32);
  EXPECT_DOUBLE_EQ(z["grand_total"].get<double>(), 32.32);

  // The X and Z reports are one record: the same keys in the same order, nested ones too.
  std::function<std::vector<std::string>(const json&)> keys = [&](const json& j) {
    // Lists a key, then the keys inside it with its name in front, such as "cash" followed by
    // "cash.expected". Arrays are listed by name but not entered, so the number of payment methods
    // has no influence.
    std::vector<std::string> out;
    for (const auto& [k, v] : j.items()) {
      out.push_back(k);
      if (v.is_object()) {
        for (const auto& inner : keys(v)) out.push_back(k + "." + inner);
      }
    }
    return out;
  };
  // Fields without a value yet, such as `z_number` or `counted` in the X report, count as present
  // because they are null instead of absent.
  EXPECT_EQ(keys(x), keys(z));
  // Frozen: read back as it was written, whatever changes later.
  HttpReply read = t.client->Get("/api/v1/register-sessions/" + s);
  ASSERT_EQ(read.status, 200);
  // Comparing the dumps covers the whole report at once, so a figure worked out anew with a
  // different result would show.
  EXPECT_EQ(read.Json()["data"]["report"].dump(), z.dump());
  // Looks at the raw text because a parsed json object sorts its keys by name and would hide which
  // one was written first.
  EXPECT_NE(read.body.find(R"("report":{"final":true,)"), std::string::npos) << read.body;

  // The next session of the outlet carries the grand total on.
  HttpReply next = Open(*t.client, till, 100);
  // The same register opens again, which works because its earlier session is closed.
  ASSERT_EQ(next.status, 200) << next.body;
  const std::string s2 = next.Json()["data"]["id"];
  json f = Order(t, {{coffee, 1}}, s2);
  Paid(t, f["id"], cash, 2.75);
  // F is 2.50 + 0.25 = 2.75. Net sales start anew with the session, while the grand total goes on
  // from the first close: 32.32 + 2.75 = 35.07. Expected cash is the new float plus F, 102.75.
  json x2 = Report(t, s2);
  EXPECT_DOUBLE_EQ(x2["net_sales"].get<double>(), 2.75);
  EXPECT_DOUBLE_EQ(x2["grand_total"].get<double>(), 35.07);
  EXPECT_DOUBLE_EQ(x2["cash"]["expected"].get<double>(), 102.75);
  HttpReply closed2 = Close(*t.client, s2, 102.75);
  ASSERT_EQ(closed2.status, 200) << closed2.body;
  EXPECT_EQ(closed2.Json()["data"]["report"]["z_number"], 2);
  EXPECT_DOUBLE_EQ(closed2.Json()["data"]["report"]["grand_total"].get<double>(), 35.07);
  EXPECT_DOUBLE_EQ(closed2.Json()["data"]["cash_variance"].get<double>(), 0);
}

// The close joins the outlet's sales journal as a session_close record, chained and hashed
// like the settlements before it; its own figures are covered by the hash, and its CSV row
// rebuilds to it.
TEST_F(RegistersTest, TheCloseIsRecordedInTheSalesJournal) {
  // Two cash teas, one card tea and a refund of 1.50, then a close counted 0.50 short: expected
  // cash is 20 + 6 - 1.5 = 24.5 against 24 counted, and net sales are 6 + 3 - 1.5 = 7.5.
  Tenant t = NewTenant();
  const std::string tea = Product(t, "Tea", "3.00");
  // The bar in the name is deliberate: the export separates the parts of a method line with the
  // same character, so the name has to come out escaped.
  const std::string cash = Method(t, "cash", "Cash | drawer");
  const std::string card = Method(t, "card", "Card");
  const std::string s = OpenSession(t, 20);
  const std::string paid = Paid(t, Order(t, {{tea, 2}}, s)["id"], cash, 6);
  Paid(t, Order(t, {{tea, 1}}, s)["id"], card, 3);
  ASSERT_EQ(t.client
                ->Post("/api/v1/payments/" + paid + "/refund",
                       json{{"refund_amount", 1.5}, {"reason", "x"}, {"register_session_id", s}})
                .status,
            200);
  HttpReply closed = Close(*t.client, s, 24);
  ASSERT_EQ(closed.status, 200) << closed.body;

  HttpReply listed = t.client->Get("/api/v1/journal?outlet_id=" + t.outlet_id + "&limit=100");
  ASSERT_EQ(listed.status, 200) << listed.body;
  const json records = listed.Json()["data"]["records"];
  // The ASSERT guards the indexing below. Records come oldest first, so the close is the last one,
  // with number 4.
  ASSERT_EQ(records.size(), 4u) << listed.body;  // two payments, a refund, the close
  const json record = records.back();
  EXPECT_EQ(record["type"], "session_close");
  EXPECT_EQ(record["record_id"], s);
  EXPECT_EQ(record["seq"], 4);
  // Links the close to the refund just before it, which makes it part of one chain with the
  // settlements.
  EXPECT_EQ(record["prev_hash"], records[2]["hash"]);
  const json close = record["session_close"];
  EXPECT_EQ(close["z_number"], 1);
  EXPECT_EQ(close["register_id"], closed.Json()["data"]["register_id"]);
  ExpectFigures(close,
                {{"opening_float", 20.0},
                 {"expected_cash", 24.5},
                 {"counted_cash", 24.0},
                 {"cash_difference", -0.5},
                 {"net_sales", 7.5},
                 {"grand_total", 7.5}},
                "journal.session_close");
  // Card comes first although the cash method was created and used first. These totals have
  // refunds taken off, 6 - 1.5 = 4.5, unlike the session report, which shows both figures side by
  // side.
  ASSERT_EQ(close["methods"].size(), 2u);
  EXPECT_EQ(close["methods"][0]["name"], "Card");
  EXPECT_DOUBLE_EQ(close["methods"][0]["total"].get<double>(), 3);
  EXPECT_EQ(close["methods"][1]["name"], "Cash | drawer");
  EXPECT_DOUBLE_EQ(close["methods"][1]["total"].get<double>(), 4.5);
  EXPECT_FALSE(records[0].contains("session_close"));

  // A lambda because the check runs on the intact chain here and again after a stored figure is
  // changed.
  auto verify = [&] {
    HttpReply r = t.client->Get("/api/v1/journal/verify?outlet_id=" + t.outlet_id);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json()["data"];
  };
  EXPECT_EQ(verify()["verified"], true) << verify().dump();

  // The auditor's rebuild from the export: the first eight columns as "column=value" lines,
  // then the lines field as it is.
  const std::string day =
      Db().Exec("SELECT to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD')")[0][0].c_str();
  // The end day is today in UTC by the database's own clock, so the range takes in the records
  // written a moment ago.
  HttpReply csv = t.client->Get("/api/v1/journal/export?outlet_id=" + t.outlet_id +
                                "&date_from=2020-01-01&date_to=" + day);
  ASSERT_EQ(csv.status, 200) << csv.body;
  // Finds the row that starts with number 4 and skips the two line-break characters, so `last`
  // begins at "4,".
  const std::string last = csv.body.substr(csv.body.rfind("\r\n4,") + 2);
  std::vector<std::string> cols;
  // A small CSV reader for one row. Inside quotes, commas and line breaks belong to the field, so
  // the search for the row's end cannot simply look for the first line break.
  for (size_t i = 0; i < last.size();) {
    std::string field;
    if (last[i] == '"') {
      for (++i; i < last.size(); ++i) {
        // Two quotes in a row stand for one character of the field: "a ""b""" reads as a "b". A
        // single quote mark ends the field.
        if (last[i] == '"' && i + 1 < last.size() && last[i + 1] == '"') {
          field += '"';
          ++i;
        } else if (last[i] == '"') {
          ++i;
          break;
        } else {
          field += last[i];
        }
      }
    } else {
      while (i < last.size() && last[i] != ',' && last[i] != '\r') field += last[i++];
    }
    cols.push_back(field);
    // Steps over the separator; a carriage return outside quotes ends the row instead.
    if (i < last.size() && last[i] == ',') ++i;
    if (i < last.size() && last[i] == '\r') break;
  }
  // The hash is read from column 17 below, so a row of another width must stop the test here.
  ASSERT_EQ(cols.size(), 18u) << last;
  const char* names[] = {"seq",       "prev_hash",       "recorded_at", "type",
                         "outlet_id", "organization_id", "record_id",   "user_id"};
  std::string text;
  // Builds the hashed text, starting "seq=4", one column to a line. Columns 8 to 15 are left out
  // of it; the figures get into the hash through the lines field in column 16.
  for (int i = 0; i < 8; ++i) text += std::string(names[i]) + "=" + cols[i] + "\n";
  text += cols[16] + "\n";
  // The bar inside the name carries a backslash, while the bars between id, name and amount do
  // not. The amount is net of the refund and has two decimals.
  EXPECT_NE(cols[16].find("method=" + cash + "|Cash \\| drawer|4.50"), std::string::npos)
      << cols[16];
  // The rebuilt text must hash to the value in the row, and that value must be the one the journal
  // route gave for the same record.
  EXPECT_EQ(util::Sha256Hex(text), cols[17]) << text;
  EXPECT_EQ(cols[17], record["hash"]);

  // A changed figure of the close breaks the chain at its record.
  Db().Exec(
      "ALTER TABLE journal_records DISABLE TRIGGER journal_records_append_only;"
      "UPDATE journal_records SET counted_cash = 24.50 WHERE outlet_id = '" +
      t.outlet_id +
      "' AND seq = 4;"
      "ALTER TABLE journal_records ENABLE TRIGGER journal_records_append_only;");
  // The row now says 24.50 while its hash was taken over 24.00. Records 1 to 3 still hold, so the
  // first bad one is 4, and the reason is the hash and not the link to the record before.
  const json broken = verify();
  EXPECT_EQ(broken["verified"], false) << broken.dump();
  EXPECT_EQ(broken["first_bad_seq"], 4);
  EXPECT_EQ(broken["reason"], "hash mismatch");
}

// Figures are sums of the stored cents: two cash sales of 0.10 and 0.20 show 0.3 (the double
// nearest 0.30), never 0.30000000000000004.
TEST_F(RegistersTest, ReportFiguresAreExactCents) {
  // The amounts are chosen because adding 0.1 and 0.2 as doubles gives 0.30000000000000004, so a
  // sum made in floating point would show in the reply.
  Tenant t = NewTenant();
  const std::string ten = Product(t, "Ten cents", "0.10");
  const std::string twenty = Product(t, "Twenty cents", "0.20");
  const std::string cash = Method(t, "cash", "Cash");
  const std::string s = OpenSession(t, 0.1);
  Paid(t, Order(t, {{ten, 1}}, s)["id"], cash, 0.1);
  Paid(t, Order(t, {{twenty, 1}}, s)["id"], cash, 0.2);
  HttpReply r = t.client->Get("/api/v1/register-sessions/" + s);
  ASSERT_EQ(r.status, 200);
  // The raw text is searched because EXPECT_DOUBLE_EQ would accept 0.30000000000000004 as 0.3.
  // Expected cash is the float of 0.10 plus 0.30.
  EXPECT_NE(r.body.find(R"("payments":0.3,)"), std::string::npos) << r.body;
  EXPECT_NE(r.body.find(R"("gross_sales":0.3,)"), std::string::npos) << r.body;
  EXPECT_NE(r.body.find(R"("expected":0.4,)"), std::string::npos) << r.body;
  EXPECT_EQ(r.body.find("0000000"), std::string::npos) << r.body;
  HttpReply closed = Close(*t.client, s, 0.4);
  ASSERT_EQ(closed.status, 200) << closed.body;
  // Counted and expected are both 0.40, and the difference has to be written as a plain 0, not as
  // a tiny remainder.
  EXPECT_NE(closed.body.find(R"("variance":0})"), std::string::npos) << closed.body;
}

// Sixteen tills opening one register at once: one session, the others refused.
TEST_F(RegistersTest, ConcurrentOpensOfOneRegisterGiveOneSession) {
  Tenant t = NewTenant();
  // Several rounds, on a new register each time, since a single round may happen to run one call
  // after another.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::string till = NewRegister(t);
    std::atomic<int> ok{0}, refused{0};
    Together(16, [&](int) {
      HttpReply r = Open(*t.client, till, 10);
      if (r.status == 200) ++ok;
      // Counts a refusal when status, code and cause all match. An answer of another kind lands in
      // neither counter, and the totals of 1 and 15 then fail.
      if (r.status == 409 && Code(r) == "register_session_open" &&
          Cause(r) == "register already has an open session") {
        ++refused;
      }
    });
    EXPECT_EQ(ok.load(), 1);
    EXPECT_EQ(refused.load(), 15);
    // The replies alone would not show a second row left behind by a refused open.
    EXPECT_EQ(
        Db().Count("SELECT count(*) FROM register_sessions WHERE register_id = '" + till + "'"), 1);
  }
}

// Eight closes of one session: one close, one Z number; closes of different registers of one
// outlet take the outlet's numbers without a gap or a repeat.
TEST_F(RegistersTest, ConcurrentClosesCloseOnceAndNumberWithoutGaps) {
  // First one session closed eight times at once, then eight sessions closed side by side. The
  // second part builds on the first, which uses up Z number 1.
  Tenant t = NewTenant();
  const std::string s = OpenSession(t, 10);
  std::atomic<int> ok{0}, refused{0};
  Together(8, [&](int) {
    HttpReply r = Close(*t.client, s, 10);
    if (r.status == 200) ++ok;
    if (r.status == 409 && Cause(r) == "register session is already closed") ++refused;
  });
  EXPECT_EQ(ok.load(), 1);
  EXPECT_EQ(refused.load(), 7);
  EXPECT_EQ(Row("register_sessions", s)["z_number"], 1);

  std::vector<std::string> sessions;
  // OpenSession makes a new register per call, so these eight sessions can be open together in one
  // outlet.
  for (int i = 0; i < 8; ++i) sessions.push_back(OpenSession(t, 1));
  std::atomic<int> closed{0};
  Together(8, [&](int i) {
    if (Close(*t.client, sessions[i], 1).status == 200) ++closed;
  });
  EXPECT_EQ(closed.load(), 8);
  std::set<int64_t> numbers;
  for (const auto& id : sessions)
    numbers.insert(Row("register_sessions", id)["z_number"].get<int64_t>());
  // Number 1 went to the session above. A repeated number would shrink the set and a skipped one
  // would push a value past 9, so equality rules out both.
  EXPECT_EQ(numbers, (std::set<int64_t>{2, 3, 4, 5, 6, 7, 8, 9}));
  // The counter stands at the last number handed out, so the seven refused closes did not use one
  // up.
  EXPECT_EQ(Db().Count("SELECT last_z_number FROM register_outlet_counters WHERE outlet_id = '" +
                       t.outlet_id + "'"),
            9);
}

// Payments racing the close: each one is either counted in the Z report or refused, never
// stored and left out of it.
TEST_F(RegistersTest, APaymentRacingTheCloseIsInTheZReportOrRefused) {
  Tenant t = NewTenant();
  const std::string tea = Product(t, "Tea", "1.00");
  const std::string cash = Method(t, "cash", "Cash");
  int counted_total = 0, refused_total = 0;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const std::string s = OpenSession(t, 0);
    std::vector<std::string> orders;
    // The orders are taken before the race because they need the open session; the threads then
    // have nothing to do but pay them.
    for (int i = 0; i < 6; ++i) orders.push_back(Order(t, {{tea, 1}}, s)["id"]);
    std::atomic<int> paid{0}, refused{0};
    json z;
    Together(7, [&](int i) {
      // Threads 0 to 5 pay and thread 6 closes. It alone writes `z`, which is read after Together
      // has joined the threads, so no lock is needed.
      if (i == 6) {
        HttpReply r = Close(*t.client, s, 0);
        EXPECT_EQ(r.status, 200) << r.body;
        z = r.Json()["data"]["report"];
        return;
      }
      // Half name the session, half take the order's.
      HttpReply r = PayOn(*t.client, orders[i], cash, 1, i % 2 ? s : "");
      if (r.status == 200) ++paid;
      if (r.status == 409 && Code(r) == "register_session_closed") ++refused;
    });
    // Rules out a third outcome: a server error, or a refusal with another code, would leave the
    // sum below 6.
    EXPECT_EQ(paid.load() + refused.load(), 6);
    const int64_t stored =
        Db().Count("SELECT count(*) FROM payments WHERE register_session_id = '" + s + "'");
    // A payment answered with 409 must not have left a row, and one answered with 200 must have.
    EXPECT_EQ(stored, paid.load());
    // Each payment is 1.00, so the cash amount of the report equals the number of accepted
    // payments. Exact comparison is fine for whole numbers.
    EXPECT_EQ(z["cash"]["payments"].get<double>(), static_cast<double>(paid.load()));
    // When the close wins against all six payments the report lists no method, which counts as 0.
    EXPECT_EQ(z["payment_methods"].empty() ? 0 : z["payment_methods"][0]["count"].get<int>(),
              paid.load());
    counted_total += paid.load();
    refused_total += refused.load();
  }
  // Which payments win the race is up to the scheduler; every round's figures add up either
  // way.
  EXPECT_EQ(counted_total + refused_total, 36);
}

// Split payments of one order on its session, all at once: the order's lock still keeps them
// within the total while each holds the session.
TEST_F(RegistersTest, ParallelSplitPaymentsOnASessionStayWithinTheTotal) {
  // Four teas at 25.00 make a total of 100, and sixteen threads offer 10 each, so ten payments fit
  // and six must be turned away.
  Tenant t = NewTenant();
  const std::string tea = Product(t, "Tea", "25.00");
  const std::string cash = Method(t, "cash", "Cash");
  const std::string s = OpenSession(t, 0);
  json order = Order(t, {{tea, 4}}, s);
  std::atomic<int> ok{0};
  Together(16, [&](int i) {
    // Odd threads name the session and even ones take it from the order, so both ways to the
    // session compete for the same order.
    if (PayOn(*t.client, order["id"], cash, 10, i % 2 ? s : "").status == 200) ++ok;
  });
  EXPECT_EQ(ok.load(), 10);
  // With a float of 0 the drawer must hold exactly the ten accepted payments; an eleventh would
  // give 110 and a variance of -10.
  HttpReply closed = Close(*t.client, s, 100);
  ASSERT_EQ(closed.status, 200) << closed.body;
  EXPECT_DOUBLE_EQ(closed.Json()["data"]["report"]["cash"]["payments"].get<double>(), 100);
  EXPECT_DOUBLE_EQ(closed.Json()["data"]["cash_variance"].get<double>(), 0);
}

// A closed session takes nothing more; its orders can still be paid on an open session.
TEST_F(RegistersTest, AClosedSessionRefusesOrdersPaymentsCashAndRefunds) {
  // Leaves one paid and one unpaid order on a session, closes it, tries six requests against it,
  // then settles the leftovers on a new session.
  Tenant t = NewTenant();
  const std::string tea = Product(t, "Tea", "4.00");
  const std::string cash = Method(t, "cash", "Cash");
  const std::string s = OpenSession(t, 0);
  json unpaid = Order(t, {{tea, 1}}, s);
  json paid = Order(t, {{tea, 1}}, s);
  const std::string payment = Paid(t, paid["id"], cash, 4);
  ASSERT_EQ(Close(*t.client, s, 4).status, 200);
  // Both figures are taken after the setup, so a difference later on can come from the refused
  // requests alone.
  const int64_t orders_before = Db().Count("SELECT count(*) FROM orders");
  const int64_t numbers_before =
      Db().Count("SELECT COALESCE(sum(sequence_number), 0) FROM order_sequences");

  struct Case {
    std::string name;
    HttpReply reply;
    std::string cause;
  };
  // The requests are sent while this list is built, from top to bottom; the loop below checks
  // replies that are already in. Orders, payments and refunds put their own "failed to" text
  // before the cause, cash movements and closes do not.
  const std::vector<Case> cases = {
      {"order", TakeOrder(*t.client, t.outlet_id, {{tea, 1}}, s),
       "failed to create order: register session is closed"},
      {"payment naming it", PayOn(*t.client, unpaid["id"], cash, 4, s),
       "failed to create payment: register session is closed"},
      {"payment on its order", PayOn(*t.client, unpaid["id"], cash, 4),
       "failed to create payment: register session is closed"},
      {"cash movement", Move(*t.client, s, "pay_in", 1), "register session is closed"},
      {"refund recorded on it",
       t.client->Post("/api/v1/payments/" + payment + "/refund",
                      json{{"refund_amount", 1}, {"reason", "x"}, {"register_session_id", s}}),
       "failed to refund payment: register session is closed"},
      {"second close", Close(*t.client, s, 4), "register session is already closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.reply.status, 409) << c.reply.body;
    EXPECT_EQ(Code(c.reply), "register_session_closed");
    EXPECT_EQ(Cause(c.reply), c.cause);
  }
  // Nothing was written, not even an order number.
  EXPECT_EQ(Db().Count("SELECT count(*) FROM orders"), orders_before);
  // The sum would grow if a refused order had drawn a number, even with no order row stored, and
  // that would leave a gap.
  EXPECT_EQ(Db().Count("SELECT COALESCE(sum(sequence_number), 0) FROM order_sequences"),
            numbers_before);
  EXPECT_EQ(Db().Count("SELECT count(*) FROM payments WHERE order_id = '" +
                       unpaid["id"].get<std::string>() + "'"),
            0);
  EXPECT_EQ(Row("payments", payment)["status"], "completed");
  EXPECT_EQ(Db().Count("SELECT count(*) FROM cash_movements WHERE session_id = '" + s + "'"), 0);

  // The next shift takes the payment and the refund of the closed shift's sales.
  const std::string s2 = OpenSession(t, 0);
  // Naming the new session is what lets this through: the order still belongs to the closed one,
  // and the same payment without a session was refused above.
  const std::string late = Paid(t, unpaid["id"], cash, 4, s2);
  EXPECT_EQ(Row("payments", late)["register_session_id"], s2);
  HttpReply refund =
      t.client->Post("/api/v1/payments/" + payment + "/refund",
                     json{{"refund_amount", 1}, {"reason", "x"}, {"register_session_id", s2}});
  ASSERT_EQ(refund.status, 200) << refund.body;
  // The refund's session has a column of its own, so the sale and its refund can belong to
  // different shifts.
  EXPECT_EQ(Row("payments", payment)["refund_register_session_id"], s2);
  json x = Report(t, s2);
  // Money counts for the shift whose drawer it went through: 0 + 4.00 - 1.00 = 3.00.
  ExpectFigures(x["cash"], {{"payments", 4.0}, {"refunds", 1.0}, {"expected", 3.0}}, "x.cash");
  EXPECT_EQ(x["orders"]["count"], 0);  // the order belongs to the first shift
}

// A session of another outlet, of another organization, or of nobody: refused, nothing written.
TEST_F(RegistersTest, SessionsOfOtherOutletsAndOrganizationsAreRefused) {
  // Three sessions the sale must not use, namely one of the tenant's second outlet, one of another
  // organization and a random id, are tried on the order, payment and refund routes.
  Tenant t = NewTenant();
  Tenant other = NewTenant();
  const std::string tea = Product(t, "Tea", "3.00");
  const std::string cash = Method(t, "cash", "Cash");
  const std::string own = OpenSession(t, 0);
  const std::string second_outlet = NewOutlet(t);
  const std::string elsewhere = OpenSession(t, 0, second_outlet);
  const std::string foreign = OpenSession(other, 0);
  // Left unpaid on a valid session, so that the session named in the payment is the one thing
  // wrong with the request.
  json order = Order(t, {{tea, 1}}, own);
  json plain = Order(t, {{tea, 1}}, "");
  EXPECT_FALSE(plain.contains("register_session_id"));
  // Belongs to an order without a session. As the refunds below are refused it stays "completed",
  // and the three rounds can use the same payment.
  const std::string payment = Paid(t, plain["id"], cash, 3);

  struct Case {
    std::string session;
    int status;
    std::string code;
    std::string text;
  };
  // The tenant's own other outlet gets a telling 422. The other organization's session answers
  // just like an id that does not exist, so the reply does not give away that it does.
  const std::vector<Case> cases = {
      {elsewhere, 422, "register_session_other_outlet",
       "register session belongs to another outlet"},
      {foreign, 404, "register_session_not_found", "register session not found"},
      {Uuid(), 404, "register_session_not_found", "register session not found"},
  };
  const int64_t orders_before = Db().Count("SELECT count(*) FROM orders");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    HttpReply taken = TakeOrder(*t.client, t.outlet_id, {{tea, 1}}, c.session);
    EXPECT_EQ(taken.status, c.status) << taken.body;
    EXPECT_EQ(Code(taken), c.code);
    EXPECT_EQ(Cause(taken), "failed to create order: " + c.text);
    HttpReply paid = PayOn(*t.client, order["id"], cash, 3, c.session);
    EXPECT_EQ(paid.status, c.status) << paid.body;
    EXPECT_EQ(Cause(paid), "failed to create payment: " + c.text);
    HttpReply refunded = t.client->Post(
        "/api/v1/payments/" + payment + "/refund",
        json{{"refund_amount", 1}, {"reason", "x"}, {"register_session_id", c.session}});
    EXPECT_EQ(refunded.status, c.status) << refunded.body;
    EXPECT_EQ(Cause(refunded), "failed to refund payment: " + c.text);
  }
  EXPECT_EQ(Db().Count("SELECT count(*) FROM orders"), orders_before);
  EXPECT_EQ(Db().Count("SELECT count(*) FROM payments WHERE order_id = '" +
                       order["id"].get<std::string>() + "'"),
            0);
  EXPECT_EQ(Row("payments", payment)["status"], "completed");
  // The other organization's session and register answer as missing ones.
  EXPECT_EQ(t.client->Get("/api/v1/register-sessions/" + foreign).status, 404);
  // The 404 must also mean that nothing happened, hence the look at the row, which has to be open
  // still.
  EXPECT_EQ(Close(*t.client, foreign, 0).status, 404);
  EXPECT_EQ(Row("register_sessions", foreign)["status"], "open");
}

// Registers: names unique per outlet, a register with sessions deactivated instead of deleted,
// a deactivated one cannot open, and bad input answers 400 with the register codes.
TEST_F(RegistersTest, RegistersKeepTheirSessionsAndRefuseBadInput) {
  // Follows one register through creation, deactivation and return, then goes through a table of
  // invalid requests.
  Tenant t = NewTenant();
  HttpReply created =
      t.client->Post("/api/v1/registers", json{{"outlet_id", t.outlet_id}, {"name", "Front"}});
  ASSERT_EQ(created.status, 200) << created.body;
  const std::string front = created.Json()["data"]["id"];
  EXPECT_EQ(created.Json()["data"]["is_active"], true);
  HttpReply twice =
      t.client->Post("/api/v1/registers", json{{"outlet_id", t.outlet_id}, {"name", "Front"}});
  EXPECT_EQ(twice.status, 409);
  EXPECT_EQ(Cause(twice), "register with name 'Front' already exists for this outlet");
  // Another outlet may have its own "Front".
  EXPECT_EQ(
      t.client->Post("/api/v1/registers", json{{"outlet_id", NewOutlet(t)}, {"name", "Front"}})
          .status,
      200);

  // A register without sessions is really removed, so reading it afterwards gives 404.
  const std::string unused = NewRegister(t);
  HttpReply removed = t.client->Delete("/api/v1/registers/" + unused);
  ASSERT_EQ(removed.status, 200) << removed.body;
  EXPECT_EQ(removed.Json()["data"]["deleted"], true);
  EXPECT_EQ(t.client->Get("/api/v1/registers/" + unused).status, 404);

  HttpReply s = Open(*t.client, front, 0);
  ASSERT_EQ(s.status, 200);
  // Leaves the register with a past session and none open, which is the state the delete below has
  // to preserve.
  ASSERT_EQ(Close(*t.client, s.Json()["data"]["id"], 0).status, 200);
  HttpReply kept = t.client->Delete("/api/v1/registers/" + front);
  ASSERT_EQ(kept.status, 200) << kept.body;
  // The request succeeds, but `deleted` is false: the row stays for the sake of its session and is
  // switched off instead.
  EXPECT_EQ(kept.Json()["data"]["deleted"], false);
  EXPECT_EQ(Row("registers", front)["is_active"], false);
  HttpReply inactive = Open(*t.client, front, 0);
  EXPECT_EQ(inactive.status, 422);
  EXPECT_EQ(Cause(inactive), "register is not active");
  // Switching it on again is enough to open it, which shows that the deactivation can be undone.
  ASSERT_EQ(t.client->Put("/api/v1/registers/" + front, json{{"is_active", true}}).status, 200);
  EXPECT_EQ(Open(*t.client, front, 0).status, 200);

  struct Case {
    std::string name;
    HttpReply reply;
    int status;
    std::string code;
  };
  // Must be open, so that the bad movements and the close without a count fail on their input and
  // not on a closed session.
  const std::string session = OpenSession(t, 0);
  // The requests go out while the list is built. Some values sit right at an edge: a name of 101
  // letters, a limit of 101, and a movement of 0.004, which is above zero but comes to 0.00 in
  // whole cents. A bad status or date answers as an invalid query, a limit out of range as a
  // failed validation.
  const std::vector<Case> cases = {
      {"register id", t.client->Get("/api/v1/registers/abc"), 400, "register_invalid_id"},
      {"session id", t.client->Get("/api/v1/register-sessions/abc"), 400, "register_invalid_id"},
      {"body", t.client->Post("/api/v1/registers", Body("{")), 400, "register_invalid_body"},
      {"no outlet", t.client->Post("/api/v1/registers", json{{"name", "x"}}), 400,
       "register_validation_failed"},
      {"foreign outlet",
       t.client->Post("/api/v1/registers", json{{"outlet_id", Uuid()}, {"name", "x"}}), 404,
       "register_outlet_not_found"},
      {"long name",
       t.client->Post("/api/v1/registers",
                      json{{"outlet_id", t.outlet_id}, {"name", std::string(101, 'n')}}),
       400, "register_validation_failed"},
      {"negative float", Open(*t.client, NewRegister(t), -1), 400, "register_validation_failed"},
      {"zero movement", Move(*t.client, session, "pay_in", 0.004), 400,
       "register_validation_failed"},
      {"movement type", Move(*t.client, session, "tip", 1), 400, "register_validation_failed"},
      {"no reason", Move(*t.client, session, "pay_out", 1, " "), 400, "register_validation_failed"},
      {"no count",
       t.client->Post("/api/v1/register-sessions/" + session + "/close", json::object()), 400,
       "register_validation_failed"},
      {"list status", t.client->Get("/api/v1/register-sessions?status=paused"), 400,
       "register_invalid_query"},
      {"list date", t.client->Get("/api/v1/register-sessions?date_from=yesterday"), 400,
       "register_invalid_query"},
      {"list limit", t.client->Get("/api/v1/registers?limit=101"), 400,
       "register_validation_failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.reply.status, c.status) << c.reply.body;
    EXPECT_EQ(Code(c.reply), c.code) << c.reply.body;
    // A prefix check, so that different entity names beginning with "Register" are accepted.
    EXPECT_TRUE(c.reply.Json()["errors"][0]["entity"].get<std::string>().starts_with("Register"))
        << c.reply.body;
  }
  // The three refused movements must not have left a row.
  EXPECT_EQ(Db().Count("SELECT count(*) FROM cash_movements WHERE session_id = '" + session + "'"),
            0);
}

// The session list: newest first, filtered by register, outlet, status and opening day.
TEST_F(RegistersTest, SessionListFiltersAndPages) {
  // Sets up three sessions, opened in this order: `closed` and `open` on one register, then
  // `other` in a second outlet.
  Tenant t = NewTenant();
  const std::string till = NewRegister(t);
  HttpReply first = Open(*t.client, till, 0);
  ASSERT_EQ(first.status, 200);
  const std::string closed = first.Json()["data"]["id"];
  ASSERT_EQ(Close(*t.client, closed, 0).status, 200);
  const std::string open = Open(*t.client, till, 0).Json()["data"]["id"];
  const std::string other = OpenSession(t, 0, NewOutlet(t));
  // Moved to a past day straight in the database, since the route opens sessions in the present.
  // It stays the oldest, so the expected order does not change.
  Db().Exec("UPDATE register_sessions SET opened_at = '2024-03-01 10:00+00' WHERE id = '" + closed +
            "'");

  auto ids = [&](const std::string& query) {
    HttpReply r = t.client->Get("/api/v1/register-sessions" + query);
    EXPECT_EQ(r.status, 200) << r.body;
    std::vector<std::string> out;
    // A named copy keeps the parsed reply alive for the whole loop, whose range refers into it.
    const json body = r.Json();
    for (const auto& s : body["data"]["sessions"]) {
      // Rows of the list come without their report, which is read from the single session instead.
      EXPECT_FALSE(s.contains("report"));
      out.push_back(s["id"]);
    }
    return out;
  };
  EXPECT_EQ(ids(""), (std::vector<std::string>{other, open, closed}));
  EXPECT_EQ(ids("?register_id=" + till), (std::vector<std::string>{open, closed}));
  // The outlet drops `other` and the status drops `closed`, so both filters have to work together.
  EXPECT_EQ(ids("?outlet_id=" + t.outlet_id + "&status=open"), (std::vector<std::string>{open}));
  EXPECT_EQ(ids("?status=closed"), (std::vector<std::string>{closed}));
  // The same day at both ends still finds a session opened at 10:00, so `date_to` takes in the
  // whole day and not just its midnight.
  EXPECT_EQ(ids("?date_from=2024-03-01&date_to=2024-03-01"), (std::vector<std::string>{closed}));
  // The day before it, in a leap year; the other two sessions were opened later still, so the list
  // is empty.
  EXPECT_EQ(ids("?date_to=2024-02-29"), (std::vector<std::string>{}));
  HttpReply page = t.client->Get("/api/v1/register-sessions?limit=2&page=2");
  // Three sessions at two per page make two pages, the second holding one. The total counts the
  // sessions on both pages.
  EXPECT_EQ(page.Json()["data"]["total_count"], 3);
  EXPECT_EQ(page.Json()["data"]["total_pages"], 2);
  EXPECT_EQ(page.Json()["data"]["sessions"].size(), 1u);
}

}  // namespace
}  // namespace korvel::testing
