// The variants of a product through /products/:id/variants: the whole round under the product,
// each refusal with its own status and code, and another organization's variants answered like
// missing ones.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/tenant_fixture.h"

namespace korvel::testing {
namespace {

using nlohmann::json;

class ProductVariantsTest : public TenantSuite {
 protected:
  // A product (with one variant "Small") of the tenant; returns its id.
  static std::string CreateProduct(const Tenant& t, const std::string& name) {
    HttpReply category = t.client->Post("/api/v1/categories", json{{"name", name + " cat"}});
    EXPECT_EQ(category.status, 200) << category.body;
    HttpReply product = t.client->Post(
        "/api/v1/products",
        json{{"category_id", category.Json()["data"]["id"]},
             {"name", name},
             {"price", 4},
             {"variants", json::array({json{{"name", "Small"}, {"price_modifier", -0.5}}})}});
    EXPECT_EQ(product.status, 200) << product.body;
    return product.Json()["data"]["id"].get<std::string>();
  }

  static std::string VariantsOf(const std::string& product) {
    return "/api/v1/products/" + product + "/variants";
  }

  // The id of the product's variant named `name`, from the list route.
  static std::string VariantId(const Tenant& t, const std::string& product,
                               const std::string& name) {
    const json list = t.client->Get(VariantsOf(product)).Json();
    for (const auto& v : list["data"]) {
      if (v["name"] == name) return v["id"].get<std::string>();
    }
    ADD_FAILURE() << "no variant " << name;
    return "";
  }

  static std::string NewId() { return util::Uuid::NewV4().ToString(); }
};

TEST_F(ProductVariantsTest, VariantsAreListedAddedChangedAndRemovedUnderTheirProduct) {
  Tenant t = NewTenant();
  const std::string product = CreateProduct(t, "Latte");
  const std::string other = CreateProduct(t, "Mocha");

  HttpReply list = t.client->Get(VariantsOf(product));
  ASSERT_EQ(list.status, 200) << list.body;
  EXPECT_EQ(list.Json()["success"], true);
  EXPECT_TRUE(list.Json()["errors"].is_null());
  ASSERT_EQ(list.Json()["data"].size(), 1u);
  EXPECT_EQ(list.Json()["data"][0]["name"], "Small");

  // The body's product_id is not used: the variant is the path's product's.
  HttpReply added = t.client->Post(VariantsOf(product), json{{"product_id", other},
                                                             {"name", "Large"},
                                                             {"price_modifier", 1.25},
                                                             {"cost", 0.4},
                                                             {"metadata", json{{"cup", "tall"}}}});
  ASSERT_EQ(added.status, 200) << added.body;
  const json large = added.Json()["data"];
  EXPECT_EQ(large["product_id"], product);
  EXPECT_EQ(large["price_modifier"], 1.25);
  EXPECT_EQ(large["metadata"], (json{{"cup", "tall"}}));
  std::vector<std::string> keys;
  const auto in_order = nlohmann::ordered_json::parse(added.body);
  for (const auto& [key, value] : in_order["data"].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "product_id", "name", "price_modifier", "cost",
                                            "metadata", "created_at", "updated_at"}));
  const std::string large_id = large["id"].get<std::string>();
  // The same name on another product is accepted.
  EXPECT_EQ(t.client->Post(VariantsOf(other), json{{"name", "Large"}}).status, 200);

  json names = json::array();
  const json listed = t.client->Get(VariantsOf(product)).Json();
  for (const auto& v : listed["data"]) names.push_back(v["name"]);
  EXPECT_EQ(names, json::array({"Small", "Large"}));
  EXPECT_EQ(t.client->Get("/api/v1/products/" + product).Json()["data"]["variants"].size(), 2u);

  // Only the given fields change; metadata keys are merged in; keeping its own name is fine.
  HttpReply changed =
      t.client->Put(VariantsOf(product) + "/" + large_id,
                    json{{"name", "Large"}, {"cost", 0.6}, {"metadata", json{{"lid", true}}}});
  ASSERT_EQ(changed.status, 200) << changed.body;
  EXPECT_EQ(changed.Json()["data"]["cost"], 0.6);
  EXPECT_EQ(changed.Json()["data"]["price_modifier"], 1.25);
  EXPECT_EQ(changed.Json()["data"]["metadata"], (json{{"cup", "tall"}, {"lid", true}}));

  HttpReply removed = t.client->Delete(VariantsOf(product) + "/" + large_id);
  ASSERT_EQ(removed.status, 200) << removed.body;
  EXPECT_EQ(removed.Json()["data"], (json{{"message", "Product variant deleted successfully"}}));
  EXPECT_EQ(Db().Count("SELECT count(*) FROM product_variants WHERE id = '" + large_id + "'"), 0);
  EXPECT_EQ(t.client->Get(VariantsOf(product)).Json()["data"].size(), 1u);

  // A manager may do the same; a cashier may not.
  Tenant manager = NewTenant("manager");
  EXPECT_EQ(
      manager.client->Post(VariantsOf(CreateProduct(manager, "Tea")), json{{"name", "Pot"}}).status,
      200);
  Tenant cashier = NewTenant("cashier");
  EXPECT_EQ(cashier.client->Get(VariantsOf(product)).status, 403);
}

TEST_F(ProductVariantsTest, EachRefusalHasItsOwnStatusAndCode) {
  Tenant t = NewTenant();
  const std::string product = CreateProduct(t, "Latte");
  const std::string other = CreateProduct(t, "Mocha");
  const std::string small = VariantId(t, product, "Small");
  ASSERT_EQ(t.client->Post(VariantsOf(product), json{{"name", "Large"}}).status, 200);
  const std::string of_other = VariantId(t, other, "Small");
  const std::string before =
      Db().Exec("SELECT string_agg(t::text, '|' ORDER BY t::text) FROM product_variants t")[0][0]
          .c_str();

  struct Case {
    std::string method;
    std::string path;
    Body body;
    int status;
    std::string code;
    std::string operation;
    std::string cause;  // "" = any
  };
  const std::string on = VariantsOf(product) + "/";
  const std::vector<Case> cases = {
      {"GET", "/api/v1/products/abc/variants", "", 400, "malformed_request", "ListProductVariants",
       "Invalid product ID"},
      {"PUT", on + "abc", json{{"cost", 1}}, 400, "malformed_request", "UpdateProductVariant",
       "Invalid product variant ID"},
      {"DELETE", "/api/v1/products/x/variants/" + small, "", 400, "malformed_request",
       "DeleteProductVariant", "Invalid product ID"},
      {"POST", VariantsOf(product), "{not json", 400, "malformed_request", "CreateProductVariant",
       ""},
      {"PUT", on + small, json{{"cost", "ten"}}, 400, "malformed_request", "UpdateProductVariant",
       ""},
      {"POST", VariantsOf(product), json{{"name", "  "}}, 422, "rule_refused",
       "CreateProductVariant", "name is required"},
      {"POST", VariantsOf(product), json{{"name", std::string(256, 'n')}}, 422, "rule_refused",
       "CreateProductVariant", "name must be between 1 and 255 characters"},
      {"PUT", on + small, json::object(), 422, "rule_refused", "UpdateProductVariant",
       "at least one field must be provided for update"},
      {"PUT", on + small, json{{"name", ""}}, 422, "rule_refused", "UpdateProductVariant",
       "name cannot be empty"},
      {"GET", VariantsOf(NewId()), "", 404, "product_not_found", "ListProductVariants",
       "product not found: record not found"},
      {"POST", VariantsOf(NewId()), json{{"name", "Large"}}, 404, "product_not_found",
       "CreateProductVariant", "invalid product: record not found"},
      {"PUT", VariantsOf(NewId()) + "/" + small, json{{"cost", 1}}, 404, "product_not_found",
       "UpdateProductVariant", "product not found: record not found"},
      {"PUT", on + NewId(), json{{"cost", 1}}, 404, "product_variant_not_found",
       "UpdateProductVariant", "product variant not found: record not found"},
      // A variant of another product is missing under this one.
      {"DELETE", on + of_other, "", 404, "product_variant_not_found", "DeleteProductVariant",
       "product variant not found: record not found"},
      {"POST", VariantsOf(product), json{{"name", "Small"}}, 409, "product_variant_name_taken",
       "CreateProductVariant", "variant with name 'Small' already exists for this product"},
      {"PUT", on + small, json{{"name", "Large"}}, 409, "product_variant_name_taken",
       "UpdateProductVariant", "variant with name 'Large' already exists for this product"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.path + " " + c.body.text.substr(0, 40));
    HttpReply r = t.client->Send(c.method, c.path, c.body);
    EXPECT_EQ(r.status, c.status) << r.body;
    const json reply = r.Json();
    EXPECT_EQ(reply["success"], false);
    EXPECT_TRUE(reply["data"].is_null());
    ASSERT_EQ(reply["errors"].size(), 1u) << r.body;
    EXPECT_EQ(reply["errors"][0]["code"], c.code);
    EXPECT_EQ(reply["errors"][0]["entity"], "ProductVariantHandler::" + c.operation);
    if (!c.cause.empty()) {
      EXPECT_EQ(reply["errors"][0]["cause"], c.cause);
    }
  }
  EXPECT_EQ(Db().Exec("SELECT string_agg(t::text, '|' ORDER BY t::text) FROM product_variants "
                      "t")[0][0]
                .c_str(),
            before);
}

// Another organization's product refuses like a product that does not exist, and its variant
// under one's own product like a variant that does not exist: the same replies, nothing changed.
TEST_F(ProductVariantsTest, AnotherOrganizationsVariantsAnswerLikeMissingOnes) {
  Tenant a = NewTenant();
  Tenant b = NewTenant();
  const std::string theirs = CreateProduct(a, "Latte");
  const std::string their_variant = VariantId(a, theirs, "Small");
  const std::string mine = CreateProduct(b, "Tea");
  const std::string missing = NewId();

  struct Pair {
    std::string method;
    std::string foreign;  // names a's records
    std::string absent;   // names records that do not exist
    Body body;
  };
  const std::vector<Pair> pairs = {
      {"GET", VariantsOf(theirs), VariantsOf(missing), ""},
      {"POST", VariantsOf(theirs), VariantsOf(missing), json{{"name", "Stolen"}}},
      {"PUT", VariantsOf(theirs) + "/" + their_variant, VariantsOf(missing) + "/" + their_variant,
       json{{"name", "Stolen"}}},
      {"DELETE", VariantsOf(theirs) + "/" + their_variant,
       VariantsOf(missing) + "/" + their_variant, ""},
      {"PUT", VariantsOf(mine) + "/" + their_variant, VariantsOf(mine) + "/" + missing,
       json{{"name", "Stolen"}}},
      {"DELETE", VariantsOf(mine) + "/" + their_variant, VariantsOf(mine) + "/" + missing, ""},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.method + " " + p.foreign);
    HttpReply foreign = b.client->Send(p.method, p.foreign, p.body);
    HttpReply absent = b.client->Send(p.method, p.absent, p.body);
    EXPECT_EQ(foreign.status, 404) << foreign.body;
    EXPECT_EQ(foreign.status, absent.status);
    EXPECT_EQ(foreign.body, absent.body);
  }
  HttpReply list = a.client->Get(VariantsOf(theirs));
  ASSERT_EQ(list.Json()["data"].size(), 1u);
  EXPECT_EQ(list.Json()["data"][0]["name"], "Small");
  EXPECT_EQ(Db().Count("SELECT count(*) FROM product_variants WHERE name = 'Stolen'"), 0);
}

}  // namespace
}  // namespace korvel::testing
