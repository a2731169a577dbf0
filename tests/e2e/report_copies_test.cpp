// Lines and payments carry copies of their order's organization (and, for lines, the order's
// creation time) that the reports select by. The database fills them from the order whoever
// writes the rows: the service's write paths, and plain SQL that names only the documented
// columns (an import, a restore, another program); they follow the order when a row moves to
// another order or the order's organization or time changes. A report shows only its caller's
// lines and payments even when two organizations trade in the same instant, and a sum of
// quantities beyond the 64-bit range does not fail a report.

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/settlement_fixture.h"
#include "tests/support/seed.h"

namespace korvel::testing {
namespace {

using nlohmann::json;

// dd-mm-yyyy of today + `days` (UTC), as the report routes read days.
std::string Day(int days) {
  // A day is added as 86400 seconds, which suits the UTC breakdown below because UTC has no
  // daylight-saving shifts. With today at 01-03-2025, Day(-1) gives 28-02-2025.
  std::time_t t = std::time(nullptr) + static_cast<std::time_t>(days) * 86400;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%d-%m-%Y", &tm);
  return buf;
}

// The ids are kept as text because they are both spliced into SQL and compared with the strings in
// the reports' JSON.
struct Trade {
  std::string product;
  std::string method;
  std::string order_id;
  std::string created_line;
  std::string added_line;
  std::string payment_id;
};

// The tests make their own tenants, so the exact counts they expect cover just the sales each test
// writes itself, as long as the reports select by organization.
class ReportCopiesTest : public SettlementSuite {
 protected:
  // An order taken through the routes: one line at creation, one added, then paid in full and
  // completed.
  static Trade TradeThroughRoutes(const Tenant& t, const std::string& name) {
    Trade trade;
    trade.product = NewProduct(t, name);
    trade.method = NewPaymentMethod(t);
    // The stock is set before the order is placed and lies well above the four units the trade
    // takes.
    SetStock(t, trade.product, 100);
    // The same line object is posted twice, at creation and in add-items. A trade therefore holds
    // two rows of one product with 2 units each, the source of the 4 units in 1 order that the
    // reports are expected to show.
    const json line{{"product_id", trade.product}, {"quantity", 2}};
    HttpReply created =
        t.client->Post("/api/v1/orders", json{{"outlet_id", t.outlet_id},
                                              {"order_type", "dine_in"},
                                              {"order_items", json::array({line})}});
    // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns a Trade. After a failed status the code below still runs.
    EXPECT_EQ(created.status, 200) << created.body;
    trade.order_id = created.Json()["data"]["id"].get<std::string>();
    trade.created_line = created.Json()["data"]["order_items"][0]["id"].get<std::string>();
    HttpReply added = t.client->Post("/api/v1/orders/" + trade.order_id + "/add-items",
                                     json{{"order_items", json::array({line})}});
    EXPECT_EQ(added.status, 200) << added.body;
    trade.added_line = added.Json()["data"]["added_items"][0]["id"].get<std::string>();
    // The total is read after the second line is added, so the payment covers both lines. The
    // total in the creation reply would cover the first line alone.
    const double total = added.Json()["data"]["updated_order"]["total_amount"].get<double>();
    HttpReply paid = Pay(t, trade.order_id, trade.method, total);
    EXPECT_EQ(paid.status, 200) << paid.body;
    trade.payment_id = paid.Json()["data"]["id"].get<std::string>();
    // This update changes neither the order's organization nor its creation time, so it gives the
    // copies nothing new to follow.
    Db().Exec("UPDATE orders SET status = 'completed' WHERE id = '" + trade.order_id + "'");
    return trade;
  }

  // The period reaches a day to either side of today, so a trade written just before midnight UTC
  // is still inside it when the report is asked for just after. On 10-03-2025 it gives
  // ?date_from=09-03-2025&date_to=11-03-2025.
  static std::string Period() { return "?date_from=" + Day(-1) + "&date_to=" + Day(1); }
};

TEST_F(ReportCopiesTest, EveryWritePathCopiesTheOrdersOrganizationAndTime) {
  Tenant t = NewTenant();
  const Trade trade = TradeThroughRoutes(t, "Copied");
  // A row whose copies differ from its order's values counts as wrong, a missing copy included.
  const std::string line_copies_differ =
      "SELECT count(*) FROM order_items oi JOIN orders o ON o.id = oi.order_id "
      "WHERE (oi.organization_id, oi.order_created_at) IS DISTINCT FROM "
      "(o.organization_id, o.created_at) AND oi.id = ";
  struct Case {
    std::string path;
    std::string table;
    std::string id;
    std::string wrong_rows;
  };
  // The two line cases compare organization and time as one pair. The payment case compares the
  // organization alone, since payments carry no copy of the order's time.
  const std::vector<Case> cases = {
      {"order creation", "order_items", trade.created_line,
       line_copies_differ + "'" + trade.created_line + "'"},
      {"add items", "order_items", trade.added_line,
       line_copies_differ + "'" + trade.added_line + "'"},
      {"payment", "payments", trade.payment_id,
       "SELECT count(*) FROM payments p JOIN orders o ON o.id = p.order_id "
       "WHERE p.organization_id IS DISTINCT FROM o.organization_id AND p.id = '" +
           trade.payment_id + "'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The row must be shown to exist first: for an id that is not stored the query for wrong rows
    // finds nothing and its count of 0 would pass.
    EXPECT_EQ(Db().Count("SELECT count(*) FROM " + c.table + " WHERE id = '" + c.id + "'"), 1);
    EXPECT_EQ(Db().Count(c.wrong_rows), 0);
  }
}

TEST_F(ReportCopiesTest, ReportsShowOnlyTheCallersLinesAndPayments) {
  Tenant a = NewTenant();
  Tenant b = NewTenant();
  // Both organizations trade in the same minutes, so only the organization tells them apart.
  const Trade ta = TradeThroughRoutes(a, "Mine");
  // Both trades are complete before the first report is requested, so rows leaking in either
  // direction would be seen by the loop below.
  const Trade tb = TradeThroughRoutes(b, "Theirs");
  struct Case {
    const Tenant* tenant;
    const Trade* own;
  };
  for (const Case& c : {Case{&a, &ta}, Case{&b, &tb}}) {
    SCOPED_TRACE(c.tenant->organization_id);
    HttpReply products = c.tenant->client->Get("/api/v1/analytics/products" + Period());
    ASSERT_EQ(products.status, 200) << products.body;
    const json rows = products.Json()["data"]["data"];
    // The size check has two uses. The other organization's product would make a second row, and
    // indexing an empty const json array with rows[0] is undefined, so the test has to stop here.
    ASSERT_EQ(rows.size(), 1u) << products.body;
    EXPECT_EQ(rows[0]["product_id"], c.own->product);
    EXPECT_EQ(rows[0]["quantity_sold"], 4);
    // Both lines belong to one order, so a report that counted lines instead of distinct orders
    // would give 2.
    EXPECT_EQ(rows[0]["order_count"], 1);

    HttpReply methods = c.tenant->client->Get("/api/v1/analytics/payment-methods" + Period());
    ASSERT_EQ(methods.status, 200) << methods.body;
    const json paid = methods.Json()["data"]["data"];
    ASSERT_EQ(paid.size(), 1u) << methods.body;
    EXPECT_EQ(paid[0]["payment_method_id"], c.own->method);
    EXPECT_EQ(paid[0]["payment_count"], 1);

    HttpReply sales = c.tenant->client->Get("/api/v1/analytics/sales" + Period());
    ASSERT_EQ(sales.status, 200) << sales.body;
    // The summary names no product, so a leak shows here as a larger figure: 8 instead of 4.
    EXPECT_EQ(sales.Json()["data"]["summary"]["total_items"], 4) << sales.body;

    HttpReply pl = c.tenant->client->Get("/api/v1/analytics/profit-loss" + Period());
    ASSERT_EQ(pl.status, 200) << pl.body;
    const json pl_rows = pl.Json()["data"]["product_data"];
    ASSERT_EQ(pl_rows.size(), 1u) << pl.body;
    EXPECT_EQ(pl_rows[0]["product_id"], c.own->product);
  }
}

// Another writer's rows: every table of a sale written with plain SQL naming only the
// documented columns of each table, never the copies.
struct ForeignSale {
  std::string product;
  std::string method;
  std::string order;
  // The ids stand in the order of the quantities passed in, and come from the database through
  // RETURNING.
  std::vector<std::string> lines;
  std::string payment;
};

// Each call makes its own category, product and payment method, so two calls for one tenant give
// two separate products in the reports. The text of created_at goes into the SQL as it is and must
// be a valid timestamp literal.
ForeignSale WriteForeignSale(TestDatabase& db, const Tenant& t, const std::string& created_at,
                             const std::vector<int64_t>& quantities) {
  ForeignSale sale;
  // These ids are chosen here rather than by the database, so that the later statements can refer
  // to the rows by name.
  sale.method = util::Uuid::NewV4().ToString();
  sale.order = util::Uuid::NewV4().ToString();
  const std::string category_id = util::Uuid::NewV4().ToString();
  sale.product = util::Uuid::NewV4().ToString();
  const util::Uuid organization = Id(t.organization_id);
  // The first eight characters of the id keep the names of categories from different calls apart.
  entities::Category category = CategoryRow(organization, "Imported " + category_id.substr(0, 8));
  category.id = Id(category_id);
  Seed(db, std::move(category));
  entities::Product product =
      ProductRow(organization, Id(category_id), "Imported " + sale.product.substr(0, 8), 2.5, 1);
  product.id = Id(sale.product);
  Seed(db, std::move(product));
  db.Exec(
      "INSERT INTO payment_methods (id, organization_id, name, type, created_at, updated_at) "
      "VALUES ('" +
      sale.method + "', '" + t.organization_id + "', 'Imported cash', 'cash', now(), now())");
  // The order has to be written before its lines and payment, because their copies are filled from
  // it and rows of an unknown order are refused. It is stored as completed at once, with no later
  // update.
  db.Exec(
      "INSERT INTO orders (id, organization_id, outlet_id, user_id, order_number, order_type, "
      "status, subtotal, tax_amount, discount_amount, total_amount, total_cost, payment_status, "
      "created_at, updated_at) VALUES ('" +
      sale.order + "', '" + t.organization_id + "', '" + t.outlet_id +
      "', gen_random_uuid(), "
      "'IMP-" +
      sale.order.substr(0, 8) +
      "', 'takeout', 'completed', 10.00, 0, 0, 10.00, 4.00, "
      "'completed', '" +
      created_at + "', '" + created_at + "')");
  for (int64_t quantity : quantities) {
    // The line's own created_at is now() while the order has the caller's time, so a copy taken
    // from the line instead of the order would show. The money columns are the same for every
    // quantity, so even a line of 2^63 - 1 units brings no huge amounts with it.
    auto line = db.Exec(
        "INSERT INTO order_items (order_id, product_id, quantity, unit_price, total_price, "
        "unit_cost, total_cost, created_at, updated_at) VALUES ('" +
        sale.order + "', '" + sale.product + "', " + std::to_string(quantity) +
        ", 2.50, 5.00, 1.00, 2.00, now(), now()) RETURNING id");
    sale.lines.push_back(line[0][0].c_str());
  }
  // The amount equals the order's total, and the payment is dated with the order. The organization
  // is left out for the database to fill.
  auto payment = db.Exec(
      "INSERT INTO payments (order_id, payment_method_id, amount, status, created_at, "
      "updated_at) VALUES ('" +
      sale.order + "', '" + sale.method + "', 10.00, 'completed', '" + created_at + "', '" +
      created_at + "') RETURNING id");
  sale.payment = payment[0][0].c_str();
  return sale;
}

// Noon (UTC) of today + `days`, as SQL reads a timestamp: inside the routes' period of
// yesterday to tomorrow and the dashboard's recent sales.
std::string Noon(int days) {
  // Noon lies twelve hours from either end of the day, and the +00 in the format keeps the
  // session's time zone from shifting it. Before noon UTC, Noon(0) is still in the future, which
  // the period's end of tomorrow covers.
  std::time_t t = std::time(nullptr) + static_cast<std::time_t>(days) * 86400;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d 12:00:00+00", &tm);
  return buf;
}

TEST_F(ReportCopiesTest, AnotherWritersLinesAndPaymentsCountInEveryReport) {
  Tenant t = NewTenant();
  // Quantities 2 and 3 tell a sum of units (5) from a count of lines (2) and from a count of
  // orders (1).
  const ForeignSale sale = WriteForeignSale(Db(), t, Noon(0), {2, 3});

  HttpReply sales = t.client->Get("/api/v1/analytics/sales" + Period());
  ASSERT_EQ(sales.status, 200) << sales.body;
  EXPECT_EQ(sales.Json()["data"]["summary"]["total_items"], 5) << sales.body;

  HttpReply products = t.client->Get("/api/v1/analytics/products" + Period());
  ASSERT_EQ(products.status, 200) << products.body;
  const json rows = products.Json()["data"]["data"];
  ASSERT_EQ(rows.size(), 1u) << products.body;
  EXPECT_EQ(rows[0]["product_id"], sale.product);
  EXPECT_EQ(rows[0]["quantity_sold"], 5);
  EXPECT_EQ(rows[0]["order_count"], 1);

  HttpReply methods = t.client->Get("/api/v1/analytics/payment-methods" + Period());
  ASSERT_EQ(methods.status, 200) << methods.body;
  const json paid = methods.Json()["data"]["data"];
  ASSERT_EQ(paid.size(), 1u) << methods.body;
  EXPECT_EQ(paid[0]["payment_method_id"], sale.method);
  // The library compares integers and floating-point numbers by value, so 10 matches an amount
  // sent as 10.0.
  EXPECT_EQ(paid[0]["total_amount"], 10);

  HttpReply dashboard = t.client->Get("/api/v1/analytics/dashboard" + Period());
  ASSERT_EQ(dashboard.status, 200) << dashboard.body;
  const json d = dashboard.Json()["data"];
  EXPECT_EQ(d["overview"]["total_orders"], 1) << dashboard.body;
  ASSERT_EQ(d["top_products"].size(), 1u) << dashboard.body;
  EXPECT_EQ(d["top_products"][0]["quantity_sold"], 5);
  ASSERT_EQ(d["payment_methods"].size(), 1u) << dashboard.body;
  EXPECT_EQ(d["payment_methods"][0]["payment_count"], 1);
  ASSERT_EQ(d["recent_sales"].size(), 1u) << dashboard.body;
  // This is the sum of the sale's quantities, 2 + 3, not its number of lines.
  EXPECT_EQ(d["recent_sales"][0]["items"], 5);

  HttpReply pl = t.client->Get("/api/v1/analytics/profit-loss" + Period());
  ASSERT_EQ(pl.status, 200) << pl.body;
  const json pl_rows = pl.Json()["data"]["product_data"];
  ASSERT_EQ(pl_rows.size(), 1u) << pl.body;
  EXPECT_EQ(pl_rows[0]["product_id"], sale.product);
  EXPECT_EQ(pl_rows[0]["quantity_sold"], 5);
}

// The copies cannot be given wrong nor go stale: every write below, plain SQL, leaves the rows
// carrying their order's organization and time.
TEST_F(ReportCopiesTest, CopiesFollowTheOrderWhateverTheWriterDoes) {
  Tenant t = NewTenant();
  Tenant elsewhere = NewTenant();
  // Both orders belong to the same organization but differ in time, so moving a line from the
  // first to the second must change the time copy and leave the organization as it was.
  const ForeignSale first = WriteForeignSale(Db(), t, "2025-03-01 10:00:00+00", {1});
  const ForeignSale second = WriteForeignSale(Db(), t, "2025-03-02 11:00:00+00", {1});
  const std::string line = first.lines[0];
  const std::string payment = first.payment;
  // Reads both copies as one string, the organization's id followed by a time such as 2025-03-01
  // 10:00. The conversion to UTC makes the text independent of the session's time zone.
  auto line_copies = [&] {
    auto rows = Db().Exec(
        "SELECT organization_id::text || ' ' || to_char(order_created_at AT TIME ZONE 'UTC', "
        "'YYYY-MM-DD HH24:MI') FROM order_items WHERE id = '" +
        line + "'");
    return std::string(rows[0][0].c_str());
  };
  auto payment_copy = [&] {
    auto rows =
        Db().Exec("SELECT organization_id::text FROM payments WHERE id = '" + payment + "'");
    return std::string(rows[0][0].c_str());
  };
  struct Step {
    const char* name;
    std::string sql;
    std::string line_copies;
    std::string payment_copy;
  };
  // The steps run in this order on the same line and payment, and each expectation builds on the
  // steps before it. The line's time goes from 03-01 10:00 to 03-02 11:00 by the move, then to
  // 03-05 09:30 when the second order is re-dated. Both rows hang on the second order before it
  // changes organization, so that one update must reach both tables. A step inserted or moved
  // changes the expectations after it.
  const std::vector<Step> steps = {
      {"written as it came", "SELECT 1", t.organization_id + " 2025-03-01 10:00",
       t.organization_id},
      {"copies overwritten by hand",
       "UPDATE order_items SET organization_id = '" + elsewhere.organization_id +
           "', order_created_at = now() WHERE id = '" + line + "'",
       t.organization_id + " 2025-03-01 10:00", t.organization_id},
      {"payment copy overwritten by hand",
       "UPDATE payments SET organization_id = '" + elsewhere.organization_id + "' WHERE id = '" +
           payment + "'",
       t.organization_id + " 2025-03-01 10:00", t.organization_id},
      {"line moved to another order",
       "UPDATE order_items SET order_id = '" + second.order + "' WHERE id = '" + line + "'",
       t.organization_id + " 2025-03-02 11:00", t.organization_id},
      {"order's time changed",
       "UPDATE orders SET created_at = '2025-03-05 09:30:00+00' WHERE id = '" + second.order + "'",
       t.organization_id + " 2025-03-05 09:30", t.organization_id},
      {"payment moved to another order",
       "UPDATE payments SET order_id = '" + second.order + "' WHERE id = '" + payment + "'",
       t.organization_id + " 2025-03-05 09:30", t.organization_id},
      {"order moved to another organization",
       "UPDATE orders SET organization_id = '" + elsewhere.organization_id + "' WHERE id = '" +
           second.order + "'",
       elsewhere.organization_id + " 2025-03-05 09:30", elsewhere.organization_id},
      {"other columns changed",
       "UPDATE order_items SET quantity = 4, status = 'cancelled' WHERE id = '" + line + "'",
       elsewhere.organization_id + " 2025-03-05 09:30", elsewhere.organization_id},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Db().Exec(step.sql);
    // Both rows are checked after each step, also when it writes to one table, so an effect on the
    // other table would be noticed.
    EXPECT_EQ(line_copies(), step.line_copies);
    EXPECT_EQ(payment_copy(), step.payment_copy);
  }

  // A line given copies of its own at insert takes its order's all the same.
  auto given = Db().Exec(
      "INSERT INTO order_items (order_id, product_id, quantity, unit_price, total_price, "
      "organization_id, order_created_at) VALUES ('" +
      first.order + "', '" + first.product + "', 1, 1, 1, '" + elsewhere.organization_id +
      "', now()) RETURNING organization_id::text, order_created_at = (SELECT created_at FROM "
      "orders WHERE id = '" +
      first.order + "')");
  // The first order never left its organization, since the steps moved the second one, so the
  // expected value is the original tenant and not the one given in the insert.
  EXPECT_EQ(std::string(given[0][0].c_str()), t.organization_id);
  // The comparison is made in SQL at the full precision of the timestamps, where the steps above
  // compare to the minute.
  EXPECT_TRUE(given[0][1].as<bool>());

  // Rows of an order that does not exist are refused, not stored out of every report.
  const std::string missing = util::Uuid::NewV4().ToString();
  // The two inserts and the update cover both ways a row can come to name an order: being created
  // with it and being moved to it.
  for (const std::string& sql :
       {"INSERT INTO order_items (order_id, product_id, quantity, unit_price, total_price) "
        "VALUES ('" +
            missing + "', '" + first.product + "', 1, 1, 1)",
        "INSERT INTO payments (order_id, payment_method_id, amount) VALUES ('" + missing + "', '" +
            first.method + "', 1)",
        "UPDATE order_items SET order_id = '" + missing + "' WHERE id = '" + line + "'"}) {
    SCOPED_TRACE(sql);
    try {
      Db().Exec(sql);
      // Reached when the statement was accepted. It records a failure and the loop goes on to the
      // next statement.
      ADD_FAILURE() << "stored";
    } catch (const std::exception& e) {
      // The message must name the missing order, so a refusal for some other reason, such as a
      // column left out, does not pass for this one.
      EXPECT_NE(std::string(e.what()).find("order " + missing + " of "), std::string::npos)
          << e.what();
    }
  }
  // Checked after all three attempts, so it covers the inserted line as well as the moved one.
  EXPECT_EQ(Db().Count("SELECT count(*) FROM order_items WHERE order_id = '" + missing + "'"), 0);
}

// Two lines of 2^63 - 1 units sum to more than a 64-bit integer holds, and so do two days of
// such sums: the reports answer with the largest figure they can carry instead of failing.
TEST_F(ReportCopiesTest, QuantitySumsBeyondTheIntegerRangeDoNotFailAReport) {
  Tenant t = NewTenant();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // The two lines sum to 2^64 - 2, about twice what int64_t can hold.
  const ForeignSale sale = WriteForeignSale(Db(), t, Noon(0), {kMax, kMax});
  // A second day makes the summary overflow again: even if each day's sum is held to 2^63 - 1,
  // adding the two days goes beyond the range.
  WriteForeignSale(Db(), t, Noon(-1), {kMax});  // another product, the day before

  struct Case {
    const char* report;
    const char* pointer;
  };
  // Index 0 gives the same figure whichever sale comes first, because the earlier sale has exactly
  // 2^63 - 1 units and the later one is held to that number.
  const Case cases[] = {
      {"sales", "/data/data/0/items"},
      {"sales", "/data/summary/total_items"},
      {"products", "/data/data/0/quantity_sold"},
      {"dashboard", "/data/top_products/0/quantity_sold"},
      {"dashboard", "/data/recent_sales/0/items"},
      {"profit-loss", "/data/product_data/0/quantity_sold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.report) + c.pointer);
    HttpReply r = t.client->Get(std::string("/api/v1/analytics/") + c.report + Period());
    ASSERT_EQ(r.status, 200) << r.body;
    // A path that does not exist yields the null default, which the next check rejects while
    // printing the body.
    const json value = r.Json().value(json::json_pointer(c.pointer), json());
    // A floating-point figure is rejected here, since a double cannot hold 2^63 - 1 exactly and
    // would round it to 2^63.
    ASSERT_TRUE(value.is_number_integer()) << r.body;
    EXPECT_EQ(value.get<int64_t>(), kMax);
  }
  HttpReply products = t.client->Get("/api/v1/analytics/products" + Period());
  const json top = products.Json()["data"]["data"][0];
  // Today's product, with two lines to the other's one, must come first although both products
  // show the same quantity.
  EXPECT_EQ(top["product_id"], sale.product);
  EXPECT_EQ(top["order_count"], 1);
  EXPECT_GT(top["average_price"].get<double>(), 0);
}

}  // namespace
}  // namespace korvel::testing
