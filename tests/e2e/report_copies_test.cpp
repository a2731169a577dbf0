// Lines and payments carry copies of their order's organization (and, for lines, the order's
// creation time) that the reports select by. Each write path of the service must fill them
// from the order, and a report must show only its caller's lines and payments even when two
// organizations trade in the same instant.

#include <gtest/gtest.h>

#include <ctime>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/settlement_fixture.h"

namespace korvel::testing {
namespace {

using nlohmann::json;

// dd-mm-yyyy of today + `days` (UTC), as the report routes read days.
std::string Day(int days) {
  std::time_t t = std::time(nullptr) + static_cast<std::time_t>(days) * 86400;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%d-%m-%Y", &tm);
  return buf;
}

struct Trade {
  std::string product;
  std::string method;
  std::string order_id;
  std::string created_line;
  std::string added_line;
  std::string payment_id;
};

class ReportCopiesTest : public SettlementSuite {
 protected:
  // An order taken through the routes: one line at creation, one added, then paid in full and
  // completed.
  static Trade TradeThroughRoutes(const Tenant& t, const std::string& name) {
    Trade trade;
    trade.product = NewProduct(t, name);
    trade.method = NewPaymentMethod(t);
    SetStock(t, trade.product, 100);
    const json line{{"product_id", trade.product}, {"quantity", 2}};
    HttpReply created =
        t.client->Post("/api/v1/orders", json{{"outlet_id", t.outlet_id},
                                              {"order_type", "dine_in"},
                                              {"order_items", json::array({line})}});
    EXPECT_EQ(created.status, 200) << created.body;
    trade.order_id = created.Json()["data"]["id"].get<std::string>();
    trade.created_line = created.Json()["data"]["order_items"][0]["id"].get<std::string>();
    HttpReply added = t.client->Post("/api/v1/orders/" + trade.order_id + "/add-items",
                                     json{{"order_items", json::array({line})}});
    EXPECT_EQ(added.status, 200) << added.body;
    trade.added_line = added.Json()["data"]["added_items"][0]["id"].get<std::string>();
    const double total = added.Json()["data"]["updated_order"]["total_amount"].get<double>();
    HttpReply paid = Pay(t, trade.order_id, trade.method, total);
    EXPECT_EQ(paid.status, 200) << paid.body;
    trade.payment_id = paid.Json()["data"]["id"].get<std::string>();
    Db().Exec("UPDATE orders SET status = 'completed' WHERE id = '" + trade.order_id + "'");
    return trade;
  }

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
    EXPECT_EQ(Db().Count("SELECT count(*) FROM " + c.table + " WHERE id = '" + c.id + "'"), 1);
    EXPECT_EQ(Db().Count(c.wrong_rows), 0);
  }
}

TEST_F(ReportCopiesTest, ReportsShowOnlyTheCallersLinesAndPayments) {
  Tenant a = NewTenant();
  Tenant b = NewTenant();
  // Both organizations trade in the same minutes, so only the organization tells them apart.
  const Trade ta = TradeThroughRoutes(a, "Mine");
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
    ASSERT_EQ(rows.size(), 1u) << products.body;
    EXPECT_EQ(rows[0]["product_id"], c.own->product);
    EXPECT_EQ(rows[0]["quantity_sold"], 4);
    EXPECT_EQ(rows[0]["order_count"], 1);

    HttpReply methods = c.tenant->client->Get("/api/v1/analytics/payment-methods" + Period());
    ASSERT_EQ(methods.status, 200) << methods.body;
    const json paid = methods.Json()["data"]["data"];
    ASSERT_EQ(paid.size(), 1u) << methods.body;
    EXPECT_EQ(paid[0]["payment_method_id"], c.own->method);
    EXPECT_EQ(paid[0]["payment_count"], 1);

    HttpReply sales = c.tenant->client->Get("/api/v1/analytics/sales" + Period());
    ASSERT_EQ(sales.status, 200) << sales.body;
    EXPECT_EQ(sales.Json()["data"]["summary"]["total_items"], 4) << sales.body;

    HttpReply pl = c.tenant->client->Get("/api/v1/analytics/profit-loss" + Period());
    ASSERT_EQ(pl.status, 200) << pl.body;
    const json pl_rows = pl.Json()["data"]["product_data"];
    ASSERT_EQ(pl_rows.size(), 1u) << pl.body;
    EXPECT_EQ(pl_rows[0]["product_id"], c.own->product);
  }
}

}  // namespace
}  // namespace korvel::testing
