// Categories and products through the HTTP API: creation with variants and stock records in
// one transaction, partial updates, delete refusals, list filters and paging, tenant scope.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "tests/e2e/tenant_fixture.h"

namespace korvel::testing {
namespace {

using nlohmann::json;

// Drives the category and product endpoints over HTTP as one or two tenants, then looks at the
// tables directly through SQL where a reply alone cannot prove what was stored. A category has to
// exist before a product, because the product body carries its id, so the tests build tenant,
// category and product in that order. Replies hold their payload under "data" and failures under
// "errors"; refusals of the request itself are expected as 400, while rules that need stored rows
// are expected as 500 with a cause text. The helpers keep no state of their own: everything the
// tests share lives in the database behind Db().
class CatalogTest : public TenantSuite {
 protected:
  // Creates a category and returns its id.
  static std::string CreateCategory(const Tenant& t, const std::string& name,
                                    const json& extra = json::object()) {
    // The name is set after the copy, so a "name" inside extra would be overwritten by the
    // argument.
    json body = extra;
    body["name"] = name;
    HttpReply reply = t.client->Post("/api/v1/categories", body);
    // A fatal ASSERT needs a function returning void, so a failed creation is only recorded here.
    // The next line then throws if the reply has no string id, which ends the test anyway.
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.Json()["data"]["id"].get<std::string>();
  }

  // Writes the outlet straight into the table and returns the generated id. Every outlet made here
  // is inactive, whatever its name says. The name is pasted into the SQL text, so it must not
  // contain a single quote.
  static std::string AddOutlet(const Tenant& t, const std::string& name) {
    std::string id = util::Uuid::NewV4().ToString();
    Db().Exec(
        "INSERT INTO outlets (id, organization_id, name, currency, is_active, created_at, "
        "updated_at) VALUES ('" +
        id + "', '" + t.organization_id + "', '" + name + "', 'USD', false, now(), now())");
    return id;
  }

  // Hands back the raw reply without checking it, so the same helper serves both accepted and
  // refused creations.
  static HttpReply CreateProduct(const Tenant& t, const json& body) {
    return t.client->Post("/api/v1/products", body);
  }

  // Takes any query that yields a single number, which is why a sum() works here as well as a
  // count().
  static int64_t Count(const std::string& sql) { return Db().Count(sql); }

  // The first error entry of a failure envelope.
  static json FirstError(const HttpReply& reply) { return reply.Json()["errors"][0]; }
};

TEST_F(CatalogTest, ProductCreatedWithVariantsAndStockInEveryOutlet) {
  Tenant t = NewTenant();
  AddOutlet(t, "Second");
  AddOutlet(t, "Third (inactive)");
  std::string category = CreateCategory(t, "Coffee");

  // Several fields are sent to see them replaced or defaulted: is_active false comes back true, an
  // empty printer_type comes back as "kitchen", and the omitted cost and metadata come back as 0
  // and an empty object. The variants differ in their optional fields, and one has a negative
  // price modifier, which is accepted.
  HttpReply created = CreateProduct(
      t, json{{"category_id", category},
              {"name", "Latte"},
              {"sku", "LAT-1"},
              {"price", 4.5},
              {"is_active", false},
              {"printer_type", ""},
              {"variants",
               json::array({json{{"name", "Small"}, {"price_modifier", -0.5}, {"cost", 0.2}},
                            json{{"name", "Large"},
                                 {"price_modifier", 1},
                                 {"metadata", json{{"cup", "tall"}}}}})},
              {"create_inventory", true},
              {"initial_stock", 5},
              {"reorder_level", 2}});
  ASSERT_EQ(created.status, 200) << created.body;
  json product = created.Json()["data"];
  EXPECT_EQ(product["organization_id"], t.organization_id);
  EXPECT_EQ(product["business_type"], "restaurant");
  EXPECT_EQ(product["printer_type"], "kitchen");
  EXPECT_EQ(product["is_active"], true);
  EXPECT_EQ(product["cost"], 0);
  EXPECT_EQ(product["metadata"], json::object());
  // The reply carries no nested category object, although the product was created with a
  // category_id.
  EXPECT_FALSE(product.contains("category"));
  ASSERT_EQ(product["variants"].size(), 2u);
  // Variants are checked by index, so they must come back in the order they were sent.
  EXPECT_EQ(product["variants"][0]["name"], "Small");
  EXPECT_EQ(product["variants"][0]["price_modifier"], -0.5);
  EXPECT_EQ(product["variants"][1]["metadata"], (json{{"cup", "tall"}}));
  const std::string id = product["id"].get<std::string>();

  // One stock record per outlet, active or not.
  EXPECT_EQ(Count("SELECT count(*) FROM inventory WHERE product_id = '" + id +
                  "' AND quantity = 5 AND reorder_level = 2"),
            3);
  // Three rows alone could mean one outlet stocked twice. Three distinct outlets as well prove one
  // row each: the tenant's own outlet plus the two added above.
  EXPECT_EQ(
      Count("SELECT count(DISTINCT outlet_id) FROM inventory WHERE product_id = '" + id + "'"), 3);

  HttpReply read = t.client->Get("/api/v1/products/" + id);
  ASSERT_EQ(read.status, 200) << read.body;
  // Compares the whole object, so a later read must give the same fields, values and variant order
  // as the creation reply.
  EXPECT_EQ(read.Json()["data"], product);

  // Without create_inventory no stock record is written, whatever initial_stock says.
  HttpReply plain =
      CreateProduct(t, json{{"category_id", category}, {"name", "Espresso"}, {"initial_stock", 9}});
  ASSERT_EQ(plain.status, 200) << plain.body;
  // A product without variants omits the key altogether instead of sending an empty array.
  EXPECT_FALSE(plain.Json()["data"].contains("variants"));
  EXPECT_EQ(Count("SELECT count(*) FROM inventory WHERE product_id = '" +
                  plain.Json()["data"]["id"].get<std::string>() + "'"),
            0);
}

// Creation is all or nothing. Both failures below concern rows that go with the product, the
// variants and then the stock records, so a partial write would leave a product behind for the
// counts to find.
TEST_F(CatalogTest, FailedCreateStoresNothing) {
  Tenant t = NewTenant();
  std::string category = CreateCategory(t, "Tea");

  // The two variants clash with each other inside one request, not with anything stored earlier.
  HttpReply dup = CreateProduct(
      t, json{{"category_id", category},
              {"name", "Chai"},
              {"create_inventory", true},
              {"variants", json::array({json{{"name", "Cup"}}, json{{"name", "Cup"}}})}});
  ASSERT_EQ(dup.status, 500) << dup.body;
  // The full error object is compared, so code and entity are fixed here along with the cause.
  EXPECT_EQ(FirstError(dup),
            (json{{"code", "900"},
                  {"entity", "product_service"},
                  {"cause", "variant with name 'Cup' already exists for this product"}}));

  // An organization without outlets cannot stock the product: nothing is kept either.
  Db().Exec("DELETE FROM outlets WHERE organization_id = '" + t.organization_id + "'");
  // The name "Chai" is used again on purpose. Had the first attempt left its product behind, this
  // request would be refused for a duplicate name and the cause below would differ.
  HttpReply no_outlets = CreateProduct(t, json{{"category_id", category},
                                               {"name", "Chai"},
                                               {"variants", json::array({json{{"name", "Cup"}}})},
                                               {"create_inventory", true}});
  ASSERT_EQ(no_outlets.status, 500);
  EXPECT_EQ(FirstError(no_outlets)["cause"],
            "failed to create inventory records: no outlets found for organization");

  // One count covers both failed attempts, as neither may leave a product for this tenant.
  EXPECT_EQ(
      Count("SELECT count(*) FROM products WHERE organization_id = '" + t.organization_id + "'"),
      0);
  // This query has no organization filter, so it holds only while no other product in the database
  // has a variant called "Cup".
  EXPECT_EQ(Count("SELECT count(*) FROM product_variants WHERE name = 'Cup'"), 0);

  // Request rules before any write.
  struct Case {
    json body;
    std::string cause;
  };
  // Each body breaks exactly one rule and is otherwise complete, so the cause can only come from
  // that field. Zero is not refused: the delete test creates products with an initial_stock of 0.
  const Case cases[] = {
      {json{{"category_id", category}, {"name", "X"}, {"initial_stock", -1}},
       "initial_stock must be non-negative"},
      {json{{"category_id", category}, {"name", "X"}, {"reorder_level", -1}},
       "reorder_level must be non-negative"},
      {json{{"category_id", category}, {"name", "X"}, {"cost", -1}}, "cost must be non-negative"},
  };
  for (const auto& c : cases) {
    HttpReply r = CreateProduct(t, c.body);
    ASSERT_EQ(r.status, 400) << r.body;
    EXPECT_EQ(FirstError(r), (json{{"code", "310"}, {"entity", "request"}, {"cause", c.cause}}));
  }
  // Sends the text as it stands instead of a serialized object. A body that cannot be parsed is
  // reported with code 303, while a field out of range gets 310.
  HttpReply bad_json = t.client->Post("/api/v1/products", Body("{not json"));
  EXPECT_EQ(bad_json.status, 400);
  EXPECT_EQ(FirstError(bad_json)["code"], "303");
}

// The update is partial: metadata is merged key by key, omitted fields keep their values, and
// reorder_level reaches the stock rows without touching their quantities.
TEST_F(CatalogTest, UpdateMergesMetadataAndPushesReorderLevelOnly) {
  Tenant t = NewTenant();
  AddOutlet(t, "Second");
  std::string category = CreateCategory(t, "Bakery");
  // With two outlets this writes two stock rows of 5 each. One is then set to 7, so the rows
  // differ before the update runs.
  HttpReply created = CreateProduct(t, json{{"category_id", category},
                                            {"name", "Croissant"},
                                            {"price", 2},
                                            {"metadata", json{{"b", 2}}},
                                            {"create_inventory", true},
                                            {"initial_stock", 5}});
  ASSERT_EQ(created.status, 200) << created.body;
  const std::string id = created.Json()["data"]["id"].get<std::string>();
  // A sale meanwhile changed one quantity; the update must keep it.
  Db().Exec(
      "UPDATE inventory SET quantity = 7 WHERE id = (SELECT id FROM inventory WHERE "
      "product_id = '" +
      id + "' LIMIT 1)");

  HttpReply updated = t.client->Put("/api/v1/products/" + id,
                                    json{{"metadata", json{{"a", 1}}}, {"reorder_level", 4}});
  ASSERT_EQ(updated.status, 200) << updated.body;
  json data = updated.Json()["data"];
  // Key "b" comes from the creation and "a" from the update. Replacing the object instead of
  // merging would lose "b".
  EXPECT_EQ(data["metadata"], (json{{"a", 1}, {"b", 2}}));
  EXPECT_EQ(data["price"], 2);
  EXPECT_EQ(data["name"], "Croissant");

  // The new reorder level has to reach the row of each outlet, hence 2.
  EXPECT_EQ(
      Count("SELECT count(*) FROM inventory WHERE product_id = '" + id + "' AND reorder_level = 4"),
      2);
  // 7 + 5 = 12. Writing the initial stock back would give 10, so the sum shows that the changed
  // quantity survived.
  EXPECT_EQ(Count("SELECT sum(quantity) FROM inventory WHERE product_id = '" + id + "'"), 12);

  HttpReply negative = t.client->Put("/api/v1/products/" + id, json{{"reorder_level", -1}});
  ASSERT_EQ(negative.status, 400);
  EXPECT_EQ(FirstError(negative)["cause"], "reorder_level must be non-negative");
  EXPECT_EQ(FirstError(negative)["code"], "310");

  // An empty object is valid JSON but changes nothing, and it is refused rather than treated as a
  // successful no-op.
  HttpReply empty = t.client->Put("/api/v1/products/" + id, json::object());
  ASSERT_EQ(empty.status, 400);
  EXPECT_EQ(FirstError(empty)["cause"], "at least one field must be provided for update");

  // On update an empty printer_type is stored as given, unlike on creation, where it turns into
  // "kitchen".
  HttpReply printer = t.client->Put("/api/v1/products/" + id, json{{"printer_type", ""}});
  ASSERT_EQ(printer.status, 200);
  EXPECT_EQ(printer.Json()["data"]["printer_type"], "");

  // An id that is not a UUID is refused as a bad request with 400, before the question of whether
  // such a product exists.
  HttpReply bad_id = t.client->Put("/api/v1/products/nope", json{{"name", "x"}});
  ASSERT_EQ(bad_id.status, 400);
  EXPECT_EQ(FirstError(bad_id)["cause"], "Invalid product ID");
}

TEST_F(CatalogTest, NamesAndSKUsAreUniqueWithinAnOrganization) {
  Tenant a = NewTenant();
  Tenant b = NewTenant();
  // The requested business_type "cafe" is not kept: the category reads back as "restaurant".
  std::string cat_a = CreateCategory(a, "Drinks", json{{"business_type", "cafe"}});
  HttpReply shown = a.client->Get("/api/v1/categories/" + cat_a);
  ASSERT_EQ(shown.status, 200);
  EXPECT_EQ(shown.Json()["data"]["business_type"], "restaurant");
  EXPECT_EQ(shown.Json()["data"]["metadata"], json::object());
  // The stored metadata holds a sort_order of 0 although the API shows an empty object, so that
  // key is kept internally and left out of replies. Comparing as jsonb ignores spacing and key
  // order.
  EXPECT_EQ(Count("SELECT count(*) FROM categories WHERE id = '" + cat_a +
                  "' AND metadata = '{\"sort_order\": 0}'::jsonb"),
            1);

  HttpReply again = a.client->Post("/api/v1/categories", json{{"name", "Drinks"}});
  ASSERT_EQ(again.status, 500);
  EXPECT_EQ(FirstError(again)["cause"],
            "category with name 'Drinks' already exists for this organization");
  // The helper itself expects status 200, so this call is the proof that another organization may
  // reuse the name.
  std::string cat_b = CreateCategory(b, "Drinks");

  ASSERT_EQ(CreateProduct(a, json{{"category_id", cat_a}, {"name", "Cola"}, {"sku", "C1"}}).status,
            200);
  // Water and Juice both send an empty SKU and both succeed, so an empty SKU counts as none and
  // takes no part in the uniqueness rule.
  ASSERT_EQ(CreateProduct(a, json{{"category_id", cat_a}, {"name", "Water"}, {"sku", ""}}).status,
            200);
  ASSERT_EQ(CreateProduct(a, json{{"category_id", cat_a}, {"name", "Juice"}, {"sku", ""}}).status,
            200);
  // The product name is new here, so only the SKU can clash. The next request sends no SKU, so
  // only its name can.
  HttpReply sku = CreateProduct(a, json{{"category_id", cat_a}, {"name", "Cola 2"}, {"sku", "C1"}});
  EXPECT_EQ(FirstError(sku)["cause"], "product with SKU 'C1' already exists for this organization");
  HttpReply name = CreateProduct(a, json{{"category_id", cat_a}, {"name", "Cola"}});
  EXPECT_EQ(FirstError(name)["cause"],
            "product with name 'Cola' already exists for this organization");
  EXPECT_EQ(CreateProduct(b, json{{"category_id", cat_b}, {"name", "Cola"}, {"sku", "C1"}}).status,
            200);
}

// Rows of another organization must look exactly like rows that do not exist. The same "record not
// found" wording is expected for them, so a caller cannot tell from the reply that the id is in
// use elsewhere.
TEST_F(CatalogTest, TenantScope) {
  Tenant a = NewTenant();
  Tenant b = NewTenant();
  std::string cat_b = CreateCategory(b, "Secret");
  HttpReply foreign = CreateProduct(a, json{{"category_id", cat_b}, {"name", "Stolen"}});
  ASSERT_EQ(foreign.status, 500);
  EXPECT_EQ(FirstError(foreign)["cause"], "invalid category: record not found");

  HttpReply get = a.client->Get("/api/v1/categories/" + cat_b);
  EXPECT_EQ(FirstError(get)["cause"], "category not found: record not found");
  HttpReply del = a.client->Delete("/api/v1/categories/" + cat_b);
  EXPECT_EQ(FirstError(del)["cause"], "category not found: record not found");
  // The refusal text alone would not show that the row survived, so the table is checked too.
  EXPECT_EQ(Count("SELECT count(*) FROM categories WHERE id = '" + cat_b + "'"), 1);

  HttpReply product_b = CreateProduct(b, json{{"category_id", cat_b}, {"name", "Mine"}});
  const std::string pid = product_b.Json()["data"]["id"].get<std::string>();
  EXPECT_EQ(FirstError(a.client->Get("/api/v1/products/" + pid))["cause"],
            "product not found: record not found");
  EXPECT_EQ(FirstError(a.client->Put("/api/v1/products/" + pid, json{{"name", "x"}}))["cause"],
            "product not found: record not found");

  // Tenant b owns one category and one product by now and tenant a owns none, so a total of 0
  // shows that the totals are scoped as well as the rows.
  HttpReply list = a.client->Get("/api/v1/products");
  EXPECT_EQ(list.Json()["data"]["total_count"], 0);
  EXPECT_EQ(a.client->Get("/api/v1/categories").Json()["data"]["total_count"], 0);
}

TEST_F(CatalogTest, DeleteRefusals) {
  Tenant t = NewTenant();
  std::string category = CreateCategory(t, "Mains");
  // Builds a product with or without stock records. The quantity is 0 in both cases, so a refusal
  // over inventory depends on the record existing, not on goods being left.
  auto make = [&](const std::string& name, bool stock) {
    HttpReply r = CreateProduct(t, json{{"category_id", category},
                                        {"name", name},
                                        {"create_inventory", stock},
                                        {"initial_stock", 0}});
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json()["data"]["id"].get<std::string>();
  };
  std::string stocked = make("Steak", true);
  // Made without stock records so that the order line is the only thing that can block its
  // deletion.
  std::string sold = make("Burger", false);
  std::string free = make("Salad", false);
  // A line of the product on an order of the tenant.
  const std::string order = util::Uuid::NewV4().ToString();
  // The order is written by SQL with an id chosen in the test, so the line inserted next can refer
  // to it. The amounts agree: one item at 5 and no tax gives a total of 5.
  Db().Exec(
      "INSERT INTO orders (id, organization_id, outlet_id, user_id, order_number, order_type, "
      "subtotal, tax_amount, total_amount, created_at, updated_at) VALUES ('" +
      order + "', '" + t.organization_id + "', '" + t.outlet_id +
      "', gen_random_uuid(), 'ORD-DEL-1', 'dine_in', 5, 0, 5, now(), now())");
  Db().Exec(
      "INSERT INTO order_items (order_id, product_id, quantity, unit_price, total_price, "
      "created_at, updated_at) VALUES ('" +
      order + "', '" + sold + "', 1, 5, 5, now(), now())");

  // The message includes the number of products, 3, so this has to run before one of them is
  // deleted below.
  HttpReply cat = t.client->Delete("/api/v1/categories/" + category);
  ASSERT_EQ(cat.status, 500);
  EXPECT_EQ(FirstError(cat)["cause"],
            "cannot delete category: it has 3 products associated with it");

  EXPECT_EQ(FirstError(t.client->Delete("/api/v1/products/" + stocked))["cause"],
            "cannot delete product: it has inventory records associated with it");
  EXPECT_EQ(FirstError(t.client->Delete("/api/v1/products/" + sold))["cause"],
            "cannot delete product: it has order items associated with it");

  // This product has neither stock nor order lines, so nothing holds it back, and the read
  // afterwards must no longer find it.
  HttpReply removed = t.client->Delete("/api/v1/products/" + free);
  ASSERT_EQ(removed.status, 200) << removed.body;
  EXPECT_EQ(removed.Json()["data"], (json{{"message", "Product deleted successfully"}}));
  EXPECT_EQ(FirstError(t.client->Get("/api/v1/products/" + free))["cause"],
            "product not found: record not found");

  std::string empty = CreateCategory(t, "Empty");
  HttpReply gone = t.client->Delete("/api/v1/categories/" + empty);
  ASSERT_EQ(gone.status, 200);
  EXPECT_EQ(gone.Json()["data"], (json{{"message", "Category deleted successfully"}}));
  EXPECT_EQ(Count("SELECT count(*) FROM categories WHERE id = '" + empty + "'"), 0);
}

TEST_F(CatalogTest, CategoryListPagesWithoutRepeats) {
  Tenant t = NewTenant();
  for (int i = 1; i <= 21; ++i) {
    // Only the seventh category gets a description, which gives the search below a hit that its
    // name, "Section 7", could not produce.
    CreateCategory(t, "Section " + std::to_string(i),
                   i == 7 ? json{{"description", "Seasonal SPECIALS"}} : json::object());
  }
  // Collects ids over all pages. A set drops duplicates, so a category repeated on two pages would
  // leave fewer than 21 entries.
  std::set<std::string> seen;
  for (int page = 1; page <= 3; ++page) {
    HttpReply reply = t.client->Get("/api/v1/categories?limit=10&page=" + std::to_string(page));
    ASSERT_EQ(reply.status, 200) << reply.body;
    json data = reply.Json()["data"];
    EXPECT_EQ(data["total_count"], 21);
    EXPECT_EQ(data["total_pages"], 3);
    EXPECT_EQ(data["page"], page);
    EXPECT_EQ(data["limit"], 10);
    // 21 categories at 10 a page give 10, 10 and 1, which is also why total_pages is 3.
    EXPECT_EQ(data["categories"].size(), page < 3 ? 10u : 1u);
    for (const auto& c : data["categories"]) seen.insert(c["id"].get<std::string>());
  }
  // The pages hold 21 entries together, so 21 distinct ids mean that none was repeated and none
  // skipped.
  EXPECT_EQ(seen.size(), 21u);

  // Search over name or description, ignoring case.
  EXPECT_EQ(t.client->Get("/api/v1/categories?search=specials").Json()["data"]["total_count"], 1);
  // "%20" is an encoded space, so the search text is "section 2". It may match anywhere in the
  // name, but "Section 12" does not contain it.
  EXPECT_EQ(t.client->Get("/api/v1/categories?search=section%202").Json()["data"]["total_count"],
            3);  // 2, 20 and 21
  EXPECT_EQ(
      t.client->Get("/api/v1/categories?business_type=restaurant").Json()["data"]["total_count"],
      21);
  EXPECT_EQ(t.client->Get("/api/v1/categories?business_type=cafe").Json()["data"]["total_count"],
            0);
  // A numeric limit outside the range is refused, whereas one that is not a number is ignored and
  // the default of 10 applies.
  HttpReply bad = t.client->Get("/api/v1/categories?limit=101");
  ASSERT_EQ(bad.status, 400);
  EXPECT_EQ(FirstError(bad)["cause"], "limit must be between 1 and 100");
  EXPECT_EQ(t.client->Get("/api/v1/categories?limit=abc").Json()["data"]["limit"], 10);
}

TEST_F(CatalogTest, ProductListFilters) {
  Tenant t = NewTenant();
  std::string drinks = CreateCategory(t, "Drinks");
  std::string food = CreateCategory(t, "Food");
  auto make = [&](const std::string& cat, const std::string& name, double price,
                  const std::string& sku, bool with_variant) {
    json body{{"category_id", cat}, {"name", name}, {"price", price}, {"sku", sku}};
    if (with_variant) body["variants"] = json::array({json{{"name", name + " XL"}}});
    HttpReply r = CreateProduct(t, body);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json()["data"]["id"].get<std::string>();
  };
  make(drinks, "Cola", 3, "DRK-1", true);
  make(drinks, "Lemonade", 5, "DRK-2", true);
  std::string pie = make(food, "Pie", 12, "FD-1", false);
  // Deactivated through an update because creation returns is_active true even when false is sent,
  // as the first test shows.
  ASSERT_EQ(t.client->Put("/api/v1/products/" + pie, json{{"is_active", false}}).status, 200);

  // Returns the product names in reply order, so the comparisons below check sorting as well as
  // filtering. The query is added to the failure message because many calls share this one check.
  auto names = [&](const std::string& query) {
    HttpReply r = t.client->Get("/api/v1/products" + query);
    EXPECT_EQ(r.status, 200) << query << ": " << r.body;
    std::vector<std::string> out;
    json body = r.Json();
    for (const auto& p : body["data"]["products"]) out.push_back(p["name"].get<std::string>());
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names(""), (V{"Cola", "Lemonade", "Pie"}));
  EXPECT_EQ(names("?category_id=" + drinks), (V{"Cola", "Lemonade"}));
  // A category id that cannot be parsed is ignored, so the whole list comes back instead of an
  // error or an empty page.
  EXPECT_EQ(names("?category_id=garbage"), (V{"Cola", "Lemonade", "Pie"}));
  // The upper bound is inclusive: Pie costs exactly 12 and is still listed, while Cola at 3 falls
  // below the minimum.
  EXPECT_EQ(names("?min_price=4&max_price=12"), (V{"Lemonade", "Pie"}));
  EXPECT_EQ(names("?max_price=abc"), (V{"Cola", "Lemonade", "Pie"}));
  EXPECT_EQ(names("?min_price=%2B10"), (V{"Pie"}));  // "+10"
  // The decoded text is "+-10". The request is still accepted and no product is filtered out.
  EXPECT_EQ(names("?min_price=%2B-10"), (V{"Cola", "Lemonade", "Pie"}));
  EXPECT_EQ(names("?is_active=false"), (V{"Pie"}));
  // Only the exact word matters here: "false" filters, while "yes" leaves the filter off.
  EXPECT_EQ(names("?is_active=yes"), (V{"Cola", "Lemonade", "Pie"}));
  // Neither name contains "drk", so these hits come from the SKUs "DRK-1" and "DRK-2", ignoring
  // case.
  EXPECT_EQ(names("?search=drk"), (V{"Cola", "Lemonade"}));
  EXPECT_EQ(names("?search=lemon"), (V{"Lemonade"}));
  // Filters and paging combine: three products match, the first page takes two, and Pie is left
  // for the second.
  EXPECT_EQ(names("?business_type=restaurant&limit=2&page=2"), (V{"Pie"}));

  HttpReply page = t.client->Get("/api/v1/products?limit=2");
  json data = page.Json()["data"];
  EXPECT_EQ(data["total_count"], 3);
  // Three products at two a page round up to 2 pages.
  EXPECT_EQ(data["total_pages"], 2);
  ASSERT_EQ(data["products"].size(), 2u);
  // Each product of the page carries its own variants.
  EXPECT_EQ(data["products"][0]["variants"][0]["name"], "Cola XL");
  EXPECT_EQ(data["products"][1]["variants"][0]["name"], "Lemonade XL");

  // Each bound is valid alone, and only the pair is contradictory. That is refused, unlike an
  // unreadable bound, which is ignored.
  HttpReply bounds = t.client->Get("/api/v1/products?min_price=10&max_price=5");
  ASSERT_EQ(bounds.status, 400);
  EXPECT_EQ(FirstError(bounds)["cause"], "min_price cannot be greater than max_price");
}

// A product's variants come with it whole and in creation order, on its own read and on every
// page; paging counts products, not variants, and a page past the end still has the total.
TEST_F(CatalogTest, ProductPagesCarryWholeVariantListsAndTheTotal) {
  Tenant t = NewTenant();
  std::string cat = CreateCategory(t, "Menu");
  // The orders are chosen so that sorting by name would show: creation order is Tea, Toast, Soup,
  // and Tea's variants run Small, Medium, Large. Toast has none, which covers a product without
  // variants between two that have some.
  const std::vector<std::pair<std::string, std::vector<std::string>>> catalog = {
      {"Tea", {"Small", "Medium", "Large"}}, {"Toast", {}}, {"Soup", {"Cup", "Bowl"}}};
  std::vector<std::string> ids;
  for (const auto& [name, variants] : catalog) {
    json body{{"category_id", cat}, {"name", name}, {"price", 2}};
    // For Toast the key is left out of the request entirely instead of being sent as an empty
    // array.
    if (!variants.empty()) {
      body["variants"] = json::array();
      for (const auto& v : variants) body["variants"].push_back(json{{"name", v}});
    }
    HttpReply r = CreateProduct(t, body);
    ASSERT_EQ(r.status, 200) << r.body;
    ids.push_back(r.Json()["data"]["id"].get<std::string>());
  }
  // A missing "variants" key is read as an empty list, which lets Toast be compared in the same
  // way as the others.
  auto variant_names = [](const json& product) {
    std::vector<std::string> out;
    if (!product.contains("variants")) return out;
    for (const auto& v : product["variants"]) out.push_back(v["name"].get<std::string>());
    return out;
  };
  for (size_t i = 0; i < catalog.size(); ++i) {
    SCOPED_TRACE(catalog[i].first);
    HttpReply one = t.client->Get("/api/v1/products/" + ids[i]);
    ASSERT_EQ(one.status, 200) << one.body;
    EXPECT_EQ(one.Json()["data"]["name"], catalog[i].first);
    EXPECT_EQ(variant_names(one.Json()["data"]), catalog[i].second);
  }

  struct Case {
    const char* query;
    std::vector<std::string> names;
  };
  // With limit=1 a page must still bring Tea with all three variants; a limit counting variant
  // rows would cut that list short. For limit=2 and page=2, two products are skipped and Soup
  // remains. The last two cases lie past the end and expect no products.
  const Case cases[] = {
      {"?limit=10", {"Tea", "Toast", "Soup"}},
      {"?limit=1", {"Tea"}},
      {"?limit=2&page=2", {"Soup"}},
      {"?limit=1&page=2", {"Toast"}},
      {"?limit=2&page=3", {}},
      {"?limit=10&page=7", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    HttpReply r = t.client->Get(std::string("/api/v1/products") + c.query);
    ASSERT_EQ(r.status, 200) << r.body;
    json data = r.Json()["data"];
    // Checked for every case, including the pages past the end, where the total must still be 3
    // although no product is returned.
    EXPECT_EQ(data["total_count"], 3);
    std::vector<std::string> names;
    for (const auto& p : data["products"]) {
      names.push_back(p["name"].get<std::string>());
      // Finds the expected variants by name, so the check does not depend on the product's
      // position on the page.
      for (const auto& [name, variants] : catalog) {
        if (name == names.back()) {
          EXPECT_EQ(variant_names(p), variants);
        }
      }
    }
    EXPECT_EQ(names, c.names);
  }
  // A filter that matches nothing counts nothing.
  EXPECT_EQ(t.client->Get("/api/v1/products?search=zzz").Json()["data"]["total_count"], 0);
}

TEST_F(CatalogTest, CategoryUpdate) {
  Tenant t = NewTenant();
  std::string id = CreateCategory(t, "Starters", json{{"description", "first"}});
  CreateCategory(t, "Desserts");

  // An empty metadata object still counts as a provided field, so this succeeds, while the wholly
  // empty body further down is refused.
  HttpReply only_meta =
      t.client->Put("/api/v1/categories/" + id, json{{"metadata", json::object()}});
  ASSERT_EQ(only_meta.status, 200) << only_meta.body;
  EXPECT_EQ(only_meta.Json()["data"]["name"], "Starters");
  EXPECT_EQ(only_meta.Json()["data"]["description"], "first");

  // Sending the current name again must not clash with the category's own row; only another
  // category holding the name is a conflict.
  HttpReply same = t.client->Put("/api/v1/categories/" + id, json{{"name", "Starters"}});
  EXPECT_EQ(same.status, 200);
  HttpReply clash = t.client->Put("/api/v1/categories/" + id, json{{"name", "Desserts"}});
  EXPECT_EQ(FirstError(clash)["cause"],
            "category with name 'Desserts' already exists for this organization");
  // An empty description is stored and clears the old text, whereas leaving the field out, as
  // above, keeps it.
  HttpReply renamed = t.client->Put("/api/v1/categories/" + id,
                                    json{{"name", "Small plates"}, {"description", ""}});
  ASSERT_EQ(renamed.status, 200);
  EXPECT_EQ(renamed.Json()["data"]["name"], "Small plates");
  EXPECT_EQ(renamed.Json()["data"]["description"], "");

  HttpReply empty = t.client->Put("/api/v1/categories/" + id, json::object());
  EXPECT_EQ(FirstError(empty), (json{{"code", "303"},
                                     {"entity", "request"},
                                     {"cause", "at least one field must be provided for update"}}));
  // "[1]" is well-formed JSON but not an object, and it is refused as an invalid body.
  HttpReply bad_body = t.client->Put("/api/v1/categories/" + id, Body("[1]"));
  EXPECT_EQ(FirstError(bad_body)["cause"], "Invalid request body");
  HttpReply bad_id = t.client->Get("/api/v1/categories/123");
  EXPECT_EQ(bad_id.status, 400);
  EXPECT_EQ(FirstError(bad_id),
            (json{{"code", "310"}, {"entity", "request"}, {"cause", "Invalid category ID"}}));
}

// Separates two refusals: a signed-in user whose role may not read the catalog gets 403, and a
// client without a login gets 401.
TEST_F(CatalogTest, CashierIsRefused) {
  Tenant cashier = NewTenant("cashier");
  EXPECT_EQ(cashier.client->Get("/api/v1/categories").status, 403);
  EXPECT_EQ(cashier.client->Get("/api/v1/products").status, 403);
  TestClient anonymous(Port());
  EXPECT_EQ(anonymous.Get("/api/v1/products").status, 401);
}

}  // namespace
}  // namespace korvel::testing
