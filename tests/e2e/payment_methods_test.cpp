// Payment methods over HTTP: name uniqueness per organization, partial update with whole
// replacement of the configuration, list filters and paging, and tenant scope.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "tests/e2e/tenant_fixture.h"

namespace korvel::testing {
namespace {

using nlohmann::json;

// Every test makes its own tenants and talks to the API as their clients, then checks the stored
// rows with SQL where the reply alone proves too little. Create covers the accepted path and
// ExpectError the refused one, so a test can state either in a line or two.
class PaymentMethodsTest : public TenantSuite {
 protected:
  static json Create(const Tenant& t, json body) {
    // Filled in only when the test left it out, so a test can name another organization on purpose
    // and see what the server does with it.
    if (!body.contains("organization_id")) body["organization_id"] = t.organization_id;
    HttpReply r = t.client->Post("/api/v1/payment-methods", body);
    // A gtest ASSERT cannot be used in a function that returns a value, so after a failed create
    // the caller goes on with whatever data the reply held.
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json()["data"];
  }
  static void ExpectError(const HttpReply& r, int status, const std::string& code,
                          const std::string& entity, const std::string& cause) {
    EXPECT_EQ(r.status, status) << r.body;
    json body = r.Json();
    EXPECT_EQ(body["success"], false);
    // The size check must come before the index: on a non-const json an out-of-range [0] adds a
    // null element instead of failing. ASSERT leaves only this helper, and the calling test
    // carries on.
    ASSERT_EQ(body["errors"].size(), 1u) << r.body;
    EXPECT_EQ(body["errors"][0]["code"], code);
    EXPECT_EQ(body["errors"][0]["entity"], entity);
    EXPECT_EQ(body["errors"][0]["cause"], cause);
  }
};

TEST_F(PaymentMethodsTest, NamesAreUniquePerOrganizationAndCaseSensitive) {
  Tenant a = NewTenant();
  Tenant b = NewTenant();
  json cash = Create(a, {{"name", "Cash"}, {"type", "cash"}});
  EXPECT_EQ(cash["organization_id"], a.organization_id);
  EXPECT_EQ(cash["is_active"], true);
  EXPECT_FALSE(cash.contains("processor"));
  EXPECT_FALSE(cash.contains("configuration"));
  // Without a configuration the row holds the JSON document null, not an empty object.
  EXPECT_EQ(Db().Count("SELECT count(*) FROM payment_methods WHERE id = '" +
                       cash["id"].get<std::string>() + "' AND configuration = 'null'::jsonb"),
            1);

  // The type differs from the first row's, so the name alone decides the clash. The refusal comes
  // back as status 500.
  ExpectError(a.client->Post(
                  "/api/v1/payment-methods",
                  json{{"organization_id", a.organization_id}, {"name", "Cash"}, {"type", "card"}}),
              500, "PAYMENT_METHOD_CREATE_ERROR", "payment_method",
              "payment method with name 'Cash' already exists for this organization");
  Create(a, {{"name", "cash"}, {"type", "cash"}, {"is_active", false}});
  // The same name in another organization, and a body naming a foreign organization, both land
  // in the caller's own organization.
  json other =
      Create(b, {{"organization_id", a.organization_id}, {"name", "Cash"}, {"type", "qr"}});
  EXPECT_EQ(other["organization_id"], b.organization_id);
  // Cash and cash make two; the refused duplicate and the row posted by b's client add none here.
  EXPECT_EQ(Db().Count("SELECT count(*) FROM payment_methods WHERE organization_id = '" +
                       a.organization_id + "'"),
            2);
}

TEST_F(PaymentMethodsTest, CreateRefusals) {
  Tenant t = NewTenant();
  // Posts directly, because Create would fill in the missing organization_id.
  ExpectError(t.client->Post("/api/v1/payment-methods", json{{"name", "Card"}, {"type", "card"}}),
              400, "304", "request",
              "Key: 'CreatePaymentMethodRequest.OrganizationID' Error:Field validation for "
              "'OrganizationID' failed on the 'required' tag");
  // A number where text is expected fails while the body is being read and gives 303; a readable
  // body that breaks a field rule gives 304, as above.
  HttpReply wrong_type =
      t.client->Post("/api/v1/payment-methods",
                     json{{"organization_id", t.organization_id}, {"name", 5}, {"type", "card"}});
  EXPECT_EQ(wrong_type.status, 400) << wrong_type.body;
  EXPECT_EQ(wrong_type.Json()["errors"][0]["code"], "303");
  EXPECT_EQ(Db().Count("SELECT count(*) FROM payment_methods WHERE organization_id = '" +
                       t.organization_id + "'"),
            0);
}

// The steps run against one row and build on each other: the configuration goes from T1 with a
// fee, through T2 alone, to empty, and the name must still be Card at the end.
TEST_F(PaymentMethodsTest, UpdateIsPartialAndReplacesConfigurationWhole) {
  Tenant t = NewTenant();
  json card = Create(t, {{"name", "Card"},
                         {"type", "card"},
                         {"processor", "Stripe"},
                         {"configuration", {{"terminal", "T1"}, {"fee", 2}}}});
  Create(t, {{"name", "Wallet"}, {"type", "digital_wallet"}});
  const std::string path = "/api/v1/payment-methods/" + card["id"].get<std::string>();
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(card["configuration"], (json{{"terminal", "T1"}, {"fee", 2}}));

  // Own name: no uniqueness failure. Null configuration: kept.
  HttpReply same = t.client->Put(path, json{{"name", "Card"}, {"configuration", nullptr}});
  ASSERT_EQ(same.status, 200) << same.body;
  EXPECT_EQ(same.Json()["data"]["configuration"], (json{{"terminal", "T1"}, {"fee", 2}}));
  EXPECT_EQ(same.Json()["data"]["processor"], "Stripe");

  ExpectError(t.client->Put(path, json{{"name", "Wallet"}}), 500, "PAYMENT_METHOD_UPDATE_ERROR",
              "payment_method",
              "payment method with name 'Wallet' already exists for this organization");

  // A new object replaces the stored one, it is not merged into it.
  HttpReply replaced = t.client->Put(path, json{{"configuration", {{"terminal", "T2"}}}});
  ASSERT_EQ(replaced.status, 200) << replaced.body;
  EXPECT_EQ(replaced.Json()["data"]["configuration"], (json{{"terminal", "T2"}}));

  // An explicit empty object clears the configuration, while null, tried above, keeps it. A change
  // to the update must keep these two inputs apart.
  HttpReply emptied =
      t.client->Put(path, json{{"configuration", json::object()}, {"is_active", false}});
  ASSERT_EQ(emptied.status, 200) << emptied.body;
  // The reply omits an empty configuration just as it omits one that was never set; only the SQL
  // check below tells the stored empty object from the stored null.
  EXPECT_FALSE(emptied.Json()["data"].contains("configuration"));
  EXPECT_EQ(emptied.Json()["data"]["is_active"], false);
  EXPECT_EQ(emptied.Json()["data"]["name"], "Card");
  EXPECT_EQ(Db().Count("SELECT count(*) FROM payment_methods WHERE id = '" +
                       card["id"].get<std::string>() + "' AND configuration = '{}'::jsonb"),
            1);

  // An empty type is not read as a missing field; it is checked against the allowed values and
  // fails.
  ExpectError(t.client->Put(path, json{{"type", ""}}), 400, "304", "request",
              "Key: 'UpdatePaymentMethodRequest.Type' Error:Field validation for 'Type' failed "
              "on the 'oneof' tag");
  ExpectError(t.client->Put(path, "[1]"), 400, "303", "request", "Invalid request body");
  ExpectError(t.client->Put("/api/v1/payment-methods/abc", json{{"name", "X"}}), 400, "310",
              "request", "Invalid payment method ID");
}

TEST_F(PaymentMethodsTest, ListFiltersSearchAndPaging) {
  Tenant t = NewTenant();
  Tenant other = NewTenant();
  // The rows are picked so that one search for pay tests three things: PayNow matches by name,
  // Card only through its processor and in another case, and Paypal matches but belongs to the
  // other tenant.
  Create(t, {{"name", "PayNow"}, {"type", "qr"}});
  Create(t, {{"name", "Card"}, {"type", "card"}, {"processor", "GoPAY gateway"}});
  Create(t, {{"name", "Cash"}, {"type", "cash"}, {"is_active", false}});
  Create(other, {{"name", "Paypal"}, {"type", "digital_wallet"}});

  // A set ignores the order of the list but also hides repeated names, so totals and page sizes
  // are checked separately.
  auto names = [](const json& data) {
    std::set<std::string> out;
    for (const auto& m : data["payment_methods"]) out.insert(m["name"].get<std::string>());
    return out;
  };
  HttpReply search =
      t.client->Get("/api/v1/payment-methods?search=pay&organization_id=" + other.organization_id);
  ASSERT_EQ(search.status, 200) << search.body;
  EXPECT_EQ(names(search.Json()["data"]), (std::set<std::string>{"PayNow", "Card"}));
  EXPECT_EQ(search.Json()["data"]["total_count"], 2);

  EXPECT_EQ(names(t.client->Get("/api/v1/payment-methods?is_active=false").Json()["data"]),
            (std::set<std::string>{"Cash"}));
  EXPECT_EQ(names(t.client->Get("/api/v1/payment-methods?type=card").Json()["data"]),
            (std::set<std::string>{"Card"}));

  // A page that is not a number falls back to 1. Three rows at two a page round up to 2 pages.
  json page = t.client->Get("/api/v1/payment-methods?page=abc&limit=2").Json()["data"];
  EXPECT_EQ(page["page"], 1);
  EXPECT_EQ(page["limit"], 2);
  EXPECT_EQ(page["total_count"], 3);
  EXPECT_EQ(page["total_pages"], 2);
  EXPECT_EQ(page["payment_methods"].size(), 2u);
  json second = t.client->Get("/api/v1/payment-methods?page=2&limit=2").Json()["data"];
  ASSERT_EQ(second["payment_methods"].size(), 1u);
  EXPECT_EQ(names(page).count(second["payment_methods"][0]["name"].get<std::string>()), 0u);

  Tenant empty = NewTenant();
  json none = empty.client->Get("/api/v1/payment-methods").Json()["data"];
  EXPECT_EQ(none["total_count"], 0);
  // No rows means zero pages, not one, and the list is an empty array rather than null.
  EXPECT_EQ(none["total_pages"], 0);
  EXPECT_TRUE(none["payment_methods"].is_array());
  EXPECT_TRUE(none["payment_methods"].empty());

  ExpectError(t.client->Get("/api/v1/payment-methods?limit=0"), 400, "304", "request",
              "Key: 'ListPaymentMethodsRequest.Limit' Error:Field validation for 'Limit' failed "
              "on the 'min' tag");
}

TEST_F(PaymentMethodsTest, OtherOrganizationsMethodsAreMissingAndActiveListIsScoped) {
  Tenant a = NewTenant();
  Tenant b = NewTenant();
  json mine = Create(a, {{"name", "Card"}, {"type", "card"}});
  Create(a, {{"name", "Old"}, {"type", "cash"}, {"is_active", false}});
  json theirs = Create(b, {{"name", "EDC"}, {"type", "edc"}});
  const std::string foreign = "/api/v1/payment-methods/" + theirs["id"].get<std::string>();

  // Reading, updating and deleting a foreign row all report it as not found with the same cause;
  // only the codes differ by operation.
  ExpectError(a.client->Get(foreign), 500, "PAYMENT_METHOD_NOT_FOUND", "payment_method",
              "payment method not found: record not found");
  ExpectError(a.client->Put(foreign, json{{"name", "Mine now"}}), 500,
              "PAYMENT_METHOD_UPDATE_ERROR", "payment_method",
              "payment method not found: record not found");
  ExpectError(a.client->Delete(foreign), 500, "PAYMENT_METHOD_DELETE_ERROR", "payment_method",
              "payment method not found: record not found");
  // Looks up both id and name, so one count proves that neither the update nor the delete reached
  // the row.
  EXPECT_EQ(Db().Count("SELECT count(*) FROM payment_methods WHERE id = '" +
                       theirs["id"].get<std::string>() + "' AND name = 'EDC'"),
            1);

  HttpReply active =
      a.client->Get("/api/v1/payment-methods/organization/" + a.organization_id + "/active");
  ASSERT_EQ(active.status, 200) << active.body;
  ASSERT_EQ(active.Json()["data"].size(), 1u);
  EXPECT_EQ(active.Json()["data"][0]["id"], mine["id"]);
  // Asking for another organization's list is not an error: it answers 200 with an empty array,
  // even though b has an active method.
  HttpReply foreign_active =
      a.client->Get("/api/v1/payment-methods/organization/" + b.organization_id + "/active");
  ASSERT_EQ(foreign_active.status, 200) << foreign_active.body;
  EXPECT_EQ(foreign_active.Json()["data"], json::array());
  ExpectError(a.client->Get("/api/v1/payment-methods/organization/nope/active"), 400, "310",
              "request", "Invalid organization ID");

  HttpReply deleted = a.client->Delete("/api/v1/payment-methods/" + mine["id"].get<std::string>());
  ASSERT_EQ(deleted.status, 200) << deleted.body;
  EXPECT_EQ(deleted.Json()["data"], (json{{"message", "Payment method deleted successfully"}}));
  EXPECT_EQ(a.client->Get("/api/v1/payment-methods/" + mine["id"].get<std::string>()).status, 500);
}

TEST_F(PaymentMethodsTest, CashiersAreRefused) {
  // The other tests call NewTenant without an argument; this client is refused even a plain read.
  Tenant t = NewTenant("cashier");
  HttpReply r = t.client->Get("/api/v1/payment-methods");
  EXPECT_EQ(r.status, 403) << r.body;
}

}  // namespace
}  // namespace korvel::testing
