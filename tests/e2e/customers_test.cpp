// Customers over HTTP: normalisation on create, per-organization e-mail uniqueness, the list
// with search, flags, sort and paging, and the default (walk-in) customer, including many
// concurrent set-default calls.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/tenant_fixture.h"

namespace korvel::testing {
namespace {

using nlohmann::json;

// The tests make their own tenants, drive the routes with a tenant's client and then read the
// table with CountWhere, so a reply that claims more than the rows show still fails. Create is for
// customers that must be accepted, ExpectError for refusals. The helpers are static and take the
// tenant or the reply as an argument, which lets one test work with two organizations side by
// side.
class CustomersTest : public TenantSuite {
 protected:
  // gtest's ASSERT macros need a void function, so a failed create is only recorded here and the
  // caller goes on with whatever the reply holds under `data`.
  static json Create(const Tenant& t, const json& body) {
    HttpReply r = t.client->Post("/api/v1/customers", body);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json()["data"];
  }
  // Checks the one-entry `errors` envelope. The ASSERT on the size guards the `[0]` lookups below
  // it; when it fails it leaves this helper, not the calling test.
  static void ExpectError(const HttpReply& r, int status, const std::string& code,
                          const std::string& entity, const std::string& cause) {
    EXPECT_EQ(r.status, status) << r.body;
    json body = r.Json();
    EXPECT_EQ(body["success"], false);
    ASSERT_EQ(body["errors"].size(), 1u) << r.body;
    EXPECT_EQ(body["errors"][0]["code"], code);
    EXPECT_EQ(body["errors"][0]["entity"], entity);
    EXPECT_EQ(body["errors"][0]["cause"], cause);
  }
  // `condition` is pasted after an AND, so one with a top-level OR needs its own parentheses or it
  // would count other organizations' rows. Pass "true" to count all of the tenant's customers.
  static int64_t CountWhere(const Tenant& t, const std::string& condition) {
    return Db().Count("SELECT count(*) FROM customers WHERE organization_id = '" +
                      t.organization_id + "' AND " + condition);
  }
};

TEST_F(CustomersTest, CreateNormalisesAndKeepsEmailsUniquePerOrganization) {
  Tenant a = NewTenant();
  Tenant b = NewTenant();
  json ann =
      Create(a, {{"name", "  Ann Lee  "}, {"email", "Ann@Example.COM"}, {"phone", " 0812 "}});
  EXPECT_EQ(ann["name"], "Ann Lee");
  EXPECT_EQ(ann["email"], "ann@example.com");
  EXPECT_EQ(ann["phone"], "0812");
  // A field that was not sent is left out of the reply, not returned as null.
  EXPECT_FALSE(ann.contains("address"));
  EXPECT_EQ(ann["is_default"], false);
  EXPECT_EQ(ann["is_active"], true);
  EXPECT_EQ(ann["metadata"], json::object());
  EXPECT_EQ(ann["organization_id"], a.organization_id);
  // Reads the row itself: the trimmed, lower-cased text must be what is stored, not just how the
  // reply shows it.
  EXPECT_EQ(CountWhere(a, "email = 'ann@example.com' AND name = 'Ann Lee'"), 1);

  ExpectError(
      a.client->Post("/api/v1/customers", json{{"name", "Ann 2"}, {"email", "ANN@example.com"}}),
      500, "900", "customer_service", "email already exists for this organization");
  // Another organization may use the same address.
  json other = Create(b, {{"name", "Ann"}, {"email", "ann@example.com"}});
  EXPECT_EQ(other["organization_id"], b.organization_id);
  // Customers without an e-mail coexist.
  Create(a, {{"name", "No Mail 1"}});
  Create(a, {{"name", "No Mail 2"}});
  // Both rows must hold NULL. An empty text would count as an address and make the second customer
  // a duplicate.
  EXPECT_EQ(CountWhere(a, "email IS NULL"), 2);
}

TEST_F(CustomersTest, ConcurrentCreatesOfOneEmailGetTheSameRefusal) {
  Tenant t = NewTenant();
  constexpr int kCalls = 8;
  // Sized before the threads start, so each call writes its own element without a lock and the
  // vector never reallocates under them.
  std::vector<HttpReply> replies(kCalls);
  std::vector<std::thread> threads;
  for (int i = 0; i < kCalls; ++i) {
    // `i` is captured by value because the loop goes on changing it; the rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, i] {
      replies[i] = t.client->Post("/api/v1/customers", json{{"name", "Racer " + std::to_string(i)},
                                                            {"email", "race@example.com"}});
    });
  }
  for (auto& th : threads) th.join();
  int created = 0;
  for (const auto& r : replies) {
    // One call may win, and the other seven must give the very refusal a later duplicate gets. A
    // raw database error from a lost race would fail in ExpectError.
    if (r.status == 200) {
      ++created;
      continue;
    }
    ExpectError(r, 500, "900", "customer_service", "email already exists for this organization");
  }
  EXPECT_EQ(created, 1);
  EXPECT_EQ(CountWhere(t, "email = 'race@example.com'"), 1);
}

TEST_F(CustomersTest, CreateAndUpdateRefusals) {
  Tenant t = NewTenant();
  // Three spaces count as a name that was sent, so the refusal is INVALID_NAME; leaving the name
  // out, two checks below, fails the 'required' tag instead.
  ExpectError(t.client->Post("/api/v1/customers", json{{"name", "   "}}), 500, "INVALID_NAME",
              "request", "name cannot be empty or whitespace only");
  // 21 digits, one more than the limit of 20.
  ExpectError(
      t.client->Post("/api/v1/customers", json{{"name", "Ann"}, {"phone", std::string(21, '1')}}),
      500, "INVALID_PHONE", "request", "phone cannot exceed 20 characters");
  ExpectError(t.client->Post("/api/v1/customers", json{{"email", "x@y.z"}}), 500,
              "VALIDATION_ERROR", "request",
              "Key: 'CreateCustomerRequest.Name' Error:Field validation for 'Name' failed on the "
              "'required' tag");
  // A value of the wrong JSON type is refused with 400 and code "303", unlike the 500 of the rule
  // checks above.
  HttpReply wrong_type = t.client->Post("/api/v1/customers", json{{"name", 12}});
  EXPECT_EQ(wrong_type.status, 400) << wrong_type.body;
  EXPECT_EQ(wrong_type.Json()["errors"][0]["code"], "303");
  // Has to come before Bob and Carl are created: it proves that none of the four refused creates
  // left a row.
  EXPECT_EQ(CountWhere(t, "true"), 0);

  json c = Create(t, {{"name", "Bob"}, {"email", "bob@example.com"}});
  Create(t, {{"name", "Carl"}, {"email", "carl@example.com"}});
  const std::string path = "/api/v1/customers/" + c["id"].get<std::string>();
  ExpectError(t.client->Put(path, json::object()), 500, "MISSING_FIELDS", "request",
              "at least one field must be provided for update");
  // The update must normalise the address as create does, or Carl's address in capitals would slip
  // past the uniqueness rule.
  ExpectError(t.client->Put(path, json{{"email", "CARL@example.com"}}), 500, "900",
              "customer_service", "email already exists for this organization");
  // Sending a customer's own address again is no duplicate, so the check has to leave out the
  // customer being updated.
  HttpReply same_email =
      t.client->Put(path, json{{"email", "bob@example.com"}, {"name", " Bobby "}});
  ASSERT_EQ(same_email.status, 200) << same_email.body;
  EXPECT_EQ(same_email.Json()["data"]["name"], "Bobby");
  // `false` must count as a given value. If it were taken for a missing field, this body would be
  // refused with MISSING_FIELDS.
  HttpReply inactive = t.client->Put(path, json{{"is_active", false}});
  ASSERT_EQ(inactive.status, 200) << inactive.body;
  EXPECT_EQ(inactive.Json()["data"]["is_active"], false);
  // Fields absent from the body keep their values.
  EXPECT_EQ(inactive.Json()["data"]["email"], "bob@example.com");
  ExpectError(t.client->Get("/api/v1/customers/abc"), 400, "310", "request", "Invalid customer ID");
}

TEST_F(CustomersTest, OtherOrganizationsCustomersAreMissing) {
  Tenant a = NewTenant();
  Tenant b = NewTenant();
  json theirs = Create(b, {{"name", "Theirs"}});
  const std::string path = "/api/v1/customers/" + theirs["id"].get<std::string>();
  ExpectError(a.client->Get(path), 500, "900", "customer_service",
              "customer not found: record not found");
  ExpectError(a.client->Put(path, json{{"name", "Mine"}}), 500, "900", "customer_service",
              "customer not found: record not found");
  ExpectError(a.client->Delete(path), 500, "900", "customer_service",
              "customer not found: record not found");
  ExpectError(a.client->Post("/api/v1/customers/set-default", json{{"customer_id", theirs["id"]}}),
              500, "900", "customer_service", "customer not found: record not found");
  // The row still exists with its name and flag, so the refused update, delete and set-default had
  // no effect.
  EXPECT_EQ(CountWhere(b, "name = 'Theirs' AND is_default = false"), 1);
}

TEST_F(CustomersTest, ListSearchFlagsSortAndPaging) {
  Tenant t = NewTenant();
  Tenant other = NewTenant();
  // Created in the order Charlie, alice, Bob; the default order below is the reverse.
  Create(t, {{"name", "Charlie"}, {"email", "c@example.com"}, {"phone", "+62 0812 111"}});
  Create(t, {{"name", "alice"}, {"email", "zed@example.com"}});
  json bob = Create(t, {{"name", "Bob"}, {"email", "bob@shop.io"}});
  Create(other, {{"name", "Alien"}, {"phone", "0812"}});

  // The outer `data` is the page object and the inner one its rows. The body is held in a local
  // because a range-for over chained lookups would not keep a temporary alive.
  auto names = [](const HttpReply& r) {
    std::vector<std::string> out;
    const json body = r.Json();
    for (const auto& c : body["data"]["data"]) out.push_back(c["name"].get<std::string>());
    return out;
  };
  using V = std::vector<std::string>;
  // Default order: newest first.
  EXPECT_EQ(names(t.client->Get("/api/v1/customers")), (V{"Bob", "alice", "Charlie"}));
  // Ascending when no order is given; by byte value "B" (66) and "C" (67) come before "a" (97).
  EXPECT_EQ(names(t.client->Get("/api/v1/customers?sort_by=name")),
            (V{"Bob", "Charlie", "alice"}));  // the test database sorts by byte value
  // Descending by address: zed@, c@, bob@.
  EXPECT_EQ(names(t.client->Get("/api/v1/customers?sort_by=email&sort_order=desc")),
            (V{"alice", "Charlie", "Bob"}));
  // Matches inside the phone "+62 0812 111". The other organization's Alien has 0812 too and must
  // not show up.
  EXPECT_EQ(names(t.client->Get("/api/v1/customers?search=0812")), (V{"Charlie"}));
  EXPECT_EQ(names(t.client->Get("/api/v1/customers?search=%20SHOP%20")), (V{"Bob"}));

  ASSERT_EQ(
      t.client->Post("/api/v1/customers/set-default", json{{"customer_id", bob["id"]}}).status,
      200);
  EXPECT_EQ(names(t.client->Get("/api/v1/customers?is_default=true")), (V{"Bob"}));
  // A flag text that is no boolean is ignored, so all three customers come back although only Bob
  // is the default.
  EXPECT_EQ(names(t.client->Get("/api/v1/customers?is_default=maybe")).size(), 3u);

  // Newest first with two per page: Bob and alice fill page 1 and Charlie is alone on page 2.
  // Three customers at two per page round up to 2 pages.
  json page = t.client->Get("/api/v1/customers?limit=2&page=2").Json()["data"];
  EXPECT_EQ(page["page"], 2);
  EXPECT_EQ(page["limit"], 2);
  EXPECT_EQ(page["total_count"], 3);
  EXPECT_EQ(page["total_pages"], 2);
  ASSERT_EQ(page["data"].size(), 1u);
  EXPECT_EQ(page["data"][0]["name"], "Charlie");
  // An unreadable limit falls back to 10, and a page past the end gives an empty array, not null.
  json beyond = t.client->Get("/api/v1/customers?limit=abc&page=9").Json()["data"];
  EXPECT_EQ(beyond["limit"], 10);
  EXPECT_EQ(beyond["data"], json::array());

  // A readable limit that is too large is refused, not lowered to the maximum.
  ExpectError(t.client->Get("/api/v1/customers?limit=500"), 500, "VALIDATION_ERROR", "request",
              "Key: 'ListCustomersRequest.Limit' Error:Field validation for 'Limit' failed on "
              "the 'max' tag");
  ExpectError(t.client->Get("/api/v1/customers?sort_by=phone"), 500, "VALIDATION_ERROR", "request",
              "Key: 'ListCustomersRequest.SortBy' Error:Field validation for 'SortBy' failed on "
              "the 'oneof' tag");
  // A sort text that is no column never reaches the database.
  HttpReply injected =
      t.client->Get("/api/v1/customers?sort_by=name%3B%20DROP%20TABLE%20customers");
  EXPECT_EQ(injected.status, 500);
  EXPECT_EQ(injected.Json()["errors"][0]["code"], "VALIDATION_ERROR");
  // Still three rows, so the text in the sort field did not run as SQL.
  EXPECT_EQ(CountWhere(t, "true"), 3);
}

TEST_F(CustomersTest, DefaultCustomerLifecycle) {
  Tenant t = NewTenant();
  ExpectError(t.client->Get("/api/v1/customers/default"), 500, "900", "customer_service",
              "default customer not found: record not found");
  json first = Create(t, {{"name", "First"}});
  json second = Create(t, {{"name", "Second"}});

  HttpReply set =
      t.client->Post("/api/v1/customers/set-default", json{{"customer_id", first["id"]}});
  ASSERT_EQ(set.status, 200) << set.body;
  EXPECT_EQ(set.Json()["data"]["is_default"], true);
  // Setting the current default again must succeed and leave it the default.
  HttpReply again =
      t.client->Post("/api/v1/customers/set-default", json{{"customer_id", first["id"]}});
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(again.Json()["data"]["is_default"], true);
  HttpReply read = t.client->Get("/api/v1/customers/default");
  ASSERT_EQ(read.status, 200) << read.body;
  EXPECT_EQ(read.Json()["data"]["id"], first["id"]);

  const std::string first_path = "/api/v1/customers/" + first["id"].get<std::string>();
  // The default must be moved to another customer first; the same delete succeeds further down.
  ExpectError(t.client->Delete(first_path), 500, "900", "customer_service",
              "cannot delete default customer");
  ASSERT_EQ(
      t.client->Post("/api/v1/customers/set-default", json{{"customer_id", second["id"]}}).status,
      200);
  // Naming the second customer has to clear the flag on the first.
  EXPECT_EQ(CountWhere(t, "is_default"), 1);
  HttpReply deleted = t.client->Delete(first_path);
  ASSERT_EQ(deleted.status, 200) << deleted.body;
  EXPECT_EQ(deleted.Json()["data"], (json{{"message", "Customer deleted successfully"}}));
  // Counts without any filter, so the deleted row is really gone and not just marked.
  EXPECT_EQ(CountWhere(t, "true"), 1);

  ExpectError(t.client->Post("/api/v1/customers/set-default", json::object()), 500,
              "VALIDATION_ERROR", "request",
              "Key: 'SetDefaultCustomerRequest.CustomerID' Error:Field validation for "
              "'CustomerID' failed on the 'required' tag");
  // An ID that cannot be read fails with the body (400, "303"); a missing one gets past that and
  // fails validation (500).
  HttpReply bad_id = t.client->Post("/api/v1/customers/set-default", json{{"customer_id", "abc"}});
  EXPECT_EQ(bad_id.status, 400) << bad_id.body;
  EXPECT_EQ(bad_id.Json()["errors"][0]["code"], "303");
}

TEST_F(CustomersTest, ConcurrentSetDefaultLeavesExactlyOneDefault) {
  Tenant t = NewTenant();
  constexpr int kCalls = 16;
  std::vector<std::string> ids;
  for (int i = 0; i < kCalls; ++i) {
    ids.push_back(Create(t, {{"name", "Guest " + std::to_string(i)}})["id"].get<std::string>());
  }
  // The first round starts with no default, the later ones with the default the round before left,
  // so both starting states are raced.
  for (int round = 0; round < 3; ++round) {
    std::vector<int> statuses(kCalls, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kCalls; ++i) {
      threads.emplace_back([&, i] {
        statuses[i] =
            t.client->Post("/api/v1/customers/set-default", json{{"customer_id", ids[i]}}).status;
      });
    }
    for (auto& th : threads) th.join();
    // Every call must succeed: a deadlock or a broken constraint passed on to the caller would
    // show up here.
    for (int i = 0; i < kCalls; ++i) EXPECT_EQ(statuses[i], 200) << "call " << i;
    // Which customer wins is left open; only the count is fixed.
    EXPECT_EQ(CountWhere(t, "is_default"), 1) << "round " << round;
  }
}

}  // namespace
}  // namespace korvel::testing
