// The read-only ledger list GET /inventory/movements: the row shape, every filter, paging,
// refusal of malformed filters, the role guard and the confinement to the caller's
// organization.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/tenant_fixture.h"
#include "tests/support/seed.h"

namespace korvel::testing {
namespace {

using nlohmann::json;

// Drives the movements endpoint over HTTP against ledger rows that the tests insert straight into
// the database, so each expected value traces back to a literal in the insert. The static helpers
// form a chain: a product is seeded first, its id goes into a movement row, the list is fetched as
// a tenant, and the reply is reduced to ids that can be compared with the ids the inserts
// returned. One test covers content, order, filters and paging; the other covers refused queries
// and callers. Each test creates its own tenants, and the exact totals rely on their ledgers
// starting empty.
class InventoryMovementsTest : public TenantSuite {
 protected:
  // The category is seeded first because the product row takes its id. Its name is derived from
  // the product name, so "Cola" gets the category "C Cola".
  static std::string NewProduct(const Tenant& t, const std::string& name) {
    const util::Uuid organization = Id(t.organization_id);
    const auto category = Seed(Db(), CategoryRow(organization, "C " + name));
    return Seed(Db(), ProductRow(organization, category.id, name, 5)).id.ToString();
  }
  // A ledger row of the tenant written at `created_at` (SQL timestamp text).
  static std::string NewMovement(const Tenant& t, const std::string& product_id,
                                 const std::string& type, int64_t quantity,
                                 const std::string& created_at, const std::string& reason,
                                 const std::string& outlet_id = "") {
    const std::string id = util::Uuid::NewV4().ToString();
    const std::string payment = util::Uuid::NewV4().ToString();
    // Any type other than "sale" is recorded with the reference type "refund", which is what lets
    // the reference_type filter separate the two kinds.
    const std::string reference = type == "sale" ? "payment" : "refund";
    // The previous quantity is fixed at 10 and the new one computed from it, so a sale of -2 is
    // stored as 10 to 8. Both costs are constants that do not follow the quantity. One random id
    // serves as reference_id and payment_id, and order_id is left out of the column list, so it
    // stays null.
    Db().Exec(
        "INSERT INTO inventory_movements (id, organization_id, outlet_id, product_id, "
        "movement_type, quantity, previous_quantity, new_quantity, unit_cost, total_cost, "
        "reference_type, reference_id, payment_id, user_id, reason, notes, metadata, created_at) "
        "VALUES ('" +
        id + "', '" + t.organization_id + "', '" + (outlet_id.empty() ? t.outlet_id : outlet_id) +
        "', '" + product_id + "', '" + type + "', " + std::to_string(quantity) + ", 10, " +
        std::to_string(10 + quantity) + ", 1.25, 2.50, '" + reference + "', '" + payment + "', '" +
        payment + "', '" + util::Uuid::NewV4().ToString() + "', '" + reason +
        "', 'Order: ORD-1', '{\"order_item_id\": \"i-1\"}', '" + created_at + "')");
    return id;
  }
  // The query must bring its own leading "?" or be empty. The status check is an EXPECT because
  // ASSERT macros cannot be used in a function that returns a value; after a failure the body is
  // still parsed.
  static json List(const Tenant& t, const std::string& query) {
    HttpReply r = t.client->Get("/api/v1/inventory/movements" + query);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json()["data"];
  }
  // Keeps the order of the reply, so comparing the result with a list checks sorting as well as
  // membership.
  static std::vector<std::string> IDs(const json& data) {
    std::vector<std::string> ids;
    for (const auto& m : data["movements"]) ids.push_back(m["id"].get<std::string>());
    return ids;
  }
};

TEST_F(InventoryMovementsTest, ListsTheOrganizationsRowsNewestFirstWithTheirFilters) {
  Tenant t = NewTenant();
  Tenant other = NewTenant();
  const std::string tea = NewProduct(t, "Green Tea");
  const std::string cola = NewProduct(t, "Cola");
  // A random id with no outlet created for it here; it only has to differ from the tenant's own
  // outlet.
  const std::string back_outlet = util::Uuid::NewV4().ToString();
  // Half a second before midnight, so a date_to bound that stopped at 23:59:59 would lose this
  // row.
  const std::string sale_late =
      NewMovement(t, tea, "sale", -2, "2025-03-15 23:59:59.5+00", "Sale from order payment");
  const std::string sale_early =
      NewMovement(t, cola, "sale", -1, "2025-03-15 00:00:00+00", "Sale from order payment");
  const std::string refund =
      NewMovement(t, tea, "refund", 1, "2025-03-16 08:00:00+00", "Refund: broken seal");
  const std::string older = NewMovement(t, cola, "sale", -3, "2025-03-14 12:00:00+00",
                                        "Sale from order payment", back_outlet);
  // A decoy: it has the first tenant's outlet id and the same product name, so a query that
  // filtered by outlet or search text without the organization would return it.
  NewMovement(other, NewProduct(other, "Green Tea"), "sale", -1, "2025-03-15 10:00:00+00",
              "Sale from order payment", t.outlet_id);

  json all = List(t, "");
  // Rows were inserted as late, early, refund, older, so neither insertion order nor its reverse
  // can pass for newest first.
  EXPECT_EQ(IDs(all), (std::vector<std::string>{refund, sale_late, sale_early, older}));
  EXPECT_EQ(all["total_count"], 4);
  EXPECT_EQ(all["page"], 1);
  EXPECT_EQ(all["limit"], 10);
  EXPECT_EQ(all["total_pages"], 1);

  // Index 1 is sale_late, since the refund of the next day comes first.
  const json row = all["movements"][1];
  const std::vector<std::string> keys = {"id",
                                         "organization_id",
                                         "outlet_id",
                                         "product_id",
                                         "movement_type",
                                         "quantity",
                                         "previous_quantity",
                                         "new_quantity",
                                         "unit_cost",
                                         "total_cost",
                                         "reference_type",
                                         "reference_id",
                                         "order_id",
                                         "payment_id",
                                         "user_id",
                                         "reason",
                                         "notes",
                                         "metadata",
                                         "created_at",
                                         "description"};
  // The default json type sorts object keys by name, so the reply is fetched again and parsed as
  // ordered_json, which keeps them as sent.
  std::vector<std::string> got;
  // Keys in the order written.
  const auto ordered =
      nlohmann::ordered_json::parse(t.client->Get("/api/v1/inventory/movements").body);
  for (const auto& [key, value] : ordered["data"]["movements"][1].items()) got.push_back(key);
  EXPECT_EQ(got, keys);
  EXPECT_EQ(row["organization_id"], t.organization_id);
  EXPECT_EQ(row["product_id"], tea);
  EXPECT_EQ(row["movement_type"], "sale");
  EXPECT_EQ(row["quantity"], -2);
  EXPECT_EQ(row["previous_quantity"], 10);
  EXPECT_EQ(row["new_quantity"], 8);
  EXPECT_EQ(row["unit_cost"], 1.25);
  EXPECT_EQ(row["reference_type"], "payment");
  // The key must be present with a null value, not dropped from the row.
  EXPECT_TRUE(row["order_id"].is_null());
  // Metadata has to arrive as a nested object, not as a string holding JSON.
  EXPECT_EQ(row["metadata"], json({{"order_item_id", "i-1"}}));
  EXPECT_EQ(row["created_at"], "2025-03-15T23:59:59.5Z");
  // The expected text is the short label, not the longer stored reason "Sale from order payment".
  EXPECT_EQ(row["description"], "Sale");
  EXPECT_EQ(all["movements"][0]["description"], "Refund");

  struct Case {
    std::string query;
    std::vector<std::string> expected;
  };
  // The search text matches the product name whatever its case ("green" finds "Green Tea") and
  // also the reason ("broken"). Filters given with an empty value count as absent, so the last
  // case returns all four rows.
  const std::vector<Case> cases = {
      {"?outlet_id=" + back_outlet, {older}},
      {"?outlet_id=" + t.outlet_id, {refund, sale_late, sale_early}},
      {"?product_id=" + tea, {refund, sale_late}},
      {"?movement_type=refund", {refund}},
      {"?reference_type=payment", {sale_late, sale_early, older}},
      {"?search=green", {refund, sale_late}},
      {"?search=broken", {refund}},
      // date_to takes in the whole of its day, date_from starts at its midnight.
      {"?date_from=2025-03-15&date_to=2025-03-15", {sale_late, sale_early}},
      {"?date_to=2025-03-14", {older}},
      {"?date_from=2025-03-16", {refund}},
      {"?movement_type=sale&product_id=" + cola, {sale_early, older}},
      {"?outlet_id=&search=", {refund, sale_late, sale_early, older}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    json data = List(t, c.query);
    EXPECT_EQ(IDs(data), c.expected);
    // The total counts the rows left after filtering, not the whole ledger.
    EXPECT_EQ(data["total_count"], c.expected.size());
  }

  // Four rows at three per page make two pages, and the second holds only the oldest row. The
  // total stays 4 although one row is returned.
  json page2 = List(t, "?limit=3&page=2");
  EXPECT_EQ(IDs(page2), std::vector<std::string>{older});
  EXPECT_EQ(page2["total_count"], 4);
  EXPECT_EQ(page2["total_pages"], 2);
  EXPECT_EQ(page2["page"], 2);
  EXPECT_EQ(page2["limit"], 3);

  // The other organization sees only its own row.
  EXPECT_EQ(List(other, "?outlet_id=" + t.outlet_id)["total_count"], 1);
}

TEST_F(InventoryMovementsTest, RefusesMalformedFiltersAndOtherRoles) {
  Tenant t = NewTenant();
  struct Case {
    std::string query;
    // The code is a string in the reply, so a JSON number would not compare equal.
    const char* code;
  };
  // Code 310 goes with values that cannot be read as their type, such as "two" for a page; 305
  // goes with readable values outside the allowed set or range, such as page 0. Movement types are
  // case-sensitive: "Sale" is refused.
  const std::vector<Case> cases = {
      {"?outlet_id=abc", "310"},
      {"?product_id=123", "310"},
      {"?date_from=15-03-2025", "310"},
      {"?date_to=2025-02-30x", "310"},
      {"?page=two", "310"},
      {"?limit=0", "305"},
      {"?limit=101", "305"},
      {"?page=0", "305"},
      {"?movement_type=Sale", "305"},
      {"?reference_type=order", "305"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    HttpReply r = t.client->Get("/api/v1/inventory/movements" + c.query);
    EXPECT_EQ(r.status, 400) << r.body;
    json body = r.Json();
    // ASSERT ends the test here, because the next lines index the first error and need it to
    // exist.
    ASSERT_EQ(body["errors"].size(), 1u) << r.body;
    EXPECT_EQ(body["errors"][0]["code"], c.code);
    EXPECT_EQ(body["errors"][0]["entity"], "request");
  }
  HttpReply bad_id = t.client->Get("/api/v1/inventory/movements?outlet_id=abc");
  EXPECT_EQ(bad_id.Json()["errors"][0]["cause"], "Invalid outlet_id: invalid UUID length: 3");
  HttpReply bad_limit = t.client->Get("/api/v1/inventory/movements?limit=101");
  EXPECT_EQ(bad_limit.Json()["errors"][0]["cause"], "limit must be between 1 and 100");

  // A signed-in user with the wrong role gets 403, while a client that never signed in gets 401.
  Tenant cashier = NewTenant("cashier");
  EXPECT_EQ(cashier.client->Get("/api/v1/inventory/movements").status, 403);
  TestClient anonymous(Port());
  EXPECT_EQ(anonymous.Get("/api/v1/inventory/movements").status, 401);
}

}  // namespace
}  // namespace korvel::testing
