// The report routes over a small trading history whose figures are worked out by hand in the
// comments below: which orders, lines and payments count, period grouping, ordering and limits,
// tenant and outlet scope, the date rules and the refusals.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "internal/util/time.h"
#include "tests/e2e/tenant_fixture.h"
#include "tests/support/seed.h"

namespace korvel::testing {
namespace {

using nlohmann::json;

// Writes orders, lines and payments into the database by SQL, fetches the analytics reports over
// HTTP and compares them with figures worked out by hand. SalesWriter inserts the rows;
// AnalyticsTest builds one history for the whole suite, and most of its tests read it through
// Report, KeyOrder or ExpectFailure. Tests that need other figures open a tenant of their own, so
// the shared totals stay as computed. A second suite renames tables and columns to make dashboard
// steps fail, and puts them back after each case.
std::string NewId() { return util::Uuid::NewV4().ToString(); }

// Rows written straight into the sales tables, as order taking and settlement would leave them
// (lines and payments with their order's copies).
class SalesWriter {
 public:
  // The writer keeps references to the database and the tenant, so both must outlive it. One
  // random user id is drawn here and stands on all orders this writer inserts.
  SalesWriter(TestDatabase& db, const Tenant& t) : db_(db), t_(t), user_id_(NewId()) {}

  std::string Category(const std::string& name) {
    return Seed(db_, CategoryRow(Id(t_.organization_id), name)).id.ToString();
  }
  // The category id is passed on unchecked. Build relies on this when it gives a fresh id to get a
  // product whose category has no row.
  std::string Product(const std::string& name, const std::string& category_id) {
    return Seed(db_, ProductRow(Id(t_.organization_id), Id(category_id), name, 1)).id.ToString();
  }
  // Name and type are joined into the SQL text between single quotes, so neither may contain a
  // single quote itself.
  std::string Method(const std::string& name, const std::string& type) {
    std::string id = NewId();
    db_.Exec(
        "INSERT INTO payment_methods (id, organization_id, name, type, created_at, updated_at) "
        "VALUES ('" +
        id + "', '" + t_.organization_id + "', '" + name + "', '" + type + "', now(), now())");
    return id;
  }
  // The first eight characters of the new id go into the name, so two outlets of one organization
  // get different names.
  std::string Outlet() {
    std::string id = NewId();
    db_.Exec("INSERT INTO outlets (id, organization_id, name, created_at, updated_at) VALUES ('" +
             id + "', '" + t_.organization_id + "', 'Second " + id.substr(0, 8) +
             "', now(), now())");
    return id;
  }

  // The defaults describe a completed, paid order that is neither voided nor refunded, so a caller
  // names just what differs. Designated initializers must follow the order of declaration here.
  // created_at has to be set: left empty, the statement would hold a bare "+00", which is not a
  // timestamp.
  struct OrderRow {
    std::string created_at = "";  // UTC
    // Amounts are text because they go unquoted into the SQL as decimal literals, with no detour
    // through a binary double. Nothing is derived from the others, so the caller has to keep them
    // consistent, as in O2: 10.00 + 1.00 - 2.00 = 9.00.
    std::string subtotal = "0", tax = "0", discount = "0", total = "0", cost = "0";
    std::string status = "completed";
    std::string payment_status = "completed";
    bool is_void = false;
    bool is_refund = false;
    std::string customer_id = "";  // empty: none
    std::string outlet_id = "";    // empty: the tenant's outlet
  };
  // Returns the new id, which Line and Payment need. The order has to be written before them,
  // because both select their copied columns from its row.
  std::string Order(const OrderRow& o) {
    std::string id = NewId();
    // The quotes are added here and not in the statement, where the placeholder stands bare. That
    // way a missing customer becomes the SQL keyword NULL and not the text 'NULL'.
    std::string customer = o.customer_id.empty() ? "NULL" : "'" + o.customer_id + "'";
    std::string outlet = o.outlet_id.empty() ? t_.outlet_id : o.outlet_id;
    // The appended "+00" fixes the time to UTC whatever time zone the database session uses. The
    // order number takes the first 13 characters of the id, which are two groups of hex digits and
    // the dash between them. Booleans are formatted as true and false, which SQL reads as
    // literals.
    db_.Exec(fmt::format(
        "INSERT INTO orders (id, organization_id, outlet_id, user_id, customer_id, order_number, "
        "order_type, status, subtotal, tax_amount, discount_amount, total_amount, total_cost, "
        "payment_status, is_void, is_refund, created_at, updated_at) VALUES ('{}', '{}', '{}', "
        "'{}', {}, '{}', 'dine_in', '{}', {}, {}, {}, {}, {}, '{}', {}, {}, '{}+00', '{}+00')",
        id, t_.organization_id, outlet, user_id_, customer, "ORD-" + id.substr(0, 13), o.status,
        o.subtotal, o.tax, o.discount, o.total, o.cost, o.payment_status, o.is_void, o.is_refund,
        o.created_at, o.created_at));
    return id;
  }
  // Adds a line without touching the order's own amounts; Order has already stored those as given.
  // If the order id is unknown, the SELECT finds no row and the statement inserts nothing without
  // an SQL error.
  void Line(const std::string& order_id, const std::string& product_id, int quantity,
            const std::string& unit_price, const std::string& unit_cost) {
    // The database multiplies the decimal literals, so line totals are exact: O1's Tea gives 3 *
    // 2.00 = 6.00 in price and 3 * 0.50 = 1.50 in cost. Quantity and unit values therefore appear
    // twice among the arguments, in the order the placeholders need them.
    db_.Exec(fmt::format(
        "INSERT INTO order_items (id, order_id, product_id, quantity, unit_price, total_price, "
        "unit_cost, total_cost, created_at, updated_at, organization_id, order_created_at) "
        "SELECT '{}', o.id, '{}', {}, {}, {} * {}, {}, {} * {}, now(), now(), "
        "o.organization_id, o.created_at FROM orders o WHERE o.id = '{}'",
        NewId(), product_id, quantity, unit_price, quantity, unit_price, unit_cost, quantity,
        unit_cost, order_id));
  }
  // The payment carries its own time, which may fall in another month than the order's. The
  // order's payment_status is not updated, so a caller that wants the two to agree sets both. As
  // with Line, an unknown order id inserts nothing.
  void Payment(const std::string& order_id, const std::string& method_id, const std::string& amount,
               const std::string& created_at, const std::string& status = "completed") {
    db_.Exec(fmt::format(
        "INSERT INTO payments (id, order_id, payment_method_id, amount, status, created_at, "
        "updated_at, organization_id) SELECT '{}', o.id, '{}', {}, '{}', '{}+00', '{}+00', "
        "o.organization_id FROM orders o WHERE o.id = '{}'",
        NewId(), method_id, amount, status, created_at, created_at, order_id));
  }

 private:
  TestDatabase& db_;
  const Tenant& t_;
  std::string user_id_;
};

// The trading history of March 2025 (tax 10 %):
//   O1 Mon 03-03 10:00 completed, paid; customer C1; Coffee 2 x 3.00 (cost 1.00), Bagel 1 x 5.00
//      (2.00), Tea 3 x 2.00 (0.50): subtotal 17.00, tax 1.70, total 18.70, cost 5.50; paid Cash
//      6.00 + Cash 4.00 + Card 8.70 on 03-03.
//   O8 Wed 03-05 11:00 pending, unpaid, no lines: subtotal 5.00, tax 0.50, total 5.50.
//   O2 Sun 03-09 18:00 completed, paid; customer C2; Coffee 4 x 2.50 (1.00): subtotal 10.00,
//      tax 1.00, discount 2.00, total 9.00, cost 4.00; Cash 9.00.
//   O3 Mon 03-10 09:00 second outlet, pending, unpaid; Bagel 2 x 5.00 (2.00): total 11.00.
//   O4 Mon 03-10 12:00 voided; customer C3; Coffee 1 x 3.00 (1.00): total 3.30.
//   O5 Tue 03-11 15:00 completed, paid, refunded; customer C2; Tea 5 x 2.00 (0.50): total 11.00,
//      cost 2.50; QR 11.00, refunded.
//   O6 Wed 03-12 00:00:00 exactly, completed, paid; Bagel 1 x 5.00 (2.00) and a line of a
//      product without a category row, 1 x 4.00 (1.00): subtotal 9.00, tax 0.90, total 9.90,
//      cost 3.00; Card 9.90 at the same instant.
//   O7 Wed 03-12 08:00 status "ready", partly paid; Coffee 1 x 3.00 (1.00): total 3.30; Cash 2.00.
//   O9 Fri 02-28 23:00 (before March) completed, paid; Bagel 1 x 5.00, Tea 1 x 2.00: total 7.00;
//      Cash 7.00 on 03-01 00:30.
// Another organization trades on 03-03 as well (total 100.00, paid 100.00 by its own Cash).
struct History {
  // Reports are requested as this tenant unless a test passes another one.
  Tenant tenant;
  Tenant other;
  std::string second_outlet;
  std::string coffee, bagel, tea;
  std::string drinks, food;
  std::string cash, card, qr;
};

class AnalyticsTest : public TenantSuite {
 protected:
  // The base set-up runs before Build, which needs the database and new tenants. The history is
  // made once for the suite, so tests must not change it: an extra order would shift totals that
  // several of them check.
  static void SetUpTestSuite() {
    TenantSuite::SetUpTestSuite();
    history_ = new History();
    Build(*history_);
  }
  // The history, with the tenants and clients it holds, is deleted before the base class tears
  // down what it set up.
  static void TearDownTestSuite() {
    delete history_;
    history_ = nullptr;
    TenantSuite::TearDownTestSuite();
  }

  // Fills in the ids as it goes: outlet, categories, products and methods come first because the
  // orders, lines and payments below refer to them.
  static void Build(History& h) {
    h.tenant = NewTenant();
    h.other = NewTenant();
    SalesWriter w(Db(), h.tenant);
    h.second_outlet = w.Outlet();
    h.drinks = w.Category("Drinks");
    h.food = w.Category("Food");
    h.coffee = w.Product("Coffee", h.drinks);
    h.bagel = w.Product("Bagel", h.food);
    h.tea = w.Product("Tea", h.drinks);
    // The random id matches no category row. The 4.00 line sold under this product therefore
    // counts in O6's own total and in its items, yet appears in no product row.
    const std::string orphan = w.Product("Orphan", NewId());
    h.cash = w.Method("Cash", "cash");
    h.card = w.Method("Card", "card");
    h.qr = w.Method("QR", "qr");
    // The customer ids have no customer rows behind them; the reports just need distinct values.
    // C2 stands on both O2 and O5, so four orders with a customer make three customers.
    const std::string c1 = NewId(), c2 = NewId(), c3 = NewId();

    // Three lines and three payments on one order expose double counting. If the total were summed
    // after joining the lines, this order alone would report 3 * 18.70 = 56.10.
    std::string o1 = w.Order({.created_at = "2025-03-03 10:00:00",
                              .subtotal = "17.00",
                              .tax = "1.70",
                              .discount = "0",
                              .total = "18.70",
                              .cost = "5.50",
                              .customer_id = c1});
    w.Line(o1, h.coffee, 2, "3.00", "1.00");
    w.Line(o1, h.bagel, 1, "5.00", "2.00");
    w.Line(o1, h.tea, 3, "2.00", "0.50");
    // Two cash payments on the same order separate the two counters: for Cash this order adds two
    // payments but one order.
    w.Payment(o1, h.cash, "6.00", "2025-03-03 10:05:00");
    w.Payment(o1, h.cash, "4.00", "2025-03-03 10:06:00");
    w.Payment(o1, h.card, "8.70", "2025-03-03 10:07:00");

    // The id is dropped because this order gets neither lines nor payments. It shows that an order
    // without lines keeps its sales figure and reports zero items; an inner join to the lines
    // would lose it.
    w.Order({.created_at = "2025-03-05 11:00:00",
             .subtotal = "5.00",
             .tax = "0.50",
             .discount = "0",
             .total = "5.50",
             .cost = "0",
             .status = "pending",
             .payment_status = "pending"});

    // The one order with a discount. The total is already reduced by it, and the expected net
    // sales take tax and discount off that total: 9.00 - 1.00 - 2.00 = 6.00.
    std::string o2 = w.Order({.created_at = "2025-03-09 18:00:00",
                              .subtotal = "10.00",
                              .tax = "1.00",
                              .discount = "2.00",
                              .total = "9.00",
                              .cost = "4.00",
                              .customer_id = c2});
    w.Line(o2, h.coffee, 4, "2.50", "1.00");
    w.Payment(o2, h.cash, "9.00", "2025-03-09 18:10:00");

    // The only order of the second outlet, and it has no payment, so that outlet's reports show
    // sales and products but no payment method.
    std::string o3 = w.Order({.created_at = "2025-03-10 09:00:00",
                              .subtotal = "10.00",
                              .tax = "1.00",
                              .discount = "0",
                              .total = "11.00",
                              .cost = "4.00",
                              .status = "pending",
                              .payment_status = "pending",
                              .outlet_id = h.second_outlet});
    w.Line(o3, h.bagel, 2, "5.00", "2.00");

    // C3 buys nothing else, so the customer count reveals whether voided orders are included in
    // it.
    std::string o4 = w.Order({.created_at = "2025-03-10 12:00:00",
                              .subtotal = "3.00",
                              .tax = "0.30",
                              .discount = "0",
                              .total = "3.30",
                              .cost = "1.00",
                              .status = "cancelled",
                              .payment_status = "pending",
                              .is_void = true,
                              .customer_id = c3});
    w.Line(o4, h.coffee, 1, "3.00", "1.00");

    // Status and payment status keep their "completed" defaults, so is_refund is the one thing
    // that can keep this order out of profit and loss. Its payment is marked refunded separately,
    // which is what removes QR from the payment report.
    std::string o5 = w.Order({.created_at = "2025-03-11 15:00:00",
                              .subtotal = "10.00",
                              .tax = "1.00",
                              .discount = "0",
                              .total = "11.00",
                              .cost = "2.50",
                              .is_refund = true,
                              .customer_id = c2});
    w.Line(o5, h.tea, 5, "2.00", "0.50");
    w.Payment(o5, h.qr, "11.00", "2025-03-11 15:05:00", "refunded");

    // Order and payment are both stamped at the first instant of the day, which tests whether a
    // range ending at that midnight includes its end.
    std::string o6 = w.Order({.created_at = "2025-03-12 00:00:00",
                              .subtotal = "9.00",
                              .tax = "0.90",
                              .discount = "0",
                              .total = "9.90",
                              .cost = "3.00"});
    w.Line(o6, h.bagel, 1, "5.00", "2.00");
    w.Line(o6, orphan, 1, "4.00", "1.00");
    w.Payment(o6, h.card, "9.90", "2025-03-12 00:00:00");

    // Neither the status nor the payment status is "completed", which keeps the order out of
    // profit and loss, while sales and products still count it. The 2.00 payment is itself
    // completed, so the payment report counts it too.
    std::string o7 = w.Order({.created_at = "2025-03-12 08:00:00",
                              .subtotal = "3.00",
                              .tax = "0.30",
                              .discount = "0",
                              .total = "3.30",
                              .cost = "1.00",
                              .status = "ready",
                              .payment_status = "partial-refunded"});
    w.Line(o7, h.coffee, 1, "3.00", "1.00");
    w.Payment(o7, h.cash, "2.00", "2025-03-12 08:05:00");

    // The order falls before March and its payment inside it, so the payment report gives 7.00
    // more than it would if it went by the order's time.
    std::string o9 = w.Order({.created_at = "2025-02-28 23:00:00",
                              .subtotal = "7.00",
                              .tax = "0",
                              .discount = "0",
                              .total = "7.00",
                              .cost = "2.50"});
    w.Line(o9, h.bagel, 1, "5.00", "2.00");
    w.Line(o9, h.tea, 1, "2.00", "0.50");
    w.Payment(o9, h.cash, "7.00", "2025-03-01 00:30:00");

    // The same category, product and method names and the same order time as O1 are used on
    // purpose. Rows leaking across organizations would fall into the same day and the same names,
    // and the round 100.00 would stand out in the totals.
    SalesWriter other(Db(), h.other);
    std::string other_category = other.Category("Drinks");
    std::string other_product = other.Product("Coffee", other_category);
    std::string other_cash = other.Method("Cash", "cash");
    std::string foreign = other.Order({.created_at = "2025-03-03 10:00:00",
                                       .subtotal = "100.00",
                                       .tax = "0",
                                       .discount = "0",
                                       .total = "100.00",
                                       .cost = "10.00",
                                       .customer_id = NewId()});
    other.Line(foreign, other_product, 10, "10.00", "1.00");
    other.Payment(foreign, other_cash, "100.00", "2025-03-03 10:05:00");
  }

  // Valid only between the suite's set-up and tear-down, since it dereferences the shared pointer
  // without a check.
  static const History& H() { return *history_; }

  // Dates are written DD-MM-YYYY and go into the URL as they stand, without encoding. Further
  // parameters must bring their own leading "&", as in "&limit=2".
  static std::string Query(const std::string& from, const std::string& to,
                           const std::string& extra = "") {
    return "?date_from=" + from + "&date_to=" + to + extra;
  }
  // Asks as the history's tenant when none is given. The checks are EXPECT and not ASSERT because
  // GoogleTest's ASSERT macros need a function that returns void. The returned data can hold null
  // members where a report has no rows, and callers test for that.
  static json Report(const std::string& route, const std::string& query,
                     const Tenant* tenant = nullptr) {
    HttpReply r = (tenant ? *tenant : H().tenant).client->Get("/api/v1/analytics/" + route + query);
    EXPECT_EQ(r.status, 200) << route << query << ": " << r.body;
    json body = r.Json();
    EXPECT_EQ(body["success"], true) << r.body;
    return body["data"];
  }
  // Refusals are expected with status 500 whatever their code, so the code, entity and cause tell
  // them apart. The ASSERT on the number of errors stops before element 0 is read from an empty or
  // missing list.
  static void ExpectFailure(const std::string& route, const std::string& query,
                            const std::string& code, const std::string& entity,
                            const std::string& cause) {
    HttpReply r = H().tenant.client->Get("/api/v1/analytics/" + route + query);
    EXPECT_EQ(r.status, 500) << route << query << ": " << r.body;
    json body = r.Json();
    EXPECT_EQ(body["success"], false) << route << query;
    EXPECT_TRUE(body["data"].is_null()) << route << query;
    ASSERT_EQ(body["errors"].size(), 1u) << r.body;
    EXPECT_EQ(body["errors"][0]["code"], code) << route << query;
    EXPECT_EQ(body["errors"][0]["entity"], entity) << route << query;
    EXPECT_EQ(body["errors"][0]["cause"], cause) << route << query;
  }

  // The keys of the reply's data (or of one of its members) in the order they were written.
  static std::vector<std::string> KeyOrder(const std::string& route, const std::string& query,
                                           const std::string& member = "") {
    HttpReply r = H().tenant.client->Get("/api/v1/analytics/" + route + query);
    // ordered_json keeps the keys as they came in the text; the plain json type sorts them by
    // name, which would hide the order under test.
    nlohmann::ordered_json data = nlohmann::ordered_json::parse(r.body)["data"];
    if (!member.empty()) data = data[member];
    // For a list the first row stands for the others. An empty list makes at(0) throw, so callers
    // choose ranges that have rows.
    if (data.is_array()) data = data.at(0);
    std::vector<std::string> out;
    for (const auto& [key, value] : data.items()) out.push_back(key);
    return out;
  }

  // A null in place of rows iterates as nothing and gives an empty list, so a comparison with
  // expected dates fails cleanly and does not throw.
  static std::vector<std::string> Dates(const json& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r["date"].get<std::string>());
    return out;
  }
  static std::vector<std::string> Names(const json& rows, const std::string& key) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r[key].get<std::string>());
    return out;
  }

 private:
  static inline History* history_ = nullptr;
};

// Far below one cent: it absorbs the rounding of binary doubles in sums such as 18.70 + 5.50,
// while a difference of a single cent still fails.
constexpr double kCents = 1e-9;

TEST_F(AnalyticsTest, SalesPerDayCountEveryOrderButTheVoidedOneAndItsOwnAmountsOnce) {
  json d = Report("sales", Query("01-03-2025", "31-03-2025"));
  EXPECT_EQ(d["organization_id"], H().tenant.organization_id);
  // The outlet key is left out when no outlet was asked for, not sent as null or empty.
  EXPECT_FALSE(d.contains("outlet_id"));
  EXPECT_EQ(d["date_from"], "2025-03-01T00:00:00Z");
  EXPECT_EQ(d["date_to"], "2025-03-31T00:00:00Z");
  EXPECT_EQ(d["group_by"], "day");
  EXPECT_EQ(KeyOrder("sales", Query("01-03-2025", "31-03-2025")),
            (std::vector<std::string>{"organization_id", "date_from", "date_to", "group_by",
                                      "summary", "data"}));

  // O1; O8 without lines; O2; O3 of the second outlet; O5 refunded; O6 and O7. Pending, unpaid
  // and refunded orders count, the voided O4 does not, nor O9 of February.
  struct Day {
    const char* date;
    double sales;
    int orders, items;
    double tax, discount, net;
  };
  // Days without an order get no row, so 03-04 is missing. The last row adds O6 and O7: 9.90 +
  // 3.30 = 13.20, with 2 + 1 = 3 items. Items are summed quantities, not lines: O1 has three lines
  // but 2 + 1 + 3 = 6 items. Net is sales less tax and discount.
  const std::vector<Day> want = {
      {"2025-03-03T00:00:00Z", 18.70, 1, 6, 1.70, 0, 17.00},
      {"2025-03-05T00:00:00Z", 5.50, 1, 0, 0.50, 0, 5.00},
      {"2025-03-09T00:00:00Z", 9.00, 1, 4, 1.00, 2.00, 6.00},
      {"2025-03-10T00:00:00Z", 11.00, 1, 2, 1.00, 0, 10.00},
      {"2025-03-11T00:00:00Z", 11.00, 1, 5, 1.00, 0, 10.00},
      {"2025-03-12T00:00:00Z", 13.20, 2, 3, 1.20, 0, 12.00},
  };
  // An ASSERT, because the loop below indexes the rows by position and must not run on a shorter
  // list.
  ASSERT_EQ(d["data"].size(), want.size()) << d.dump();
  for (size_t i = 0; i < want.size(); ++i) {
    const json& row = d["data"][i];
    EXPECT_EQ(row["date"], want[i].date);
    EXPECT_NEAR(row["sales"].get<double>(), want[i].sales, kCents) << want[i].date;
    EXPECT_EQ(row["orders"], want[i].orders) << want[i].date;
    EXPECT_EQ(row["items"], want[i].items) << want[i].date;
    EXPECT_NEAR(row["tax"].get<double>(), want[i].tax, kCents) << want[i].date;
    EXPECT_NEAR(row["discount"].get<double>(), want[i].discount, kCents) << want[i].date;
    EXPECT_NEAR(row["net_sales"].get<double>(), want[i].net, kCents) << want[i].date;
  }
  const json& s = d["summary"];
  // The summary must equal the day rows added up: 18.70 + 5.50 + 9.00 + 11.00 + 11.00 + 13.20 =
  // 68.40. The average divides this by all seven orders, pending and refunded ones included, which
  // gives about 9.77.
  EXPECT_NEAR(s["total_sales"].get<double>(), 68.40, kCents);
  EXPECT_EQ(s["total_orders"], 7);
  EXPECT_EQ(s["total_items"], 20);
  EXPECT_NEAR(s["average_order_value"].get<double>(), 68.40 / 7, kCents);
  EXPECT_NEAR(s["total_tax"].get<double>(), 6.40, kCents);
  EXPECT_NEAR(s["total_discount"].get<double>(), 2.00, kCents);
  EXPECT_NEAR(s["net_sales"].get<double>(), 60.00, kCents);
}

// The same seven orders are cut into different periods. Each row is dated by the start of its
// period: the Monday of a week, the first of a month, the full hour.
TEST_F(AnalyticsTest, SalesGroupedByWeekMonthAndHour) {
  struct Case {
    std::string group_by;
    std::vector<std::string> dates;
    std::vector<double> sales;
    std::vector<int> items;
  };
  // The two weeks come to 33.20 and 35.20, together again 68.40. By hour, O6 and O7 part into
  // 00:00 and 08:00, although by day they share one row.
  const std::vector<Case> cases = {
      // Sunday 03-09 (O2) closes the first ISO week; Monday 03-10 (O3) opens the next.
      {"week",
       {"2025-03-03T00:00:00Z", "2025-03-10T00:00:00Z"},
       {18.70 + 5.50 + 9.00, 11.00 + 11.00 + 9.90 + 3.30},
       {10, 10}},
      {"month", {"2025-03-01T00:00:00Z"}, {68.40}, {20}},
      {"hour",
       {"2025-03-03T10:00:00Z", "2025-03-05T11:00:00Z", "2025-03-09T18:00:00Z",
        "2025-03-10T09:00:00Z", "2025-03-11T15:00:00Z", "2025-03-12T00:00:00Z",
        "2025-03-12T08:00:00Z"},
       {18.70, 5.50, 9.00, 11.00, 11.00, 9.90, 3.30},
       {6, 0, 4, 2, 5, 2, 1}},
      // Sent empty, the period stays the day.
      {"",
       {"2025-03-03T00:00:00Z", "2025-03-05T00:00:00Z", "2025-03-09T00:00:00Z",
        "2025-03-10T00:00:00Z", "2025-03-11T00:00:00Z", "2025-03-12T00:00:00Z"},
       {18.70, 5.50, 9.00, 11.00, 11.00, 13.20},
       {6, 0, 4, 2, 5, 3}},
  };
  for (const auto& c : cases) {
    json d = Report("sales", Query("01-03-2025", "31-03-2025", "&group_by=" + c.group_by));
    // This report answers an empty period with the value it used, "day". Profit and loss echoes
    // the empty text, which its own test checks.
    EXPECT_EQ(d["group_by"], c.group_by.empty() ? "day" : c.group_by);
    EXPECT_EQ(Dates(d["data"]), c.dates) << c.group_by;
    ASSERT_EQ(d["data"].size(), c.sales.size()) << c.group_by;
    for (size_t i = 0; i < c.sales.size(); ++i) {
      EXPECT_NEAR(d["data"][i]["sales"].get<double>(), c.sales[i], kCents) << c.group_by << i;
      EXPECT_EQ(d["data"][i]["items"], c.items[i]) << c.group_by << i;
    }
    // Grouping only splits the rows, so the summary has to be the same for every period.
    EXPECT_NEAR(d["summary"]["total_sales"].get<double>(), 68.40, kCents) << c.group_by;
  }
}

TEST_F(AnalyticsTest, DateRulesOfTheRangeReports) {
  // Equal days cover the whole day: O6 at midnight and O7 at 08:00; the reply shows the end
  // moved to the next midnight.
  json one_day = Report("sales", Query("12-03-2025", "12-03-2025"));
  EXPECT_EQ(one_day["date_to"], "2025-03-13T00:00:00Z");
  // One row proves that both orders were put under the same day and that the moved end brought in
  // no row for 03-13.
  ASSERT_EQ(one_day["data"].size(), 1u);
  EXPECT_EQ(one_day["data"][0]["orders"], 2);
  EXPECT_NEAR(one_day["data"][0]["sales"].get<double>(), 13.20, kCents);

  // Otherwise the range ends at the first instant of date_to: O6, stamped exactly then, is in;
  // O7 of the same morning is out.
  json to_12th = Report("sales", Query("01-03-2025", "12-03-2025"));
  EXPECT_EQ(to_12th["date_to"], "2025-03-12T00:00:00Z");
  ASSERT_EQ(to_12th["data"].size(), 6u);
  // Index 5 is the row of 03-12, the last of the six. With O7 included it would show two orders
  // and 13.20.
  EXPECT_EQ(to_12th["data"][5]["orders"], 1);
  EXPECT_NEAR(to_12th["data"][5]["sales"].get<double>(), 9.90, kCents);

  // The same two rules for products and payment methods.
  json products = Report("products", Query("12-03-2025", "12-03-2025"));
  EXPECT_EQ(products["date_to"], "2025-03-13T00:00:00Z");
  // Bagel comes from O6 with 5.00 and Coffee from O7 with 3.00. If the end had stayed at midnight,
  // Coffee would be missing.
  EXPECT_EQ(Names(products["data"], "product_name"), (std::vector<std::string>{"Bagel", "Coffee"}));
  // Here the payment times decide: Card was paid at midnight exactly and Cash at 08:05, so Cash
  // appears only because the end was moved.
  json methods = Report("payment-methods", Query("12-03-2025", "12-03-2025"));
  EXPECT_EQ(Names(methods["data"], "payment_method_name"),
            (std::vector<std::string>{"Card", "Cash"}));

  // The dashboard and profit and loss never move the end: one equal day holds only O6.
  json dashboard = Report("dashboard", Query("12-03-2025", "12-03-2025"));
  // Start and end are the same instant here, and O6 still counts, so both ends of the range are
  // inclusive.
  EXPECT_EQ(dashboard["date_to"], "2025-03-12T00:00:00Z");
  EXPECT_EQ(dashboard["overview"]["total_orders"], 1);
  EXPECT_NEAR(dashboard["overview"]["total_sales"].get<double>(), 9.90, kCents);
  json pl = Report("profit-loss", Query("12-03-2025", "12-03-2025"));
  EXPECT_EQ(pl["summary"]["total_orders"], 1);
  EXPECT_NEAR(pl["summary"]["total_revenue"].get<double>(), 9.90, kCents);
}

TEST_F(AnalyticsTest, ProductsRankByRevenueOverLinesOfNonVoidedOrders) {
  json d = Report("products", Query("01-03-2025", "31-03-2025"));
  EXPECT_EQ(KeyOrder("products", Query("01-03-2025", "31-03-2025")),
            (std::vector<std::string>{"organization_id", "date_from", "date_to", "data"}));
  // Bagel: O1 5.00 + O3 10.00 + O6 5.00. Coffee: O1 6.00 + O2 10.00 + O7 3.00 (the voided O4's
  // 3.00 would put it first). Tea: O1 6.00 + the refunded O5 10.00. The line of the product
  // without a category row is not counted.
  struct Row {
    std::string name, category, category_id;
    int quantity;
    double revenue, average;
    int orders;
  };
  // Quantities add up over the orders: Bagel 1 + 2 + 1, Coffee 2 + 4 + 1, Tea 3 + 5. The average
  // price is revenue over quantity, so Coffee gives 19.00 / 7, about 2.71. Tea sells the most
  // units and still ranks last, which shows that revenue decides the order.
  const std::vector<Row> want = {
      {"Bagel", "Food", H().food, 4, 20.00, 5.00, 3},
      {"Coffee", "Drinks", H().drinks, 7, 19.00, 19.00 / 7, 3},
      {"Tea", "Drinks", H().drinks, 8, 16.00, 2.00, 2},
  };
  ASSERT_EQ(d["data"].size(), want.size()) << d.dump();
  for (size_t i = 0; i < want.size(); ++i) {
    const json& row = d["data"][i];
    EXPECT_EQ(row["product_name"], want[i].name);
    EXPECT_EQ(row["category_name"], want[i].category);
    EXPECT_EQ(row["category_id"], want[i].category_id);
    EXPECT_EQ(row["quantity_sold"], want[i].quantity) << want[i].name;
    EXPECT_NEAR(row["revenue"].get<double>(), want[i].revenue, kCents) << want[i].name;
    // The wider tolerance leaves room for a quotient such as 19.00 / 7, whose decimals never end.
    EXPECT_NEAR(row["average_price"].get<double>(), want[i].average, 1e-6) << want[i].name;
    EXPECT_EQ(row["order_count"], want[i].orders) << want[i].name;
  }
  EXPECT_EQ(d["data"][0]["product_id"], H().bagel);

  // The limit has to apply after the ranking: Tea, the lowest by revenue, is the one cut off.
  json top_two = Report("products", Query("01-03-2025", "31-03-2025", "&limit=2"));
  EXPECT_EQ(Names(top_two["data"], "product_name"), (std::vector<std::string>{"Bagel", "Coffee"}));
}

TEST_F(AnalyticsTest, PaymentMethodsCountCompletedPaymentsByTheirOwnTime) {
  json d = Report("payment-methods", Query("01-03-2025", "31-03-2025"));
  EXPECT_EQ(d["group_by"], "day");
  // Cash: O1 6.00 + 4.00, O2 9.00, O7 2.00 and O9's 7.00 paid on 03-01 for a February order.
  // Card: O1 8.70, O6 9.90. QR holds only O5's refunded payment and is absent.
  ASSERT_EQ(d["data"].size(), 2u) << d.dump();
  const json& cash = d["data"][0];
  EXPECT_EQ(cash["payment_method_id"], H().cash);
  EXPECT_EQ(cash["payment_method_name"], "Cash");
  EXPECT_EQ(cash["payment_method_type"], "cash");
  EXPECT_NEAR(cash["total_amount"].get<double>(), 28.00, kCents);
  // Orders are counted once per method: O1, O2, O7 and O9 make four, although O1 paid in cash
  // twice and so brings the payments to five.
  EXPECT_EQ(cash["order_count"], 4);
  EXPECT_EQ(cash["payment_count"], 5);
  // The share is taken of the counted payments, 28.00 of 46.60 or about 60.1 percent. If the
  // refunded 11.00 were part of the base, it would be about 48.6.
  EXPECT_NEAR(cash["percentage"].get<double>(), 28.00 / 46.60 * 100, 1e-9);
  const json& card = d["data"][1];
  EXPECT_EQ(card["payment_method_name"], "Card");
  EXPECT_NEAR(card["total_amount"].get<double>(), 18.60, kCents);
  EXPECT_EQ(card["order_count"], 2);
  EXPECT_EQ(card["payment_count"], 2);
  EXPECT_NEAR(card["percentage"].get<double>(), 18.60 / 46.60 * 100, 1e-9);
  EXPECT_NEAR(cash["percentage"].get<double>() + card["percentage"].get<double>(), 100, 1e-9);

  const json& s = d["summary"];
  EXPECT_NEAR(s["total_amount"].get<double>(), 46.60, kCents);
  // The summary adds the methods' order counts, 4 + 2. The average follows from that: 46.60 / 6 is
  // about 7.77, where the five distinct orders would give 9.32.
  EXPECT_EQ(s["total_orders"], 6);  // O1 paid by both methods counts twice
  EXPECT_EQ(s["total_payments"], 7);
  EXPECT_NEAR(s["average_order_value"].get<double>(), 46.60 / 6, 1e-9);
}

TEST_F(AnalyticsTest, DashboardOverviewAndItsNestedReports) {
  json d = Report("dashboard", Query("01-03-2025", "31-03-2025"));
  EXPECT_EQ(KeyOrder("dashboard", Query("01-03-2025", "31-03-2025")),
            (std::vector<std::string>{"organization_id", "date_from", "date_to", "overview",
                                      "top_products", "payment_methods", "recent_sales"}));
  const json& o = d["overview"];
  // Sales and order count leave out the voided O4 and agree with the sales report, while the
  // voided counter and the customer count do look at it. The refunded O5 is inside the seven and
  // is also counted on its own.
  EXPECT_NEAR(o["total_sales"].get<double>(), 68.40, kCents);
  EXPECT_EQ(o["total_orders"], 7);
  EXPECT_NEAR(o["average_order_value"].get<double>(), 68.40 / 7, 1e-9);
  EXPECT_EQ(o["total_customers"], 3);  // C1, C2 and C3 of the voided O4
  EXPECT_EQ(o["voided_orders"], 1);
  EXPECT_EQ(o["refunded_orders"], 1);
  EXPECT_EQ(Names(d["top_products"], "product_name"),
            (std::vector<std::string>{"Bagel", "Coffee", "Tea"}));
  EXPECT_EQ(Names(d["payment_methods"], "payment_method_name"),
            (std::vector<std::string>{"Cash", "Card"}));
  EXPECT_NEAR(d["payment_methods"][0]["percentage"].get<double>(), 28.00 / 46.60 * 100, 1e-9);
  // A March that ended long ago: the recent sales are the seven days before its end, which
  // held no order.
  EXPECT_TRUE(d["recent_sales"].is_null()) << d.dump();

  // Ending on 03-12 the window is 03-05 00:00 to 03-12 00:00: O8, O2, O3, O5 and O6.
  json to_12th = Report("dashboard", Query("01-03-2025", "12-03-2025"));
  EXPECT_EQ(Dates(to_12th["recent_sales"]),
            (std::vector<std::string>{"2025-03-05T00:00:00Z", "2025-03-09T00:00:00Z",
                                      "2025-03-10T00:00:00Z", "2025-03-11T00:00:00Z",
                                      "2025-03-12T00:00:00Z"}));
  // O7, at 08:00 on the last day, lies after the end of the window; with it this row would be
  // 13.20.
  EXPECT_NEAR(to_12th["recent_sales"][4]["sales"].get<double>(), 9.90, kCents);
}

// The dates are computed from the clock, so the test needs its own tenant and no fixed figures.
// One order lies inside the seven days and one outside, yet both are inside the thirty days asked
// for, so the overview and the recent sales must differ.
TEST_F(AnalyticsTest, DashboardRecentSalesAreTheLastSevenDaysUpToDateTo) {
  Tenant t = NewTenant();
  SalesWriter w(Db(), t);
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  // "YYYY-MM-DD HH:MM:SS" of an instant `ago` before now.
  const auto stamp = [&](std::chrono::hours ago) {
    // The date and time parts are cut out by position, leaving out the "T" and the "Z". The
    // instant above gives "2026-12-23 03:45:41", to which Order appends its own UTC offset.
    std::string text = util::FormatRFC3339(now - ago);  // 2026-12-23T03:45:41Z
    return text.substr(0, 10) + " " + text.substr(11, 8);
  };
  // DD-MM-YYYY of the day `offset` days from today.
  const auto day = [&](std::chrono::days offset) {
    // The parts are picked in reverse: the instant above would give "23", "12" and "2026", so
    // "23-12-2026".
    std::string text = util::FormatRFC3339(std::chrono::floor<std::chrono::days>(now) + offset);
    return text.substr(8, 2) + "-" + text.substr(5, 2) + "-" + text.substr(0, 4);
  };
  w.Order({.created_at = stamp(std::chrono::hours(48)),
           .subtotal = "4.00",
           .tax = "0",
           .discount = "0",
           .total = "4.00",
           .cost = "0"});
  w.Order({.created_at = stamp(std::chrono::hours(24 * 10)),
           .subtotal = "6.00",
           .tax = "0",
           .discount = "0",
           .total = "6.00",
           .cost = "0"});
  // The range ends at tomorrow's midnight, so the seven days start at midnight six days ago. The
  // order of 48 hours ago is well within them and the one of ten days ago well before, at whatever
  // hour the test runs.
  json d = Report("dashboard", Query(day(std::chrono::days(-30)), day(std::chrono::days(1))), &t);
  EXPECT_EQ(d["overview"]["total_orders"], 2);
  ASSERT_EQ(d["recent_sales"].size(), 1u) << d.dump();
  EXPECT_NEAR(d["recent_sales"][0]["sales"].get<double>(), 4.00, kCents);
}

TEST_F(AnalyticsTest, ProfitAndLossOfCompletedPaidOrdersOnly) {
  json d = Report("profit-loss", Query("01-03-2025", "31-03-2025"));
  EXPECT_EQ(KeyOrder("profit-loss", Query("01-03-2025", "31-03-2025")),
            (std::vector<std::string>{"organization_id", "date_from", "date_to", "group_by",
                                      "summary", "data", "product_data"}));
  // O1 (18.70, cost 5.50), O2 (9.00, cost 4.00, discount 2.00) and O6 (9.90, cost 3.00); the
  // pending O3 and O8, the voided O4, the refunded O5 and the partly paid O7 stay out.
  const json& s = d["summary"];
  // Gross profit is revenue less cost, 37.60 - 12.50 = 25.10. Net profit takes off the discount
  // but not the tax: 25.10 - 2.00 = 23.10.
  EXPECT_NEAR(s["total_revenue"].get<double>(), 37.60, kCents);
  EXPECT_NEAR(s["total_cost"].get<double>(), 12.50, kCents);
  EXPECT_NEAR(s["gross_profit"].get<double>(), 25.10, kCents);
  EXPECT_NEAR(s["gross_profit_margin"].get<double>(), 25.10 / 37.60 * 100, 1e-9);
  EXPECT_NEAR(s["total_tax"].get<double>(), 3.60, kCents);
  EXPECT_NEAR(s["total_discount"].get<double>(), 2.00, kCents);
  EXPECT_NEAR(s["net_profit"].get<double>(), 23.10, kCents);
  EXPECT_NEAR(s["net_profit_margin"].get<double>(), 23.10 / 37.60 * 100, 1e-9);
  EXPECT_EQ(s["total_orders"], 3);
  // Average profit is net profit per order, 23.10 / 3. The ratio on the next line is gross profit
  // over cost in percent: 25.10 / 12.50 * 100 = 200.8.
  EXPECT_NEAR(s["average_profit"].get<double>(), 7.70, 1e-9);
  EXPECT_NEAR(s["profitability_ratio"].get<double>(), 200.8, 1e-9);

  struct Period {
    const char* date;
    double revenue, cost, gross, gross_margin, tax, discount, net, net_margin;
  };
  // Each of the three days holds one order, so a row is that order's own calculation. Only O2 has
  // a discount, and only there do gross and net part: 9.00 - 4.00 = 5.00, then 5.00 - 2.00 = 3.00.
  const std::vector<Period> periods = {
      {"2025-03-03T00:00:00Z", 18.70, 5.50, 13.20, 13.20 / 18.70 * 100, 1.70, 0, 13.20,
       13.20 / 18.70 * 100},
      {"2025-03-09T00:00:00Z", 9.00, 4.00, 5.00, 5.00 / 9.00 * 100, 1.00, 2.00, 3.00,
       3.00 / 9.00 * 100},
      {"2025-03-12T00:00:00Z", 9.90, 3.00, 6.90, 6.90 / 9.90 * 100, 0.90, 0, 6.90,
       6.90 / 9.90 * 100},
  };
  ASSERT_EQ(d["data"].size(), periods.size()) << d.dump();
  for (size_t i = 0; i < periods.size(); ++i) {
    const json& row = d["data"][i];
    const Period& p = periods[i];
    EXPECT_EQ(row["date"], p.date);
    EXPECT_NEAR(row["revenue"].get<double>(), p.revenue, kCents) << p.date;
    EXPECT_NEAR(row["cost"].get<double>(), p.cost, kCents) << p.date;
    EXPECT_NEAR(row["gross_profit"].get<double>(), p.gross, kCents) << p.date;
    EXPECT_NEAR(row["gross_profit_margin"].get<double>(), p.gross_margin, 1e-9) << p.date;
    EXPECT_NEAR(row["tax"].get<double>(), p.tax, kCents) << p.date;
    EXPECT_NEAR(row["discount"].get<double>(), p.discount, kCents) << p.date;
    EXPECT_NEAR(row["net_profit"].get<double>(), p.net, kCents) << p.date;
    EXPECT_NEAR(row["net_profit_margin"].get<double>(), p.net_margin, 1e-9) << p.date;
    EXPECT_EQ(row["orders"], 1) << p.date;
  }

  // Coffee: O1 2 x 3.00 and O2 4 x 2.50, plain averages over the two lines (2.75, not the
  // weighted 2.67). Bagel: O1 and O6. Tea: O1. Highest gross profit first.
  struct Product {
    std::string name;
    int quantity;
    double revenue, cost, gross, margin, average_price, average_cost, per_unit;
  };
  // Profit per unit is average price less average cost, so Coffee has 2.75 - 1.00 = 1.75 and not
  // 10.00 / 6. Tea has the best margin but the lowest gross profit, so it comes last. The revenues
  // sum to 32.00, not 37.60: they are line prices without tax or discount, and the line without a
  // category row is absent.
  const std::vector<Product> products = {
      {"Coffee", 6, 16.00, 6.00, 10.00, 62.5, 2.75, 1.00, 1.75},
      {"Bagel", 2, 10.00, 4.00, 6.00, 60.0, 5.00, 2.00, 3.00},
      {"Tea", 3, 6.00, 1.50, 4.50, 75.0, 2.00, 0.50, 1.50},
  };
  ASSERT_EQ(d["product_data"].size(), products.size()) << d.dump();
  for (size_t i = 0; i < products.size(); ++i) {
    const json& row = d["product_data"][i];
    const Product& p = products[i];
    EXPECT_EQ(row["product_name"], p.name);
    EXPECT_EQ(row["quantity_sold"], p.quantity) << p.name;
    EXPECT_NEAR(row["revenue"].get<double>(), p.revenue, kCents) << p.name;
    EXPECT_NEAR(row["cost"].get<double>(), p.cost, kCents) << p.name;
    EXPECT_NEAR(row["gross_profit"].get<double>(), p.gross, kCents) << p.name;
    EXPECT_NEAR(row["gross_profit_margin"].get<double>(), p.margin, 1e-9) << p.name;
    EXPECT_NEAR(row["average_price"].get<double>(), p.average_price, 1e-9) << p.name;
    EXPECT_NEAR(row["average_cost"].get<double>(), p.average_cost, 1e-9) << p.name;
    EXPECT_NEAR(row["profit_per_unit"].get<double>(), p.per_unit, 1e-9) << p.name;
  }

  // O1 and O2 fall into the first week, since 03-09 is its Sunday, and O6 into the second.
  json by_week = Report("profit-loss", Query("01-03-2025", "31-03-2025", "&group_by=week"));
  EXPECT_EQ(Dates(by_week["data"]),
            (std::vector<std::string>{"2025-03-03T00:00:00Z", "2025-03-10T00:00:00Z"}));
  // Sent empty, the period is echoed empty and the rows are days.
  json empty_period = Report("profit-loss", Query("01-03-2025", "31-03-2025", "&group_by="));
  EXPECT_EQ(empty_period["group_by"], "");
  EXPECT_EQ(empty_period["data"].size(), 3u);
}

// Clients may depend on the order of the written keys, which the value checks elsewhere do not
// see. The March range is used because the list cases need at least one row to read keys from.
TEST_F(AnalyticsTest, RowsAndSummariesKeepTheirKeyOrder) {
  using Keys = std::vector<std::string>;
  const std::string march = Query("01-03-2025", "31-03-2025");
  struct Case {
    std::string route, member;
    Keys keys;
  };
  const std::vector<Case> cases = {
      {"sales",
       "summary",
       {"total_sales", "total_orders", "total_items", "average_order_value", "total_tax",
        "total_discount", "net_sales"}},
      {"sales", "data", {"date", "sales", "orders", "items", "tax", "discount", "net_sales"}},
      {"products",
       "data",
       {"product_id", "product_name", "category_id", "category_name", "quantity_sold", "revenue",
        "average_price", "order_count"}},
      {"payment-methods",
       "summary",
       {"total_amount", "total_orders", "total_payments", "average_order_value"}},
      {"payment-methods",
       "data",
       {"payment_method_id", "payment_method_name", "payment_method_type", "total_amount",
        "order_count", "payment_count", "percentage"}},
      {"dashboard",
       "overview",
       {"total_sales", "total_orders", "average_order_value", "total_customers", "voided_orders",
        "refunded_orders"}},
      {"profit-loss",
       "summary",
       {"total_revenue", "total_cost", "gross_profit", "gross_profit_margin", "total_tax",
        "total_discount", "net_profit", "net_profit_margin", "total_orders", "average_profit",
        "profitability_ratio"}},
      {"profit-loss",
       "data",
       {"date", "revenue", "cost", "gross_profit", "gross_profit_margin", "tax", "discount",
        "net_profit", "net_profit_margin", "orders"}},
      {"profit-loss",
       "product_data",
       {"product_id", "product_name", "category_id", "category_name", "quantity_sold", "revenue",
        "cost", "gross_profit", "gross_profit_margin", "average_price", "average_cost",
        "profit_per_unit"}},
  };
  // Each case sends its own request and compares the whole list, so a missing, extra or moved key
  // fails it.
  for (const auto& c : cases) {
    EXPECT_EQ(KeyOrder(c.route, march, c.member), c.keys) << c.route << " " << c.member;
  }
}

// Each margin and ratio has a divisor that can be zero, and the expected answer is then 0, not an
// error or a null.
TEST_F(AnalyticsTest, ZeroRevenueAndZeroCostGiveZeroMargins) {
  Tenant t = NewTenant();
  SalesWriter w(Db(), t);
  // A free order on 03-03 and a sold one without cost on 03-04.
  w.Order({.created_at = "2025-03-03 12:00:00",
           .subtotal = "0",
           .tax = "0",
           .discount = "0",
           .total = "0",
           .cost = "0"});
  w.Order({.created_at = "2025-03-04 12:00:00",
           .subtotal = "8.00",
           .tax = "0",
           .discount = "0",
           .total = "8.00",
           .cost = "0"});
  json d = Report("profit-loss", Query("01-03-2025", "31-03-2025"), &t);
  ASSERT_EQ(d["data"].size(), 2u) << d.dump();
  // The free order has no revenue to divide by. The one on the next day has 8.00 revenue and no
  // cost, so all of it is gross profit and its margin is 100.
  EXPECT_EQ(d["data"][0]["gross_profit_margin"], 0);
  EXPECT_EQ(d["data"][0]["net_profit_margin"], 0);
  EXPECT_EQ(d["data"][1]["gross_profit_margin"], 100);
  // The divisor here is the total cost, which is zero although there is a profit of 8.00. The
  // average still divides by both orders, the free one included: 8.00 / 2 = 4.
  EXPECT_EQ(d["summary"]["profitability_ratio"], 0);
  EXPECT_EQ(d["summary"]["total_orders"], 2);
  EXPECT_EQ(d["summary"]["average_profit"], 4);
}

// The order count of a product is its number of distinct orders, counted apart from its sums:
// a second line of the same product in one order adds quantity and revenue but no order, and
// the lines of voided orders or (with an outlet) of other outlets add nothing, in the product
// report and in the dashboard's top products alike.
TEST_F(AnalyticsTest, ProductOrderCountsCountEachOrderOnce) {
  Tenant t = NewTenant();
  SalesWriter w(Db(), t);
  const std::string second = w.Outlet();
  const std::string category = w.Category("Food");
  const std::string soup = w.Product("Soup", category);
  const std::string roll = w.Product("Roll", category);
  // The amounts stay at zero, so any revenue in the result must come from the lines. A voided
  // order keeps the "completed" status, so is_void alone has to exclude it. An empty outlet means
  // the tenant's own.
  auto order = [&](const std::string& at, bool is_void, const std::string& outlet) {
    return w.Order({.created_at = at, .is_void = is_void, .outlet_id = outlet});
  };
  // A: Soup on two lines and a Roll; B: one Soup; C voided: Soup on two lines; D at the second
  // outlet: Soup and a Roll.
  const std::string a = order("2025-03-03 10:00:00", false, "");
  w.Line(a, soup, 1, "4.00", "1.00");
  w.Line(a, roll, 1, "1.00", "0.50");
  w.Line(a, soup, 2, "4.00", "1.00");
  const std::string b = order("2025-03-04 10:00:00", false, "");
  w.Line(b, soup, 1, "4.00", "1.00");
  const std::string voided = order("2025-03-04 11:00:00", true, "");
  w.Line(voided, soup, 1, "4.00", "1.00");
  w.Line(voided, soup, 1, "4.00", "1.00");
  const std::string elsewhere = order("2025-03-05 10:00:00", false, second);
  w.Line(elsewhere, soup, 1, "4.00", "1.00");
  w.Line(elsewhere, roll, 3, "1.00", "0.50");

  struct Want {
    std::string name;
    int quantity;
    double revenue;
    int orders;
  };
  // Without an outlet, Soup has 3 units in A, 1 in B and 1 in D: 5 units, 20.00 and 3 orders.
  // Counting lines would give 4 orders, and counting C as well would give 7 units. In the second
  // outlet Roll outsells Soup in units, but Soup's 4.00 still beats 3.00.
  const struct {
    std::string scope;
    std::vector<Want> want;
  } cases[] = {
      {"", {{"Soup", 5, 20.00, 3}, {"Roll", 4, 4.00, 2}}},
      {"&outlet_id=" + t.outlet_id, {{"Soup", 4, 16.00, 2}, {"Roll", 1, 1.00, 1}}},
      {"&outlet_id=" + second, {{"Soup", 1, 4.00, 1}, {"Roll", 3, 3.00, 1}}},
  };
  for (const auto& [scope, want] : cases) {
    json products = Report("products", Query("01-03-2025", "31-03-2025", scope), &t)["data"];
    json top = Report("dashboard", Query("01-03-2025", "31-03-2025", scope), &t)["top_products"];
    // Both reports are held to the same expectations, so a change to the counting in just one of
    // them fails here.
    for (const json& rows : {products, top}) {
      ASSERT_EQ(rows.size(), want.size()) << scope << rows.dump();
      for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(rows[i]["product_name"], want[i].name) << scope;
        EXPECT_EQ(rows[i]["quantity_sold"], want[i].quantity) << scope << want[i].name;
        EXPECT_NEAR(rows[i]["revenue"].get<double>(), want[i].revenue, kCents) << scope;
        EXPECT_EQ(rows[i]["order_count"], want[i].orders) << scope << want[i].name;
      }
    }
  }
}

TEST_F(AnalyticsTest, OutletAndOrganizationScope) {
  // The second outlet holds only O3.
  const std::string outlet = "&outlet_id=" + H().second_outlet;
  json sales = Report("sales", Query("01-03-2025", "31-03-2025", outlet));
  EXPECT_EQ(sales["outlet_id"], H().second_outlet);
  ASSERT_EQ(sales["data"].size(), 1u);
  EXPECT_NEAR(sales["summary"]["total_sales"].get<double>(), 11.00, kCents);
  json products = Report("products", Query("01-03-2025", "31-03-2025", outlet));
  EXPECT_EQ(Names(products["data"], "product_name"), (std::vector<std::string>{"Bagel"}));
  json dashboard = Report("dashboard", Query("01-03-2025", "31-03-2025", outlet));
  EXPECT_EQ(dashboard["overview"]["total_orders"], 1);
  // O3 was not paid, so the outlet has an order in the overview and still no payment method.
  EXPECT_TRUE(dashboard["payment_methods"].is_null());

  // An outlet of another organization yields empty reports, never its figures; so does a
  // query naming another organization.
  const std::string foreign = "&outlet_id=" + H().other.outlet_id;
  for (std::string route : {"sales", "products", "payment-methods"}) {
    json d = Report(route, Query("01-03-2025", "31-03-2025", foreign));
    // These three reports give null for no rows; profit and loss, further down, gives an empty
    // list instead. Clients can tell the two apart, so each form is fixed here.
    EXPECT_TRUE(d["data"].is_null()) << route << d.dump();
  }
  json foreign_dashboard = Report("dashboard", Query("01-03-2025", "31-03-2025", foreign));
  EXPECT_EQ(foreign_dashboard["overview"]["total_orders"], 0);
  EXPECT_EQ(foreign_dashboard["overview"]["total_customers"], 0);
  json foreign_pl = Report("profit-loss", Query("01-03-2025", "31-03-2025", foreign));
  EXPECT_EQ(foreign_pl["summary"]["total_orders"], 0);
  EXPECT_EQ(foreign_pl["data"], json::array());

  // The organization in the query has no effect: the reply names the caller's own organization and
  // its full 68.40, and not the other one's 100.00.
  json named = Report(
      "sales", Query("01-03-2025", "31-03-2025", "&organization_id=" + H().other.organization_id));
  EXPECT_EQ(named["organization_id"], H().tenant.organization_id);
  EXPECT_NEAR(named["summary"]["total_sales"].get<double>(), 68.40, kCents);
  // The other organization sees its own order only.
  json theirs = Report("sales", Query("01-03-2025", "31-03-2025"), &H().other);
  EXPECT_NEAR(theirs["summary"]["total_sales"].get<double>(), 100.00, kCents);
  EXPECT_EQ(theirs["summary"]["total_orders"], 1);
}

// April has no orders or payments. The reports still answer with success and complete summaries of
// zeros, and the averages must not divide by the zero order count.
TEST_F(AnalyticsTest, EmptyPeriods) {
  const std::string april = Query("01-04-2025", "30-04-2025");
  json sales = Report("sales", april);
  EXPECT_TRUE(sales["data"].is_null());
  // The whole object is compared, so an unexpected additional key fails too. Key order does not
  // matter in this comparison, and a 0 written as a decimal equals the integer 0.
  EXPECT_EQ(sales["summary"], (json{{"total_sales", 0},
                                    {"total_orders", 0},
                                    {"total_items", 0},
                                    {"average_order_value", 0},
                                    {"total_tax", 0},
                                    {"total_discount", 0},
                                    {"net_sales", 0}}));
  EXPECT_TRUE(Report("products", april)["data"].is_null());
  json methods = Report("payment-methods", april);
  EXPECT_TRUE(methods["data"].is_null());
  EXPECT_EQ(methods["summary"]["average_order_value"], 0);
  json dashboard = Report("dashboard", april);
  EXPECT_EQ(dashboard["overview"], (json{{"total_sales", 0},
                                         {"total_orders", 0},
                                         {"average_order_value", 0},
                                         {"total_customers", 0},
                                         {"voided_orders", 0},
                                         {"refunded_orders", 0}}));
  EXPECT_TRUE(dashboard["top_products"].is_null());
  EXPECT_TRUE(dashboard["payment_methods"].is_null());
  EXPECT_TRUE(dashboard["recent_sales"].is_null());
  json pl = Report("profit-loss", april);
  // Profit and loss sends empty lists for both of its row sets, where the other reports send null.
  EXPECT_EQ(pl["data"], json::array());
  EXPECT_EQ(pl["product_data"], json::array());
  EXPECT_EQ(pl["summary"]["total_revenue"], 0);
  EXPECT_EQ(pl["summary"]["gross_profit_margin"], 0);
}

TEST_F(AnalyticsTest, Refusals) {
  const std::string march = Query("01-03-2025", "31-03-2025");
  // Both dates are valid by themselves, so only the rule about their order can refuse this query.
  const std::string reversed = Query("31-03-2025", "01-03-2025");
  struct Case {
    std::string route, query, code, entity, cause;
  };
  // The error's entity names the handler that refused the request, so these texts are part of the
  // expected reply.
  const std::string sales = "AnalyticsHandler::GetSalesAnalytics";
  const std::string products = "AnalyticsHandler::GetProductAnalytics";
  const std::string methods = "AnalyticsHandler::GetPaymentMethodAnalytics";
  const std::string dashboard = "AnalyticsHandler::GetDashboardAnalytics";
  const std::string pl = "AnalyticsHandler::GetProfitLossAnalytics";
  // The routes treat a badly written date differently: sales reports it as missing, while profit
  // and loss names the text it could not read. The limits 0 and 101 lie just outside the allowed
  // range, and "Day" shows that the period is case sensitive. An outlet or limit that cannot be
  // read as its type gives invalid_request, and one that breaks a rule gives internal_error.
  const std::vector<Case> cases = {
      {"sales", "?date_to=31-03-2025", "internal_error", sales,
       "validation error: date_from is required"},
      {"sales", Query("2025-03-15", "31-03-2025"), "internal_error", sales,
       "validation error: date_from is required"},
      {"sales", Query("01-03-2025", "32-03-2025"), "internal_error", sales,
       "validation error: date_to is required"},
      {"sales", reversed, "internal_error", sales,
       "validation error: date_from cannot be after date_to"},
      {"sales", march + "&group_by=year", "internal_error", sales,
       "validation error: invalid group_by value: year"},
      {"sales", march + "&outlet_id=xyz", "invalid_request", sales,
       "query: field \"outlet_id\": invalid UUID length: 3"},
      {"payment-methods", march + "&group_by=Day", "internal_error", methods,
       "validation error: invalid group_by value: Day"},
      {"payment-methods", reversed, "internal_error", methods,
       "validation error: date_from cannot be after date_to"},
      {"products", march + "&limit=0", "internal_error", products,
       "validation error: limit must be between 1 and 100"},
      {"products", march + "&limit=101", "internal_error", products,
       "validation error: limit must be between 1 and 100"},
      {"products", march + "&limit=ten", "invalid_request", products,
       "query: field \"limit\" must be an integer"},
      {"products", "?date_from=01-03-2025", "internal_error", products,
       "validation error: date_to is required"},
      {"dashboard", reversed, "internal_error", dashboard,
       "validation error: date_from cannot be after date_to"},
      {"dashboard", "", "internal_error", dashboard, "validation error: date_from is required"},
      {"profit-loss", Query("2025-03-15", "31-03-2025"), "invalid_request", pl,
       "invalid date_from format: cannot parse \"2025-03-15\" as a day written DD-MM-YYYY"},
      {"profit-loss", Query("01-03-2025", "31-02-2025"), "invalid_request", pl,
       "invalid date_to format: day out of range: \"31-02-2025\""},
      {"profit-loss", "?date_to=31-03-2025", "invalid_request", pl,
       "invalid date_from format: cannot parse \"\" as a day written DD-MM-YYYY"},
      {"profit-loss", march + "&group_by=year", "internal_error", pl,
       "validation error: invalid group_by value, must be one of: hour, day, week, month"},
      {"profit-loss", reversed, "internal_error", pl,
       "validation error: date_from cannot be after date_to"},
  };
  for (const auto& c : cases) ExpectFailure(c.route, c.query, c.code, c.entity, c.cause);
}

// A signed-in user of the wrong role gets 403 on all five routes, and a client that has not signed
// in gets 401. The manager's tenant has no sales, so his 200 depends on the role alone.
TEST_F(AnalyticsTest, OnlyAdminsAndManagersSeeReports) {
  Tenant manager = NewTenant("manager");
  EXPECT_EQ(
      manager.client->Get("/api/v1/analytics/sales" + Query("01-03-2025", "31-03-2025")).status,
      200);
  Tenant cashier = NewTenant("cashier");
  for (std::string route : {"sales", "products", "payment-methods", "dashboard", "profit-loss"}) {
    HttpReply r =
        cashier.client->Get("/api/v1/analytics/" + route + Query("01-03-2025", "31-03-2025"));
    EXPECT_EQ(r.status, 403) << route;
  }
  TestClient anonymous(Port());
  EXPECT_EQ(anonymous.Get("/api/v1/analytics/dashboard" + Query("01-03-2025", "31-03-2025")).status,
            401);
}

// The dashboard's steps run side by side; with tables or columns of this suite's own database
// out of reach, several fail at once, and the answer is the first failing step in the order
// overview, top products, payment methods, recent sales, whichever of them ended first.
class DashboardFailureTest : public TenantSuite {};

TEST_F(DashboardFailureTest, TheFirstFailingStepInItsOrderIsTheAnswer) {
  Tenant t = NewTenant();
  // What each hiding touches: orders fail every step but the payment methods (read without
  // their orders when no outlet is given); the lines fail the top products and the recent
  // sales; the products only the top products; the methods only their step; the orders' tax
  // only the recent sales.
  const std::string hide_orders = "ALTER TABLE orders RENAME TO orders_hidden";
  const std::string show_orders = "ALTER TABLE orders_hidden RENAME TO orders";
  const std::string hide_lines = "ALTER TABLE order_items RENAME TO order_items_hidden";
  const std::string show_lines = "ALTER TABLE order_items_hidden RENAME TO order_items";
  const std::string hide_products = "ALTER TABLE products RENAME TO products_hidden";
  const std::string show_products = "ALTER TABLE products_hidden RENAME TO products";
  const std::string hide_methods = "ALTER TABLE payment_methods RENAME TO payment_methods_hidden";
  const std::string show_methods = "ALTER TABLE payment_methods_hidden RENAME TO payment_methods";
  const std::string hide_tax = "ALTER TABLE orders RENAME COLUMN tax_amount TO tax_hidden";
  const std::string show_tax = "ALTER TABLE orders RENAME COLUMN tax_hidden TO tax_amount";
  struct Case {
    const char* name;
    std::vector<std::string> hide, show;
    std::string step;
  };
  // With the methods and the tax hidden, the overview and the top products succeed while the last
  // two steps fail, so payment methods is the answer. The last case hides the tax alone and proves
  // that this change by itself does reach the recent sales.
  const std::vector<Case> cases = {
      {"orders", {hide_orders}, {show_orders}, "failed to get dashboard overview: "},
      {"lines", {hide_lines}, {show_lines}, "failed to get top products: "},
      {"lines and methods",
       {hide_lines, hide_methods},
       {show_lines, show_methods},
       "failed to get top products: "},
      {"products and the orders' tax",
       {hide_products, hide_tax},
       {show_products, show_tax},
       "failed to get top products: "},
      {"methods and the orders' tax",
       {hide_methods, hide_tax},
       {show_methods, show_tax},
       "failed to get payment methods: "},
      {"the orders' tax", {hide_tax}, {show_tax}, "failed to get recent sales: "},
  };
  const std::string path = "/api/v1/analytics/dashboard?date_from=01-01-2025&date_to=31-12-2099";
  // The request must succeed while everything is in place; otherwise a failure below could not be
  // put down to what was hidden.
  ASSERT_EQ(t.client->Get(path).status, 200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& sql : c.hide) Db().Exec(sql);
    // The same answer however the steps happened to interleave.
    for (int run = 0; run < 3; ++run) {
      HttpReply r = t.client->Get(path);
      ASSERT_EQ(r.status, 500) << r.body;
      // Only the first error is read, since the steps that failed after it in the fixed order are
      // not what this test is about.
      const json error = r.Json()["errors"][0];
      EXPECT_EQ(error["code"], "internal_error");
      const std::string cause = error["cause"];
      // Only the beginning is compared. What follows the step's text is the underlying error,
      // whose wording is not fixed here.
      EXPECT_TRUE(cause.starts_with("failed to get dashboard analytics: " + c.step)) << cause;
    }
    // Put back before the next case, which expects only its own tables or columns to be missing.
    // The request after it confirms that the schema is whole again and that the failures left
    // nothing behind that blocks later requests.
    for (const auto& sql : c.show) Db().Exec(sql);
    EXPECT_EQ(t.client->Get(path).status, 200);
  }
}

}  // namespace
}  // namespace korvel::testing
