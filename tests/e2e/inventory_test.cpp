// Stock records over HTTP: the stock-change rule of manual adjustments (created on first use,
// floored at zero, no lost changes under concurrency), create/update/delete, the low- and
// zero-stock lists, the filtered list, and the confinement to the caller's organization.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/tenant_fixture.h"
#include "tests/support/seed.h"

namespace korvel::testing {
namespace {

using nlohmann::json;

// The helpers work on two levels. Categories and products are seeded straight into the database,
// while stock records are created and adjusted through the tenant's HTTP client, so the rules
// under test run in the server. Records reads the table itself, which lets a test compare what was
// stored with what was answered.
class InventoryTest : public TenantSuite {
 protected:
  // A category of the tenant's organization.
  static std::string NewCategory(const Tenant& t, const std::string& name = "Drinks") {
    return Seed(Db(), CategoryRow(Id(t.organization_id), name)).id.ToString();
  }
  // A product of the tenant's organization.
  static std::string NewProduct(const Tenant& t, const std::string& category_id,
                                const std::string& name, const std::string& sku = "") {
    entities::Product product = ProductRow(Id(t.organization_id), Id(category_id), name, 10, 4);
    // An empty sku leaves the value ProductRow chose, so only tests that search by sku have to
    // pass one.
    if (!sku.empty()) product.sku = sku;
    return Seed(Db(), std::move(product)).id.ToString();
  }
  // Each call makes its own category, with eight characters of a random UUID in its name, so that
  // a test can call it repeatedly for one tenant without reusing a category name. A call with a
  // category id and a name takes the overload above.
  static std::string NewProduct(const Tenant& t, const std::string& name = "Tea") {
    return NewProduct(t, NewCategory(t, "Cat " + util::Uuid::NewV4().ToString().substr(0, 8)),
                      name);
  }
  static json CreateRecord(const Tenant& t, const std::string& product_id, int64_t quantity,
                           int64_t reorder_level) {
    HttpReply r = t.client->Post("/api/v1/inventory", json{{"outlet_id", t.outlet_id},
                                                           {"product_id", product_id},
                                                           {"quantity", quantity},
                                                           {"reorder_level", reorder_level}});
    // An ASSERT needs a void function, so a failed create is only recorded here and the test goes
    // on with whatever the reply holds under data.
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json()["data"];
  }
  // Returns the raw reply without checking it, because callers expect refusals as well as
  // successes and some call it from worker threads. The delta is signed: 4 adds, -1 takes away.
  static HttpReply Adjust(const Tenant& t, const std::string& product_id, int64_t delta,
                          const std::string& reason = "stock take") {
    return t.client->Post("/api/v1/inventory/adjust", json{{"product_id", product_id},
                                                           {"outlet_id", t.outlet_id},
                                                           {"delta", delta},
                                                           {"reason", reason}});
  }
  static void ExpectError(const HttpReply& r, int status, const std::string& code,
                          const std::string& entity, const std::string& cause) {
    EXPECT_EQ(r.status, status) << r.body;
    json body = r.Json();
    EXPECT_EQ(body["success"], false);
    EXPECT_TRUE(body["data"].is_null());
    // The size is checked before errors[0] is read. A failed ASSERT leaves only this helper, so
    // the calling test continues with its next step.
    ASSERT_EQ(body["errors"].size(), 1u) << r.body;
    EXPECT_EQ(body["errors"][0]["code"], code);
    EXPECT_EQ(body["errors"][0]["entity"], entity);
    EXPECT_EQ(body["errors"][0]["cause"], cause) << r.body;
  }
  // Returns a count rather than a yes or no, so a duplicate for the same product and outlet shows
  // as 2 and a refused request as 0.
  static int64_t Records(const std::string& product_id, const std::string& outlet_id) {
    return Db().Count("SELECT count(*) FROM inventory WHERE product_id = '" + product_id +
                      "' AND outlet_id = '" + outlet_id + "'");
  }
  // Collecting into a set makes the comparison independent of the list's order. It also folds
  // duplicates together, so tests that care about the number of rows check a count as well.
  static std::set<std::string> ProductIDs(const json& list) {
    std::set<std::string> ids;
    for (const auto& r : list) ids.insert(r["product_id"].get<std::string>());
    return ids;
  }
};

// Follows one record through 4, then 4 - 1 = 3, then 3 - 5 = -2, which is stored as 0. Going under
// zero is an accepted request answered with 200, not an error.
TEST_F(InventoryTest, AdjustCreatesTheRecordOnFirstUseAndNeverGoesBelowZero) {
  Tenant t = NewTenant();
  const std::string tea = NewProduct(t, "Tea");

  HttpReply first = Adjust(t, tea, 4);
  ASSERT_EQ(first.status, 200) << first.body;
  json created = first.Json()["data"];
  EXPECT_EQ(created["product_id"], tea);
  EXPECT_EQ(created["outlet_id"], t.outlet_id);
  EXPECT_EQ(created["quantity"], 4);
  // The adjustment names no reorder level, so a record made this way starts at 0, and 4 is above
  // that, hence not low.
  EXPECT_EQ(created["reorder_level"], 0);
  EXPECT_EQ(created["is_low_stock"], false);
  EXPECT_FALSE(created.contains("product"));
  EXPECT_FALSE(created.contains("outlet"));
  EXPECT_EQ(Records(tea, t.outlet_id), 1);

  ASSERT_EQ(Adjust(t, tea, -1).Json()["data"]["quantity"], 3);
  HttpReply over = Adjust(t, tea, -5);
  ASSERT_EQ(over.status, 200) << over.body;
  EXPECT_EQ(over.Json()["data"]["quantity"], 0);
  // The same id shows that the later adjustments changed the first record instead of making
  // another.
  EXPECT_EQ(over.Json()["data"]["id"], created["id"]);
  // The row is read too, since a floor applied only while building the reply would leave -2 in the
  // table.
  EXPECT_EQ(Db().Count("SELECT quantity FROM inventory WHERE id = '" +
                       created["id"].get<std::string>() + "'"),
            0);
  // A manual adjustment writes no ledger row.
  EXPECT_EQ(Db().Count("SELECT count(*) FROM inventory_movements WHERE product_id = '" + tea + "'"),
            0);
}

// Each case spoils one field and keeps the others valid, so the cause names the rule that refused
// it. Malformed input gives 400, while well-formed ids that lead to no row give 500 with code 900.
TEST_F(InventoryTest, AdjustRefusesBadRequests) {
  Tenant t = NewTenant();
  const std::string tea = NewProduct(t, "Tea");
  struct Case {
    const char* name;
    json body;
    int status;
    const char* code;
    const char* cause;  // nullptr: any binder text
  };
  // The values sit at the edges of the rules. An absent delta is answered like 0, a reason of
  // non-ASCII spaces counts as blank just as three plain spaces do, 256 characters is one over the
  // limit of 255, and a nil outlet id is treated as a missing one.
  const std::vector<Case> cases = {
      {"zero delta",
       {{"product_id", tea}, {"outlet_id", t.outlet_id}, {"delta", 0}, {"reason", "x"}},
       400,
       "310",
       "delta cannot be zero"},
      {"absent delta",
       {{"product_id", tea}, {"outlet_id", t.outlet_id}, {"reason", "x"}},
       400,
       "310",
       "delta cannot be zero"},
      {"blank reason",
       {{"product_id", tea}, {"outlet_id", t.outlet_id}, {"delta", 1}, {"reason", "   "}},
       400,
       "303",
       "reason is required"},
      {"reason of unicode spaces",
       {{"product_id", tea},
        {"outlet_id", t.outlet_id},
        {"delta", 1},
        {"reason", "\xE3\x80\x80\xC2\xA0"}},
       400,
       "303",
       "reason is required"},
      {"long reason",
       {{"product_id", tea},
        {"outlet_id", t.outlet_id},
        {"delta", 1},
        {"reason", std::string(256, 'r')}},
       400,
       "310",
       "reason must be between 1 and 255 characters"},
      {"missing product",
       {{"outlet_id", t.outlet_id}, {"delta", 1}, {"reason", "x"}},
       400,
       "303",
       "product_id is required"},
      {"nil outlet",
       {{"product_id", tea},
        {"outlet_id", "00000000-0000-0000-0000-000000000000"},
        {"delta", 1},
        {"reason", "x"}},
       400,
       "303",
       "outlet_id is required"},
      {"delta of the wrong type",
       {{"product_id", tea}, {"outlet_id", t.outlet_id}, {"delta", "1"}, {"reason", "x"}},
       400,
       "303",
       nullptr},
      {"unknown product",
       {{"product_id", util::Uuid::NewV4().ToString()},
        {"outlet_id", t.outlet_id},
        {"delta", 1},
        {"reason", "x"}},
       500,
       "900",
       "invalid product: record not found"},
      {"unknown outlet",
       {{"product_id", tea},
        {"outlet_id", util::Uuid::NewV4().ToString()},
        {"delta", 1},
        {"reason", "x"}},
       500,
       "900",
       "invalid outlet: record not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpReply r = t.client->Post("/api/v1/inventory/adjust", c.body);
    EXPECT_EQ(r.status, c.status) << r.body;
    json body = r.Json();
    // This ASSERT ends the whole test, so the cases after a failing one are not run. The trace
    // above tells which case it was.
    ASSERT_EQ(body["errors"].size(), 1u) << r.body;
    EXPECT_EQ(body["errors"][0]["code"], c.code);
    // The entity follows from the status, which is why Case has no field for it: 400 comes from
    // reading the request, 500 from the service.
    EXPECT_EQ(body["errors"][0]["entity"], c.status == 400 ? "request" : "inventory_service");
    if (c.cause != nullptr) {
      EXPECT_EQ(body["errors"][0]["cause"], c.cause);
    }
  }
  // Text that does not parse at all gets the same code 303 as a field of the wrong type.
  HttpReply not_json = t.client->Post("/api/v1/inventory/adjust", Body("not json"));
  EXPECT_EQ(not_json.status, 400);
  EXPECT_EQ(not_json.Json()["errors"][0]["code"], "303");
  EXPECT_EQ(not_json.Json()["errors"][0]["entity"], "request");
  // A valid first adjustment would have created this record, so a count of 0 shows that none of
  // the checks ran after a write.
  EXPECT_EQ(Records(tea, t.outlet_id), 0);
}

// Takes one record through its life. The second POST for the same product and outlet is refused,
// unlike an adjustment, which would have changed the existing record.
TEST_F(InventoryTest, CreateGetDeleteAndDuplicateRefusal) {
  Tenant t = NewTenant();
  const std::string tea = NewProduct(t, "Tea");
  json record = CreateRecord(t, tea, 12, 3);
  EXPECT_EQ(record["quantity"], 12);
  EXPECT_EQ(record["reorder_level"], 3);
  EXPECT_EQ(record["is_low_stock"], false);
  const std::string id = record["id"];

  HttpReply got = t.client->Get("/api/v1/inventory/" + id);
  ASSERT_EQ(got.status, 200) << got.body;
  // The whole objects are compared, so a field that create and read answer differently is noticed
  // without being listed here.
  EXPECT_EQ(got.Json()["data"], record);

  // This body has no reorder_level and still reaches the duplicate check, so that field is
  // optional on create.
  ExpectError(
      t.client->Post("/api/v1/inventory",
                     json{{"outlet_id", t.outlet_id}, {"product_id", tea}, {"quantity", 1}}),
      500, "900", "inventory_service",
      "inventory already exists for product " + tea + " in outlet " + t.outlet_id);
  // The pair already has a record, yet the answer is about the quantity: the request is validated
  // before the duplicate is looked for.
  ExpectError(
      t.client->Post("/api/v1/inventory",
                     json{{"outlet_id", t.outlet_id}, {"product_id", tea}, {"quantity", -1}}),
      400, "310", "request", "quantity must be non-negative");
  // Several fields are absent here, but a single error comes back, for outlet_id.
  ExpectError(t.client->Post("/api/v1/inventory", json{{"product_id", tea}}), 400, "303", "request",
              "outlet_id is required");
  ExpectError(t.client->Get("/api/v1/inventory/not-a-uuid"), 400, "310", "request",
              "Invalid inventory ID");

  HttpReply deleted = t.client->Delete("/api/v1/inventory/" + id);
  ASSERT_EQ(deleted.status, 200) << deleted.body;
  EXPECT_EQ(deleted.Json()["data"], json({{"message", "Inventory deleted successfully"}}));
  // The table is counted directly, so a row merely marked as deleted would still show as 1.
  EXPECT_EQ(Records(tea, t.outlet_id), 0);
  ExpectError(t.client->Get("/api/v1/inventory/" + id), 500, "900", "inventory_service",
              "inventory not found: record not found");
}

// An update that wrote back a whole record read earlier would undo changes made in between. The
// test changes the quantity in the database and then sends a different field.
TEST_F(InventoryTest, UpdateWritesOnlyTheGivenColumns) {
  Tenant t = NewTenant();
  const std::string tea = NewProduct(t, "Tea");
  const std::string id = CreateRecord(t, tea, 10, 2)["id"];
  // A sale changes the quantity after the client read the record.
  Db().Exec("UPDATE inventory SET quantity = 7 WHERE id = '" + id + "'");

  HttpReply r = t.client->Put("/api/v1/inventory/" + id, json{{"reorder_level", 8}});
  ASSERT_EQ(r.status, 200) << r.body;
  // The quantity must be the 7 from the database, not the 10 the record was created with. With the
  // new level of 8 the record becomes low, since 7 is not above 8.
  EXPECT_EQ(r.Json()["data"]["quantity"], 7);
  EXPECT_EQ(r.Json()["data"]["reorder_level"], 8);
  EXPECT_EQ(r.Json()["data"]["is_low_stock"], true);

  // An explicit null counts as a field not given: the level stays 8 and is neither cleared nor
  // refused.
  r = t.client->Put("/api/v1/inventory/" + id, json{{"quantity", 20}, {"reorder_level", nullptr}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.Json()["data"]["quantity"], 20);
  EXPECT_EQ(r.Json()["data"]["reorder_level"], 8);

  // An empty update is refused instead of being answered as a change of nothing.
  ExpectError(t.client->Put("/api/v1/inventory/" + id, json::object()), 400, "303", "request",
              "at least one field must be provided for update");
  ExpectError(t.client->Put("/api/v1/inventory/" + id, json{{"reorder_level", -1}}), 400, "310",
              "request", "reorder_level must be non-negative");
  ExpectError(t.client->Put("/api/v1/inventory/" + id, json{{"quantity", "many"}}), 400, "303",
              "request", "Invalid request body");
  // A fresh UUID is well formed, so it passes the id check and fails at the lookup, unlike an id
  // that is no UUID.
  ExpectError(
      t.client->Put("/api/v1/inventory/" + util::Uuid::NewV4().ToString(), json{{"quantity", 1}}),
      500, "900", "inventory_service", "inventory not found: record not found");
}

// The lists overlap: low means a quantity at or below the reorder level, zero means a quantity of
// 0. The flag in each create reply has to agree with membership in the low list.
TEST_F(InventoryTest, LowAndZeroStockMembership) {
  Tenant t = NewTenant();
  const std::string category = NewCategory(t);
  const std::string empty = NewProduct(t, category, "Empty");       // 0 of 0: low and zero
  const std::string at_level = NewProduct(t, category, "AtLevel");  // 5 of 5: low
  const std::string above = NewProduct(t, category, "Above");       // 6 of 5: neither
  EXPECT_EQ(CreateRecord(t, empty, 0, 0)["is_low_stock"], true);
  EXPECT_EQ(CreateRecord(t, at_level, 5, 5)["is_low_stock"], true);
  EXPECT_EQ(CreateRecord(t, above, 6, 5)["is_low_stock"], false);

  HttpReply low = t.client->Get("/api/v1/inventory/low-stock/" + t.outlet_id);
  ASSERT_EQ(low.status, 200) << low.body;
  ASSERT_TRUE(low.Json()["data"].is_array());
  EXPECT_EQ(ProductIDs(low.Json()["data"]), (std::set<std::string>{empty, at_level}));

  HttpReply zero = t.client->Get("/api/v1/inventory/zero-stock/" + t.outlet_id);
  ASSERT_EQ(zero.status, 200) << zero.body;
  EXPECT_EQ(ProductIDs(zero.Json()["data"]), (std::set<std::string>{empty}));

  // An unknown outlet in the path is an error, whereas the filtered list answers an unknown
  // outlet_id with an empty result.
  ExpectError(t.client->Get("/api/v1/inventory/low-stock/" + util::Uuid::NewV4().ToString()), 500,
              "900", "inventory_service", "invalid outlet: record not found");
  ExpectError(t.client->Get("/api/v1/inventory/zero-stock/abc"), 400, "310", "request",
              "Invalid outlet ID");
}

TEST_F(InventoryTest, ListFiltersAndPages) {
  Tenant t = NewTenant();
  const std::string drinks = NewCategory(t, "Drinks");
  const std::string food = NewCategory(t, "Food");
  const std::string green_tea = NewProduct(t, drinks, "Green Tea", "DR-1");
  const std::string black_tea = NewProduct(t, drinks, "Black Tea", "DR-2");
  const std::string tea_cake = NewProduct(t, food, "Tea Cake", "FD-1");
  const std::string coffee = NewProduct(t, drinks, "Coffee", "DR-3");
  // By the low-stock rule green tea (0 of 0) and tea cake (1 of 4) are low, black tea (9 of 2) and
  // coffee (3 of 1) are not. Only green tea is at zero.
  CreateRecord(t, green_tea, 0, 0);
  CreateRecord(t, black_tea, 9, 2);
  CreateRecord(t, tea_cake, 1, 4);
  CreateRecord(t, coffee, 3, 1);

  auto list = [&](const std::string& query) {
    HttpReply r = t.client->Get("/api/v1/inventory" + query);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json()["data"];
  };
  struct Case {
    std::string query;
    std::set<std::string> expected;
  };
  // Filters combine by narrowing: tea matches three names whatever their case, and adding the
  // drinks category drops the cake. The search also looks at the sku, as FD- shows. Values that
  // cannot be read, such as maybe for a flag or a product_id that is no UUID, are ignored and
  // leave the list unfiltered.
  const std::vector<Case> cases = {
      {"", {green_tea, black_tea, tea_cake, coffee}},
      {"?low_stock_only=false", {green_tea, black_tea, tea_cake, coffee}},
      {"?low_stock_only=true", {green_tea, tea_cake}},
      {"?zero_stock_only=1", {green_tea}},
      {"?low_stock_only=maybe", {green_tea, black_tea, tea_cake, coffee}},
      {"?search=tea", {green_tea, black_tea, tea_cake}},
      {"?search=FD-", {tea_cake}},
      {"?search=tea&category_id=" + drinks, {green_tea, black_tea}},
      {"?category_id=" + food, {tea_cake}},
      {"?product_id=" + coffee, {coffee}},
      {"?outlet_id=" + t.outlet_id + "&product_id=not-a-uuid",
       {green_tea, black_tea, tea_cake, coffee}},
      {"?outlet_id=" + util::Uuid::NewV4().ToString(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    json data = list(c.query);
    EXPECT_EQ(ProductIDs(data["inventory"]), c.expected);
    // No case matches more than 4 records and the default page holds 10, so the total must equal
    // the rows on the page.
    EXPECT_EQ(data["total_count"], c.expected.size());
  }

  json first = list("?limit=3");
  json second = list("?limit=3&page=2");
  EXPECT_EQ(first["inventory"].size(), 3u);
  EXPECT_EQ(second["inventory"].size(), 1u);
  EXPECT_EQ(first["total_count"], 4);
  // Four records at three per page need a second page for the last one, so 4 / 3 is rounded up to
  // 2.
  EXPECT_EQ(first["total_pages"], 2);
  EXPECT_EQ(second["page"], 2);
  EXPECT_EQ(second["limit"], 3);
  std::set<std::string> seen = ProductIDs(first["inventory"]);
  seen.merge(ProductIDs(second["inventory"]));
  // Together the pages give all four ids, so no record is skipped or shown on both. That needs the
  // same order in both requests.
  EXPECT_EQ(seen.size(), 4u);
  // A limit that is no number falls back to 10, but a number out of range, such as 101, is
  // refused.
  EXPECT_EQ(list("?limit=abc")["limit"], 10);

  ExpectError(t.client->Get("/api/v1/inventory?limit=101"), 400, "310", "request",
              "limit must be between 1 and 100");
  ExpectError(t.client->Get("/api/v1/inventory?page=0"), 400, "310", "request",
              "page must be at least 1");
}

// The causes are the same as for random ids in the tests above, so b's replies do not reveal that
// a's rows exist.
TEST_F(InventoryTest, OtherOrganizationsRecordsAreAnsweredAsMissing) {
  Tenant a = NewTenant();
  Tenant b = NewTenant();
  const std::string a_tea = NewProduct(a, "Tea");
  const std::string b_tea = NewProduct(b, "Tea");
  const std::string a_record = CreateRecord(a, a_tea, 5, 1)["id"];

  // b names a's product or a's outlet.
  ExpectError(
      b.client->Post("/api/v1/inventory", json{{"outlet_id", b.outlet_id}, {"product_id", a_tea}}),
      500, "900", "inventory_service", "invalid product: record not found");
  // The product is now b's own, which leaves a's outlet as the one thing to refuse.
  ExpectError(
      b.client->Post("/api/v1/inventory", json{{"outlet_id", a.outlet_id}, {"product_id", b_tea}}),
      500, "900", "inventory_service", "invalid outlet: record not found");
  ExpectError(Adjust(b, a_tea, 1), 500, "900", "inventory_service",
              "invalid product: record not found");
  ExpectError(
      b.client->Post(
          "/api/v1/inventory/adjust",
          json{{"product_id", b_tea}, {"outlet_id", a.outlet_id}, {"delta", 1}, {"reason", "x"}}),
      500, "900", "inventory_service", "invalid outlet: record not found");
  ExpectError(b.client->Get("/api/v1/inventory/low-stock/" + a.outlet_id), 500, "900",
              "inventory_service", "invalid outlet: record not found");
  ExpectError(b.client->Get("/api/v1/inventory/zero-stock/" + a.outlet_id), 500, "900",
              "inventory_service", "invalid outlet: record not found");

  // b reaches a's stock record by id.
  ExpectError(b.client->Get("/api/v1/inventory/" + a_record), 500, "900", "inventory_service",
              "inventory not found: record not found");
  ExpectError(b.client->Put("/api/v1/inventory/" + a_record, json{{"quantity", 0}}), 500, "900",
              "inventory_service", "inventory not found: record not found");
  ExpectError(b.client->Delete("/api/v1/inventory/" + a_record), 500, "900", "inventory_service",
              "inventory not found: record not found");

  // b's list never shows a's records, whatever the query says.
  HttpReply list = b.client->Get("/api/v1/inventory?outlet_id=" + a.outlet_id);
  ASSERT_EQ(list.status, 200) << list.body;
  // Naming a's outlet as a filter is no error: it narrows b's own records down to none.
  EXPECT_EQ(list.Json()["data"]["total_count"], 0);
  // The refused PUT asked for 0 and the refused DELETE for removal. A quantity of 5 shows that
  // neither took effect behind its error reply.
  EXPECT_EQ(Db().Count("SELECT quantity FROM inventory WHERE id = '" + a_record + "'"), 5);
}

// Sixteen calls add 1 and sixteen take 1 away, so the sum is 0 and 100 must remain. The start is
// far enough from zero (the lowest possible value on the way is 84) that the floor cannot make the
// result depend on the order.
TEST_F(InventoryTest, ConcurrentAdjustmentsLoseNoChange) {
  Tenant t = NewTenant();
  const std::string tea = NewProduct(t, "Tea");
  const std::string id = CreateRecord(t, tea, 100, 0)["id"];
  constexpr int kCalls = 32;
  // Sized before the threads start, so each thread writes its own element without a lock. The
  // checks wait until after the joins.
  std::vector<int> statuses(kCalls);
  std::vector<std::thread> threads;
  for (int i = 0; i < kCalls; ++i) {
    // The index is captured by value because the loop changes it while threads are running. The
    // rest is captured by reference and has to outlive the joins.
    threads.emplace_back([&, i] { statuses[i] = Adjust(t, tea, i % 2 == 0 ? 1 : -1).status; });
  }
  for (auto& th : threads) th.join();
  for (int s : statuses) EXPECT_EQ(s, 200);
  EXPECT_EQ(Db().Count("SELECT quantity FROM inventory WHERE id = '" + id + "'"), 100);
}

// Here the record does not exist yet, so the calls compete to create it. One has to make the row
// and the others have to add to that same row, without an error from a duplicate insert.
TEST_F(InventoryTest, ConcurrentFirstAdjustmentsMakeOneRecord) {
  Tenant t = NewTenant();
  const std::string tea = NewProduct(t, "Tea");
  constexpr int kCalls = 16;
  std::vector<HttpReply> replies(kCalls);
  std::vector<std::thread> threads;
  for (int i = 0; i < kCalls; ++i) {
    threads.emplace_back([&, i] { replies[i] = Adjust(t, tea, 1); });
  }
  for (auto& th : threads) th.join();
  std::set<std::string> ids;
  for (const auto& r : replies) {
    ASSERT_EQ(r.status, 200) << r.body;
    ids.insert(r.Json()["data"]["id"].get<std::string>());
  }
  // One id across all replies means that the calls which lost the race answered with the winner's
  // record.
  EXPECT_EQ(ids.size(), 1u);
  EXPECT_EQ(Records(tea, t.outlet_id), 1);
  // Sixteen calls of +1 give 16 only if the creating call and each later one were counted.
  EXPECT_EQ(Db().Count("SELECT quantity FROM inventory WHERE product_id = '" + tea + "'"), 16);
}

}  // namespace
}  // namespace korvel::testing
