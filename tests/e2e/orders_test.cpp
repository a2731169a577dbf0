// Orders over HTTP: catalog pricing, tax and discount arithmetic across create, update and
// add-items, the reply shapes, refusals and their message chains, per-outlet monthly numbering
// under concurrency, serialised changes of one order, the list filters and the order's customer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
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

// Holds ids as text, ready to go into request bodies and SQL.
struct Product {
  std::string id;
  std::string variant_id;  // empty when the product has none
};

// Helpers shared by the order tests. Catalog rows, tax rates and special states are written
// straight to the database, while orders go through HTTP. Each test makes its own tenants, so
// counts are taken per organization and order numbers start at 000001.
class OrdersTest : public TenantSuite {
 protected:
  static std::string NewID() { return util::Uuid::NewV4().ToString(); }

  // A product of the tenant with one variant when `variant` is true.
  static Product NewProduct(const Tenant& t, double price, double cost, bool variant = false,
                            double modifier = 0, double variant_cost = 0) {
    // The category is stored first because the product row needs its id.
    const util::Uuid organization = Id(t.organization_id);
    const auto category = Seed(Db(), CategoryRow(organization, "Cat " + NewID().substr(0, 8)));
    // The product's name carries the first eight characters of its id.
    entities::Product product = ProductRow(organization, category.id, "", price, cost);
    // The id is chosen here rather than at the insert so that the name can be built from it; the
    // pricing test relies on that to check product_name.
    product.id = util::Uuid::NewV4();
    product.name = "Product " + product.id.ToString().substr(0, 8);
    Product p{Seed(Db(), std::move(product)).id.ToString(), ""};
    // The modifier is added to the product's price: 5.00 with 0.50 sells at 5.50. A variant cost
    // of 0 means the product's cost applies.
    if (variant) {
      entities::ProductVariant row;
      row.product_id = Id(p.id);
      row.name = "Large";
      row.price_modifier = modifier;
      row.cost = variant_cost;
      p.variant_id = Seed(Db(), std::move(row)).id.ToString();
    }
    return p;
  }

  // The rate is a fraction, 0.1 for ten percent. Orders already stored keep their tax until
  // something recalculates it.
  static void SetTaxRate(const std::string& outlet_id, double rate) {
    Db().Exec("UPDATE outlets SET tax_rate = " + std::to_string(rate) + " WHERE id = '" +
              outlet_id + "'");
  }

  // A second outlet for the same organization, used to show what is kept per outlet. It sets no
  // tax rate and takes the column's default.
  static std::string NewOutlet(const Tenant& t) {
    const std::string id = NewID();
    Db().Exec(
        "INSERT INTO outlets (id, organization_id, name, currency, is_active, created_at, "
        "updated_at) VALUES ('" +
        id + "', '" + t.organization_id + "', 'Second', 'USD', true, now(), now())");
    return id;
  }

  // Leaves the variant key out when there is none, as an empty string is not a valid id. No price
  // is sent either, so the catalog decides.
  static json Item(const Product& p, int64_t quantity) {
    json item{{"product_id", p.id}, {"quantity", quantity}};
    if (!p.variant_id.empty()) item["product_variant_id"] = p.variant_id;
    return item;
  }

  // An empty `outlet` means the tenant's own. The status check is an EXPECT because gtest's ASSERT
  // cannot be used in a function that returns a value; after a failure the data may be null.
  static json CreateOrder(const Tenant& t, const json& items, const std::string& outlet = "") {
    HttpReply r =
        t.client->Post("/api/v1/orders", json{{"outlet_id", outlet.empty() ? t.outlet_id : outlet},
                                              {"order_type", "dine_in"},
                                              {"order_items", items}});
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json()["data"];
  }

  // Refusals of the order endpoints answer 500, so the code, entity and cause tell them apart. The
  // cause is compared as a whole; a message with a variable end needs its own check.
  static void ExpectError(const HttpReply& r, const std::string& code, const std::string& entity,
                          const std::string& cause) {
    EXPECT_EQ(r.status, 500) << r.body;
    json body = r.Json();
    EXPECT_EQ(body["success"], false);
    // Guards the [0] below. It leaves only this helper, and the calling test goes on.
    ASSERT_EQ(body["errors"].size(), 1u) << r.body;
    EXPECT_EQ(body["errors"][0]["code"], code) << r.body;
    EXPECT_EQ(body["errors"][0]["entity"], entity) << r.body;
    EXPECT_EQ(body["errors"][0]["cause"], cause) << r.body;
  }

  // The reply's data with its keys in the order written.
  static nlohmann::ordered_json OrderedData(const HttpReply& r) {
    // Parses the body again because the default json type sorts its keys and would hide the order
    // in which the server wrote them.
    return nlohmann::ordered_json::parse(r.body)["data"];
  }

  static std::vector<std::string> Keys(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
  }

  static int64_t OrderCount(const Tenant& t) {
    return Db().Count("SELECT count(*) FROM orders WHERE organization_id = '" + t.organization_id +
                      "'");
  }

  // Builds the start of this month's order numbers: tm_year 125 and tm_mon 2 give "ORD/202503/".
  // It uses local time, so test and server have to agree on the time zone.
  static std::string MonthPrefix() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::snprintf(buf, sizeof buf, "ORD/%04d%02d/", local.tm_year + 1900, local.tm_mon + 1);
    return buf;
  }
};

TEST_F(OrdersTest, PricesComeFromTheCatalogAndTotalsFollowUpdateAndAddItems) {
  Tenant t = NewTenant();
  SetTaxRate(t.outlet_id, 0.1);
  // Sells at 5.00 + 0.50 = 5.50 and costs 2.00, since its variant has no cost of its own.
  Product large = NewProduct(t, 5.00, 2.00, true, 0.50, 0);
  Product plain = NewProduct(t, 3.00, 1.00);
  Product costly_variant = NewProduct(t, 4.00, 1.00, true, 0, 1.20);

  json first = Item(large, 2);
  // A client price that must have no effect: the line is expected at 5.50 below.
  first["unit_price"] = 1.00;
  first["modifiers"] = json::array({{{"name", "no ice"}}});
  first["notes"] = "cold";
  HttpReply created =
      t.client->Post("/api/v1/orders", json{{"outlet_id", t.outlet_id},
                                            {"user_id", NewID()},
                                            {"order_type", "dine_in"},
                                            {"table_number", "T4"},
                                            {"notes", "window seat"},
                                            {"customer_name", "Ann"},
                                            {"order_items", json::array({first, Item(plain, 1)})}});
  ASSERT_EQ(created.status, 200) << created.body;
  json order = created.Json()["data"];
  const nlohmann::ordered_json ordered = OrderedData(created);
  // Vectors compare in order, so this fixes both which keys are present and their sequence.
  EXPECT_EQ(Keys(ordered),
            (std::vector<std::string>{"id", "order_number", "outlet_id", "user_id", "table_number",
                                      "order_type", "status", "subtotal", "tax_amount",
                                      "discount_amount", "total_amount", "notes", "metadata",
                                      "created_at", "updated_at", "order_items"}));
  EXPECT_EQ(order["order_number"], MonthPrefix() + "000001");
  EXPECT_EQ(order["status"], "pending");
  EXPECT_EQ(order["table_number"], "T4");
  EXPECT_TRUE(order["notes"].is_null());
  // customer_name has no field of its own in the reply; it is kept inside the metadata.
  EXPECT_EQ(order["metadata"], (json{{"customer_name", "Ann"}}));
  // 2 x 5.50 + 1 x 3.00 = 14.00; ten percent tax is 1.40, and with no discount the total is 15.40.
  EXPECT_DOUBLE_EQ(order["subtotal"].get<double>(), 14.00);
  EXPECT_DOUBLE_EQ(order["tax_amount"].get<double>(), 1.40);
  EXPECT_DOUBLE_EQ(order["discount_amount"].get<double>(), 0);
  EXPECT_DOUBLE_EQ(order["total_amount"].get<double>(), 15.40);
  ASSERT_EQ(order["order_items"].size(), 2u);
  for (const auto& ordered_item : ordered["order_items"]) {
    // Lines are found by product, not by position. Only the line with a variant has this full key
    // list, as the plain one lacks product_variant_name.
    if (ordered_item["product_id"] != large.id) continue;
    EXPECT_EQ(Keys(ordered_item),
              (std::vector<std::string>{"id", "order_id", "product_id", "product_name",
                                        "product_variant_id", "product_variant_name", "quantity",
                                        "unit_price", "total_price", "modifiers", "notes", "status",
                                        "created_at", "updated_at"}));
  }
  for (const auto& item : order["order_items"]) {
    if (item["product_id"] == large.id) {
      EXPECT_DOUBLE_EQ(item["unit_price"].get<double>(), 5.50);
      EXPECT_DOUBLE_EQ(item["total_price"].get<double>(), 11.00);
      EXPECT_EQ(item["product_variant_name"], "Large");
      EXPECT_EQ(item["modifiers"], first["modifiers"]);
      EXPECT_EQ(item["notes"], "cold");
    } else {
      EXPECT_TRUE(item["product_variant_id"].is_null());
      // Without a variant the id is present as null while the name is left out altogether.
      EXPECT_FALSE(item.contains("product_variant_name"));
      EXPECT_EQ(item["product_name"], "Product " + plain.id.substr(0, 8));
    }
    EXPECT_EQ(item["status"], "pending");
  }
  const std::string id = order["id"].get<std::string>();
  // The signed-in user takes the order, whatever the body says; cost follows the product when
  // the variant has none.
  EXPECT_EQ(Db().Count("SELECT count(*) FROM orders o JOIN users u ON u.id = o.user_id WHERE "
                       "o.id = '" +
                       id +
                       "' AND u.organization_id = o.organization_id AND "
                       "o.total_cost = 5.00 AND o.payment_status = 'pending' AND NOT o.is_void"),
            1);

  // A discount replaces the total without recomputing tax.
  HttpReply updated = t.client->Put("/api/v1/orders/" + id,
                                    json{{"discount_amount", 2.00}, {"metadata", {{"vip", true}}}});
  ASSERT_EQ(updated.status, 200) << updated.body;
  // 14.00 + 1.40 - 2.00 = 13.40, with the tax still that of the full subtotal.
  EXPECT_DOUBLE_EQ(updated.Json()["data"]["total_amount"].get<double>(), 13.40);
  EXPECT_DOUBLE_EQ(updated.Json()["data"]["tax_amount"].get<double>(), 1.40);

  // Adding recomputes tax at the outlet's current rate and takes the discount off again.
  SetTaxRate(t.outlet_id, 0.2);
  HttpReply added = t.client->Post("/api/v1/orders/" + id + "/add-items",
                                   json{{"order_items", json::array({Item(costly_variant, 1)})},
                                        {"metadata", {{"customer_name", "Bea"}, {"seat", 3}}}});
  ASSERT_EQ(added.status, 200) << added.body;
  json reply = added.Json()["data"];
  EXPECT_EQ(Keys(OrderedData(added)),
            (std::vector<std::string>{"order_id", "order_number", "added_items", "updated_order"}));
  ASSERT_EQ(reply["added_items"].size(), 1u);
  // The added lines come back without names; the same line inside updated_order has them, as
  // checked below.
  EXPECT_EQ(reply["added_items"][0]["product_name"], "");
  EXPECT_FALSE(reply["added_items"][0].contains("product_variant_name"));
  json after = reply["updated_order"];
  // 14.00 + 4.00 = 18.00. The new rate applies to the whole subtotal and not just to the added
  // line: 20 percent is 3.60, and 18.00 + 3.60 - 2.00 = 19.60.
  EXPECT_DOUBLE_EQ(after["subtotal"].get<double>(), 18.00);
  EXPECT_DOUBLE_EQ(after["tax_amount"].get<double>(), 3.60);
  EXPECT_DOUBLE_EQ(after["total_amount"].get<double>(), 19.60);
  // Metadata is merged key by key: customer_name takes the new value, seat is added, and vip from
  // the earlier update stays.
  EXPECT_EQ(after["metadata"], (json{{"customer_name", "Bea"}, {"seat", 3}, {"vip", true}}));
  ASSERT_EQ(after["order_items"].size(), 3u);
  // Without this flag the loop would pass even if the added line were missing.
  bool found_added = false;
  for (const auto& item : after["order_items"]) {
    if (item["product_id"] != costly_variant.id) continue;
    found_added = true;
    EXPECT_EQ(item["product_variant_name"], "Large");
    EXPECT_NE(item["product_name"], "");
  }
  EXPECT_TRUE(found_added);
  // This variant has its own cost, which wins over the product's 1.00.
  EXPECT_EQ(Db().Count("SELECT count(*) FROM order_items WHERE order_id = '" + id +
                       "' AND product_id = '" + costly_variant.id + "' AND unit_cost = 1.20"),
            1);
  // The earlier 5.00 plus 1.20 for the added unit.
  EXPECT_EQ(Db().Count("SELECT count(*) FROM orders WHERE id = '" + id + "' AND total_cost = 6.20"),
            1);

  // The read answers the same order with its lines; other organizations do not see it.
  HttpReply read = t.client->Get("/api/v1/orders/" + id);
  ASSERT_EQ(read.status, 200) << read.body;
  EXPECT_EQ(read.Json()["data"], after);
  // Fields that exist in the database but must stay out of the public reply.
  for (const char* hidden : {"payment_status", "is_void", "payments", "total_cost"}) {
    EXPECT_FALSE(read.Json()["data"].contains(hidden)) << hidden;
  }
}

// The reply of a create (built on the rows just written and the records read for the prices)
// is the order exactly as a later read shows it, with or without an idempotency key.
TEST_F(OrdersTest, CreateReplyIsTheStoredOrder) {
  Tenant t = NewTenant();
  SetTaxRate(t.outlet_id, 0.05);
  Product tea = NewProduct(t, 2.50, 1.00, true, 0.75, 0);
  Product cake = NewProduct(t, 4.00, 1.50);
  // Tea appears twice on purpose: equal products have to stay separate lines, in the order sent.
  const json lines = json::array({Item(tea, 1), Item(cake, 2), Item(tea, 3)});
  for (const bool keyed : {false, true}) {
    SCOPED_TRACE(keyed ? "keyed" : "plain");
    RequestHeaders headers;
    // A new key for each run, so the reply comes from a real create and not from a stored answer.
    if (keyed) headers.emplace_back("Idempotency-Key", "create-" + NewID());
    HttpReply created = t.client->Post("/api/v1/orders",
                                       json{{"outlet_id", t.outlet_id},
                                            {"user_id", NewID()},
                                            {"order_type", "takeout"},
                                            {"order_items", lines}},
                                       headers);
    ASSERT_EQ(created.status, 200) << created.body;
    const nlohmann::ordered_json data = OrderedData(created);
    EXPECT_EQ(data["order_items"].size(), 3u);
    HttpReply read = t.client->Get("/api/v1/orders/" + data["id"].get<std::string>());
    ASSERT_EQ(read.status, 200) << read.body;
    // Comparing the written text also catches differences in key order, line order and number
    // format, such as 1 against 1.0, which comparing parsed values could miss.
    EXPECT_EQ(OrderedData(read).dump(), data.dump());
  }
}

TEST_F(OrdersTest, CreateRefusalsWriteNothingButDrawnNumbersStayUsed) {
  Tenant t = NewTenant();
  Tenant other = NewTenant();
  Product product = NewProduct(t, 5.00, 1.00, true, 0.5);
  Product second = NewProduct(t, 2.00, 1.00, true, 0.5);
  Product foreign = NewProduct(other, 1.00, 0.50);
  Product costly = NewProduct(t, 100.00, 1.00);
  const std::string prefix = "failed to create order: ";
  const std::string entity = "OrderHandler::CreateOrder";
  auto body = [&](const json& items) {
    return json{{"outlet_id", t.outlet_id}, {"order_type", "takeaway"}, {"order_items", items}};
  };
  // The variant exists and belongs to the same tenant, but to the other product.
  json mismatched = Item(product, 1);
  mismatched["product_variant_id"] = second.variant_id;
  json unknown_variant = Item(product, 1);
  unknown_variant["product_variant_id"] = NewID();
  // A sent price does not set the line's price, yet a negative one is still refused.
  json negative = Item(product, 1);
  negative["unit_price"] = -0.01;
  // 21 characters pass validation and fail only when the order is stored, which is why this case
  // uses a number up.
  json long_table = body(json::array({Item(product, 1)}));
  long_table["table_number"] = std::string(21, 'x');
  json foreign_outlet = body(json::array({Item(product, 1)}));
  foreign_outlet["outlet_id"] = other.outlet_id;
  json bad_modifiers = Item(product, 1);
  bad_modifiers["modifiers"] = "extra cheese";

  struct Case {
    const char* name;
    // Takes either a json value or raw text, so malformed JSON can be sent too.
    Body request;
    std::string code;
    std::string cause;  // a trailing '*' compares the prefix only
    // True when the request gets as far as drawing an order number before it fails.
    bool draws_number;
  };
  // The cases show the order of the checks: the body is parsed, its values are validated, the
  // outlet is looked up, a number is drawn, products and variants are looked up, and the rows are
  // written. Another organization's outlet or product gets the same answer as a missing one. The
  // last case passes the quantity limit exactly, but 100.00 x 1000000 is too large for the column.
  const std::vector<Case> cases = {
      {"malformed json", Body("{\"outlet_id\":"), "invalid_request", "invalid request body: *",
       false},
      {"wrong type", body(json::array({{{"product_id", product.id}, {"quantity", "2"}}})),
       "invalid_request", "json: field \"order_items[0].quantity\" must be an integer", false},
      {"modifiers not a list", body(json::array({bad_modifiers})), "invalid_request",
       "json: field \"order_items[0].modifiers\" must be an array of objects", false},
      {"malformed id", body(json::array({{{"product_id", "abc"}, {"quantity", 1}}})),
       "invalid_request", "json: field \"order_items[0].product_id\"*", false},
      {"no items", body(json::array()), "internal_error",
       "validation error: order must have at least one item", false},
      {"nil outlet",
       json{{"outlet_id", util::Uuid().ToString()},
            {"order_items", json::array({Item(product, 1)})}},
       "internal_error", "validation error: outlet ID is required", false},
      {"nil product",
       body(json::array({{{"product_id", util::Uuid().ToString()}, {"quantity", 1}}})),
       "internal_error", "validation error: product ID is required for item 1", false},
      {"zero quantity second line", body(json::array({Item(product, 1), Item(product, 0)})),
       "internal_error", "validation error: quantity must be greater than zero for item 2", false},
      {"negative unit price", body(json::array({negative})), "internal_error",
       "validation error: unit price cannot be negative for item 1", false},
      {"foreign outlet", foreign_outlet, "internal_error",
       prefix + "outlet not found: record not found", false},
      {"unknown product",
       body(json::array({Item(product, 1), {{"product_id", NewID()}, {"quantity", 1}}})),
       "internal_error", prefix + "product not found: record not found", true},
      {"foreign product", body(json::array({Item(foreign, 1)})), "internal_error",
       prefix + "product not found: record not found", true},
      {"variant of another product", body(json::array({mismatched})), "internal_error",
       prefix + "product variant does not belong to the specified product", true},
      {"unknown variant", body(json::array({unknown_variant})), "internal_error",
       prefix + "product variant not found: record not found", true},
      {"table number too long", long_table, "internal_error", prefix + "failed to create order: *",
       true},
      {"more than a million units", body(json::array({Item(product, 1000001)})), "internal_error",
       "validation error: quantity cannot exceed 1000000 for item 1", false},
      {"total overflows its column", body(json::array({Item(costly, 1000000)})), "internal_error",
       prefix + "failed to create order: *", true},
  };
  // Counted from the table instead of written down, so a new case keeps the expected number right.
  int drawn = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpReply r = t.client->Post("/api/v1/orders", c.request);
    EXPECT_EQ(r.status, 500) << r.body;
    json error = r.Json()["errors"][0];
    EXPECT_EQ(error["code"], c.code);
    EXPECT_EQ(error["entity"], entity);
    const std::string cause = error["cause"].get<std::string>();
    // The star is cut off and the rest compared as a prefix, for causes that end in text from the
    // parser or the database.
    if (c.cause.ends_with('*')) {
      EXPECT_TRUE(cause.starts_with(c.cause.substr(0, c.cause.size() - 1))) << cause;
    } else {
      EXPECT_EQ(cause, c.cause);
    }
    if (c.draws_number) ++drawn;
  }
  EXPECT_EQ(OrderCount(t), 0);
  // Joins through products and not orders, because a line left by a failed create would have no
  // order to be found by.
  EXPECT_EQ(Db().Count("SELECT count(*) FROM order_items oi JOIN products p ON p.id = "
                       "oi.product_id WHERE p.organization_id = '" +
                       t.organization_id + "'"),
            0);
  // Only failures after numbering use a number up; the next order skips them.
  char expected[16];
  // Six cases draw a number, so the next order is expected to be 000007. A drawn number is not
  // given back when the order fails.
  std::snprintf(expected, sizeof expected, "%06d", drawn + 1);
  json order = CreateOrder(t, json::array({Item(product, 1)}));
  EXPECT_EQ(order["order_number"], MonthPrefix() + expected);
}

TEST_F(OrdersTest, PathIdsAndOtherOrganizationsOrdersAreRefused) {
  Tenant t = NewTenant();
  Tenant other = NewTenant();
  Product product = NewProduct(t, 2.00, 1.00);
  const std::string id = CreateOrder(t, json::array({Item(product, 1)}))["id"].get<std::string>();
  const std::string path = "/api/v1/orders/" + id;
  // A default-constructed id parses correctly, so it gets past the format check that stops "abc".
  const std::string nil = "/api/v1/orders/" + util::Uuid().ToString();
  const std::string missing = "/api/v1/orders/" + NewID();
  const json add{{"order_items", json::array({Item(product, 1)})}};
  // Reads the whole row as text, so a change in any column shows, even one the API does not
  // return.
  auto row_text = [&] {
    return std::string(
        Db().Exec("SELECT row_to_json(o)::text FROM orders o WHERE id = '" + id + "'")[0][0]
            .c_str());
  };
  const std::string before = row_text();

  struct Case {
    const char* name;
    HttpReply reply;
    std::string code;
    std::string entity;
    std::string cause;
  };
  // The requests are sent while this table is being built, one after the other, and the loop below
  // only looks at the replies. An order of another organization reads exactly like a missing one.
  // The nil id is refused outright by read and add, while update goes on to the lookup and reports
  // the order as not found.
  const std::vector<Case> cases = {
      {"read abc", t.client->Get("/api/v1/orders/abc"), "invalid_id", "OrderHandler::GetOrderByID",
       "invalid UUID length: 3"},
      {"read nil", t.client->Get(nil), "internal_error", "OrderHandler::GetOrderByID",
       "invalid order ID"},
      {"read missing", t.client->Get(missing), "internal_error", "OrderHandler::GetOrderByID",
       "failed to get order: order not found: record not found"},
      {"read foreign", other.client->Get(path), "internal_error", "OrderHandler::GetOrderByID",
       "failed to get order: order not found: record not found"},
      {"add abc", t.client->Post("/api/v1/orders/abc/add-items", add), "invalid_id",
       "OrderHandler::AddToOrder", "invalid UUID length: 3"},
      {"add nil", t.client->Post(nil + "/add-items", add), "internal_error",
       "OrderHandler::AddToOrder", "invalid order ID"},
      {"add nothing", t.client->Post(path + "/add-items", json{{"order_items", json::array()}}),
       "internal_error", "OrderHandler::AddToOrder",
       "validation error: must add at least one item"},
      {"add malformed", t.client->Post(path + "/add-items", Body("[1]")), "invalid_request",
       "OrderHandler::AddToOrder", "invalid request body: *"},
      {"add foreign", other.client->Post(path + "/add-items", add), "internal_error",
       "OrderHandler::AddToOrder",
       "failed to add items to order: order not found: record not found"},
      {"update nil", t.client->Put(nil, json{{"status", "ready"}}), "internal_error",
       "OrderHandler::UpdateOrder", "failed to update order: order not found: record not found"},
      {"update negative discount", t.client->Put(path, json{{"discount_amount", -1}}),
       "internal_error", "OrderHandler::UpdateOrder",
       "validation error: discount amount cannot be negative"},
      {"update wrong type", t.client->Put(path, json{{"discount_amount", "1"}}), "invalid_request",
       "OrderHandler::UpdateOrder", "json: field \"discount_amount\" must be a number"},
      {"update foreign", other.client->Put(path, json{{"status", "ready"}}), "internal_error",
       "OrderHandler::UpdateOrder", "failed to update order: order not found: record not found"},
      {"update oversized status", t.client->Put(path, json{{"status", std::string(51, 's')}}),
       "internal_error", "OrderHandler::UpdateOrder",
       "failed to update order: failed to update order: *"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.reply.status, 500) << c.reply.body;
    json error = c.reply.Json()["errors"][0];
    EXPECT_EQ(error["code"], c.code);
    EXPECT_EQ(error["entity"], c.entity);
    const std::string cause = error["cause"].get<std::string>();
    // A trailing star again means that only the start of the cause is fixed.
    if (c.cause.ends_with('*')) {
      EXPECT_TRUE(cause.starts_with(c.cause.substr(0, c.cause.size() - 1))) << cause;
    } else {
      EXPECT_EQ(cause, c.cause);
    }
  }
  // After all the refusals the order is the same to the last column, and it still has its single
  // line.
  EXPECT_EQ(row_text(), before);
  EXPECT_EQ(Db().Count("SELECT count(*) FROM order_items WHERE order_id = '" + id + "'"), 1);

  // The role check answers 403, unlike the 500 of the refusals above, and comes before the body is
  // looked at: an empty object gets the same answer.
  Tenant cashier = NewTenant("cashier");
  EXPECT_EQ(cashier.client->Get("/api/v1/orders").status, 403);
  EXPECT_EQ(cashier.client->Post("/api/v1/orders", json::object()).status, 403);
}

TEST_F(OrdersTest, VoidAndPaymentStatesDecideWhatMayChange) {
  Tenant t = NewTenant();
  Product product = NewProduct(t, 10.00, 4.00);
  // Creates an order and forces its state directly in the database, so each state is tested
  // without the steps that would normally lead to it. Gives back the order's path.
  auto order_with = [&](const std::string& assignments) {
    const std::string id = CreateOrder(t, json::array({Item(product, 1)}))["id"].get<std::string>();
    Db().Exec("UPDATE orders SET " + assignments + " WHERE id = '" + id + "'");
    return "/api/v1/orders/" + id;
  };
  const json add{{"order_items", json::array({Item(product, 1)})}};

  // A void order refuses both new items and field changes.
  const std::string voided = order_with("is_void = true");
  ExpectError(t.client->Post(voided + "/add-items", add), "internal_error",
              "OrderHandler::AddToOrder",
              "failed to add items to order: cannot modify voided order");
  ExpectError(t.client->Put(voided, json{{"status", "ready"}}), "internal_error",
              "OrderHandler::UpdateOrder", "failed to update order: cannot modify voided order");

  // Full payment closes an order to new items only; its other fields can still change, as the
  // table number does below.
  const std::string paid = order_with("payment_status = 'completed', status = 'completed'");
  ExpectError(t.client->Post(paid + "/add-items", add), "internal_error",
              "OrderHandler::AddToOrder",
              "failed to add items to order: cannot modify fully paid order");
  HttpReply paid_update = t.client->Put(paid, json{{"table_number", "T9"}});
  ASSERT_EQ(paid_update.status, 200) << paid_update.body;
  EXPECT_EQ(paid_update.Json()["data"]["table_number"], "T9");

  // A partly refunded order still takes items: 10.00 + 10.00 = 20, with no tax set for this
  // outlet.
  const std::string partial = order_with("payment_status = 'partial-refunded'");
  HttpReply partial_add = t.client->Post(partial + "/add-items", add);
  ASSERT_EQ(partial_add.status, 200) << partial_add.body;
  EXPECT_DOUBLE_EQ(partial_add.Json()["data"]["updated_order"]["total_amount"].get<double>(), 20);

  // Status is taken as given; the payment status does not follow it.
  const std::string open = order_with("table_number = 'T1'");
  HttpReply completed = t.client->Put(open, json{{"status", "completed"}});
  ASSERT_EQ(completed.status, 200) << completed.body;
  EXPECT_EQ(completed.Json()["data"]["status"], "completed");
  // substr(15) cuts off "/api/v1/orders/", which is 15 characters long, and leaves the id. The
  // table number is checked as well because a field missing from the body has to keep its value.
  EXPECT_EQ(Db().Count("SELECT count(*) FROM orders WHERE id = '" + open.substr(15) +
                       "' AND payment_status = 'pending' AND table_number = 'T1'"),
            1);
}

// Numbers are drawn by many requests at once for the same outlet; two of them reading the same
// last number would end in a duplicate.
TEST_F(OrdersTest, ConcurrentCreationsInOneOutletGetConsecutiveNumbers) {
  Tenant t = NewTenant();
  Product product = NewProduct(t, 1.00, 0.50);
  constexpr int kOrders = 64;
  // Sized up front, so each thread writes only its own element and the vector never moves while
  // they run; no lock is needed.
  std::vector<HttpReply> replies(kOrders);
  std::vector<std::thread> threads;
  for (int i = 0; i < kOrders; ++i) {
    // `i` is captured by value because the loop changes it while the threads are starting.
    threads.emplace_back([&, i] {
      replies[i] =
          t.client->Post("/api/v1/orders", json{{"outlet_id", t.outlet_id},
                                                {"order_type", "takeaway"},
                                                {"order_items", json::array({Item(product, 1)})}});
    });
  }
  // All threads must be joined before the replies are read.
  for (auto& th : threads) th.join();
  std::set<std::string> numbers;
  for (const auto& r : replies) {
    ASSERT_EQ(r.status, 200) << r.body;
    numbers.insert(r.Json()["data"]["order_number"].get<std::string>());
  }
  // The set has to be exactly 1 to 64: a duplicate would leave it smaller, and a gap would bring
  // in a number above 64.
  std::set<std::string> expected;
  for (int i = 1; i <= kOrders; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06d", i);
    expected.insert(MonthPrefix() + buf);
  }
  EXPECT_EQ(numbers, expected);
}

TEST_F(OrdersTest, EveryOutletAndOrganizationStartsItsOwnMonthAtOne) {
  Tenant a = NewTenant();
  Tenant b = NewTenant();
  const std::string second_outlet = NewOutlet(a);
  Product pa = NewProduct(a, 1.00, 0.50);
  Product pb = NewProduct(b, 1.00, 0.50);
  // One slot per request; the three run together so that first orders of different outlets meet
  // while their counters are being created.
  std::vector<HttpReply> replies(3);
  std::vector<std::thread> threads;
  auto create = [](const Tenant& t, const Product& p, const std::string& outlet) {
    return t.client->Post("/api/v1/orders", json{{"outlet_id", outlet},
                                                 {"order_type", "takeaway"},
                                                 {"order_items", json::array({Item(p, 1)})}});
  };
  threads.emplace_back([&] { replies[0] = create(a, pa, a.outlet_id); });
  threads.emplace_back([&] { replies[1] = create(a, pa, second_outlet); });
  threads.emplace_back([&] { replies[2] = create(b, pb, b.outlet_id); });
  for (auto& th : threads) th.join();
  for (const auto& r : replies) {
    ASSERT_EQ(r.status, 200) << r.body;
    // All three get 000001, so neither another outlet of the same organization nor another
    // organization shares the counter.
    EXPECT_EQ(r.Json()["data"]["order_number"], MonthPrefix() + "000001");
  }
  // Organization a already has two orders, so a counter per organization would give 000003 here.
  EXPECT_EQ(create(a, pa, second_outlet).Json()["data"]["order_number"], MonthPrefix() + "000002");
}

// Each call reads the order, adds to its totals and writes it back. Unless the calls take turns on
// the order, one would overwrite the sums of another.
TEST_F(OrdersTest, ConcurrentAddItemsOnOneOrderKeepEveryLine) {
  Tenant t = NewTenant();
  SetTaxRate(t.outlet_id, 0.1);
  Product product = NewProduct(t, 1.25, 0.40);
  const std::string id = CreateOrder(t, json::array({Item(product, 1)}))["id"].get<std::string>();
  constexpr int kCalls = 16;
  std::vector<HttpReply> replies(kCalls);
  std::vector<std::thread> threads;
  for (int i = 0; i < kCalls; ++i) {
    threads.emplace_back([&, i] {
      replies[i] = t.client->Post("/api/v1/orders/" + id + "/add-items",
                                  json{{"order_items", json::array({Item(product, 2)})},
                                       {"metadata", {{"call" + std::to_string(i), i}}}});
    });
  }
  for (auto& th : threads) th.join();
  for (const auto& r : replies) ASSERT_EQ(r.status, 200) << r.body;
  HttpReply read = t.client->Get("/api/v1/orders/" + id);
  json order = read.Json()["data"];
  // The first line plus one for each of the 16 calls makes 17.
  EXPECT_EQ(order["order_items"].size(), static_cast<size_t>(kCalls + 1));
  // The quantity is 1 + 16 x 2 = 33, and 33 x 1.25 = 41.25.
  EXPECT_DOUBLE_EQ(order["subtotal"].get<double>(), 1.25 * (1 + 2 * kCalls));
  // Ten percent of 41.25 is 4.125, rounded up to 4.13 at the cent.
  EXPECT_DOUBLE_EQ(order["tax_amount"].get<double>(), 4.13);
  EXPECT_EQ(order["metadata"].size(), static_cast<size_t>(kCalls));
  // 33 units at a cost of 0.40 are 13.20; the cost has to survive the concurrent calls just like
  // the price.
  EXPECT_EQ(
      Db().Count("SELECT count(*) FROM orders WHERE id = '" + id + "' AND total_cost = 13.20"), 1);
}

TEST_F(OrdersTest, ListFiltersPagesAndStaysInTheCallersOrganization) {
  Tenant t = NewTenant();
  Tenant other = NewTenant();
  Product product = NewProduct(t, 1.00, 0.50);
  const std::string second_outlet = NewOutlet(t);
  std::vector<std::string> ids;
  // The first five orders go to the second outlet and the other 20 to the tenant's own, so both
  // have a number 000003.
  for (int i = 0; i < 25; ++i) {
    ids.push_back(CreateOrder(t, json::array({Item(product, 1)}), i < 5 ? second_outlet : "")["id"]
                      .get<std::string>());
  }
  // An order of another organization that must not show up in any list below.
  CreateOrder(other, json::array({Item(NewProduct(other, 1.00, 0.5), 1)}));
  auto where = [](const std::string& id) { return " WHERE id = '" + id + "'"; };
  // Orders 5 to 8 each get a state of their own, so a filter that finds one of them can be told
  // from the rest. This one lies exactly at midnight, on the edge of the date filter.
  Db().Exec(
      "UPDATE orders SET created_at = '2025-03-31T00:00:00Z', status = 'preparing', "
      "is_void = true" +
      where(ids[5]));
  // Same day as the order above but ten hours later, which decides how date_to treats its last
  // day.
  Db().Exec(
      "UPDATE orders SET created_at = '2025-03-31T10:00:00Z', payment_status = "
      "'completed', is_refund = true" +
      where(ids[6]));
  Db().Exec("UPDATE orders SET created_at = '2025-03-01T00:00:00Z', order_type = 'delivery'" +
            where(ids[7]));
  const std::string customer = NewID();
  Db().Exec("UPDATE orders SET customer_id = '" + customer + "'" + where(ids[8]));

  auto list = [&](const std::string& query) {
    HttpReply r = t.client->Get("/api/v1/orders" + query);
    EXPECT_EQ(r.status, 200) << query << " " << r.body;
    return r.Json()["data"];
  };
  struct Case {
    std::string query;
    int64_t total;
  };
  // A filter value that cannot be read, such as is_void=yes or a date with slashes, is ignored and
  // gives all 25. Naming another organization gives nothing rather than its orders. date_to stops
  // at the start of its day: up to 2025-03-31 the midnight order counts and the one at 10:00 does
  // not, which makes 2 with the order of 1 March; up to 2025-04-01 it is 3.
  const std::vector<Case> cases = {
      {"", 25},
      {"?organization_id=" + t.organization_id, 25},
      {"?organization_id=" + other.organization_id, 0},
      {"?outlet_id=" + second_outlet, 5},
      {"?outlet_id=not-a-uuid", 25},
      {"?user_id=" + NewID(), 0},
      {"?customer_id=" + customer, 1},
      {"?order_type=delivery", 1},
      {"?status=preparing", 1},
      {"?payment_status=completed", 1},
      {"?is_void=TRUE", 1},
      {"?is_void=false", 24},
      {"?is_void=yes", 25},
      {"?is_refund=1", 1},
      {"?date_from=2025-03-01&date_to=2025-03-31", 2},
      {"?date_from=03/01/2025", 25},
      {"?date_to=2025-04-01", 3},
      // Numbers run per outlet: 000003 exists in both outlets.
      {"?search=0003", 2},
      {"?search=ORD%2F", 25},
      {"?status=pending&outlet_id=" + second_outlet, 5},
      {"?status=pending&is_void=true", 0},
      {"?date_from=2025-01-01&order_type=delivery&outlet_id=" + t.outlet_id, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    json page = list(c.query);
    EXPECT_EQ(page["total_count"], c.total);
    // Without a limit a page holds at most 10 orders, while total_count still counts all matches.
    EXPECT_EQ(page["orders"].size(), static_cast<size_t>(std::min<int64_t>(c.total, 10)));
    for (const auto& order : page["orders"]) {
      // Whatever the filter, each order listed has to be one of the caller's.
      EXPECT_NE(std::find(ids.begin(), ids.end(), order["id"].get<std::string>()), ids.end());
    }
  }

  json first = list("");
  EXPECT_EQ(Keys(OrderedData(t.client->Get("/api/v1/orders"))),
            (std::vector<std::string>{"orders", "total_count", "page", "limit", "total_pages"}));
  // 25 orders at 10 a page round up to 3 pages.
  EXPECT_EQ(first["total_pages"], 3);
  ASSERT_EQ(first["orders"].size(), 10u);
  EXPECT_EQ(first["orders"][0]["order_items"].size(), 1u);
  EXPECT_NE(first["orders"][0]["order_items"][0]["product_name"], "");
  // Newest first. Comparing the times as text works because the server writes them in one format,
  // with the year first.
  for (size_t i = 1; i < first["orders"].size(); ++i) {
    EXPECT_GE(first["orders"][i - 1]["created_at"].get<std::string>(),
              first["orders"][i]["created_at"].get<std::string>());
  }
  json third = list("?page=3");
  EXPECT_EQ(third["orders"].size(), 5u);
  EXPECT_EQ(third["page"], 3);
  // A page past the end is not an error: it is an empty array, not null, and the total is still
  // reported.
  json fourth = list("?page=4&limit=10");
  EXPECT_EQ(fourth["orders"], json::array());
  EXPECT_EQ(fourth["total_count"], 25);
  // The three pages together have to show 25 different ids, so no order is repeated on two pages
  // and none falls between them.
  std::set<std::string> seen;
  for (int page = 1; page <= 3; ++page) {
    json listed = list("?page=" + std::to_string(page));
    for (const auto& o : listed["orders"]) {
      seen.insert(o["id"].get<std::string>());
    }
  }
  EXPECT_EQ(seen.size(), 25u);
  // 100 is the largest limit accepted; 101 is refused below.
  EXPECT_EQ(list("?limit=100")["total_pages"], 1);
  // With no matches there are no pages at all, rather than one empty page.
  EXPECT_EQ(list("?organization_id=" + other.organization_id)["total_pages"], 0);

  const std::string entity = "OrderHandler::ListOrders";
  ExpectError(t.client->Get("/api/v1/orders?limit=101"), "validation_failed", entity,
              "Key: 'ListOrdersRequest.Limit' Error:Field validation for 'Limit' failed on the "
              "'max' tag");
  // Zero counts as not given and fails 'required' before the minimum is tested. Both faults come
  // back in a single cause, separated by a newline.
  ExpectError(t.client->Get("/api/v1/orders?limit=0&page=0"), "validation_failed", entity,
              "Key: 'ListOrdersRequest.Page' Error:Field validation for 'Page' failed on the "
              "'required' tag\nKey: 'ListOrdersRequest.Limit' Error:Field validation for 'Limit' "
              "failed on the 'required' tag");
  // -1 is not zero, so it passes 'required' and fails on the minimum.
  ExpectError(t.client->Get("/api/v1/orders?page=-1"), "validation_failed", entity,
              "Key: 'ListOrdersRequest.Page' Error:Field validation for 'Page' failed on the "
              "'min' tag");
  // Paging values are strict: text that is not a number is refused under its own code, where an
  // unreadable filter is merely ignored.
  ExpectError(t.client->Get("/api/v1/orders?page=abc"), "invalid_query_parameters", entity,
              "query: field \"page\" must be an integer");
}

TEST_F(OrdersTest, SetCustomerOnlyOnOwnPendingOrdersWithOwnCustomers) {
  Tenant t = NewTenant();
  Tenant other = NewTenant();
  Product product = NewProduct(t, 1.00, 0.50);
  // Creates the customer through the API as its owner, so the record belongs to that tenant's
  // organization.
  auto new_customer = [](const Tenant& owner, const std::string& name) {
    HttpReply r = owner.client->Post("/api/v1/customers", json{{"name", name}});
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json()["data"]["id"].get<std::string>();
  };
  const std::string ann = new_customer(t, "Ann");
  const std::string stranger = new_customer(other, "Zed");
  const std::string id = CreateOrder(t, json::array({Item(product, 1)}))["id"].get<std::string>();
  const std::string path = "/api/v1/orders/" + id + "/customer";

  // Setting the same customer twice has to succeed both times with the same reply.
  for (int attempt = 0; attempt < 2; ++attempt) {
    HttpReply set = t.client->Put(path, json{{"customer_id", ann}});
    ASSERT_EQ(set.status, 200) << set.body;
    EXPECT_EQ(set.Json()["data"], (json{{"order_id", id},
                                        {"customer_id", ann},
                                        {"message", "Customer 'Ann' successfully set for order"}}));
  }
  EXPECT_EQ(Db().Count("SELECT count(*) FROM orders WHERE id = '" + id + "' AND customer_id = '" +
                       ann + "'"),
            1);
  EXPECT_EQ(t.client->Get("/api/v1/orders?customer_id=" + ann).Json()["data"]["total_count"], 1);

  const std::string entity = "OrderHandler::SetOrderCustomer";
  const std::string prefix = "failed to set customer for order: ";
  ExpectError(t.client->Put("/api/v1/orders/abc/customer", json{{"customer_id", ann}}),
              "invalid_id", entity, "Invalid order ID");
  // Checked by hand because the parser's own words follow the fixed prefix, and ExpectError
  // compares the whole cause.
  HttpReply malformed = t.client->Put(path, Body("{"));
  EXPECT_EQ(malformed.status, 500);
  EXPECT_EQ(malformed.Json()["errors"][0]["code"], "invalid_request");
  EXPECT_TRUE(malformed.Json()["errors"][0]["cause"].get<std::string>().starts_with(
      "invalid request body: "))
      << malformed.body;
  ExpectError(t.client->Put(path, json::object()), "internal_error", entity,
              "validation error: customer ID is required");
  // An id that parses but is nil gets a message in lower case from a later check than the "abc"
  // above.
  ExpectError(t.client->Put("/api/v1/orders/" + util::Uuid().ToString() + "/customer",
                            json{{"customer_id", ann}}),
              "internal_error", entity, "invalid order ID");
  ExpectError(t.client->Put("/api/v1/orders/" + NewID() + "/customer", json{{"customer_id", ann}}),
              "internal_error", entity, prefix + "order not found: record not found");
  // The caller uses a customer of its own, so the order's owner is the only thing wrong. Here a
  // foreign order is told apart from a missing one, unlike when reading it.
  ExpectError(other.client->Put(path, json{{"customer_id", stranger}}), "internal_error", entity,
              prefix + "order does not belong to the organization");
  // The reverse case: the caller's own order with another organization's customer.
  ExpectError(
      t.client->Put(path, json{{"customer_id", stranger}}), "internal_error", entity,
      prefix + "customer not found or does not belong to the organization: record not found");
  // Comes last because all the refusals above need the order to be still pending to fail for their
  // own reason.
  ASSERT_EQ(t.client->Put("/api/v1/orders/" + id, json{{"status", "preparing"}}).status, 200);
  ExpectError(t.client->Put(path, json{{"customer_id", ann}}), "internal_error", entity,
              prefix + "customer can only be set for pending orders");
  // Ann is still set, so none of the refused calls changed or cleared the customer.
  EXPECT_EQ(Db().Count("SELECT count(*) FROM orders WHERE id = '" + id + "' AND customer_id = '" +
                       ann + "'"),
            1);
}

}  // namespace
}  // namespace korvel::testing
