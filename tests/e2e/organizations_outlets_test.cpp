// Onboarding, the super administrator's organization routes and the outlet routes over HTTP,
// with the database checked behind every reply.

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/tenant_fixture.h"

namespace korvel::testing {
namespace {

using nlohmann::json;

// Appends the first 8 hex digits of a random UUID, so "ob" becomes something like "ob-1a2b3c4d".
// The tests find their own rows by names and addresses built from this text, so two calls must not
// give the same one.
std::string Unique(const std::string& prefix) {
  return prefix + "-" + util::Uuid::NewV4().ToString().substr(0, 8);
}

// The keys of the object at `path` in the order the server wrote them.
std::vector<std::string> Keys(const std::string& body, const std::vector<std::string>& path) {
  // Parsed from the raw body because plain json sorts its keys; ordered_json keeps them as they
  // came, so a changed field order in a reply is noticed.
  nlohmann::ordered_json node = nlohmann::ordered_json::parse(body);
  // The child is copied into a value of its own before it replaces the parent that holds it. at()
  // throws on a missing key, which fails the test instead of yielding an empty list.
  for (const auto& key : path) node = nlohmann::ordered_json(node.at(key));
  std::vector<std::string> keys;
  for (auto it = node.begin(); it != node.end(); ++it) keys.push_back(it.key());
  return keys;
}

// The helpers are static and keep nothing in the fixture: each test makes its own tenants and
// rows, and Onboard can be called from several threads at once.
class OrganizationsOutletsTest : public TenantSuite {
 protected:
  static json OnboardingBody(const std::string& tag) {
    return {{"organization_name", "Org " + tag},
            {"organization_email", "office-" + tag + "@example.com"},
            {"organization_phone_number", "+14155550100"},
            {"plan_type", "premium"},
            {"admin_name", "Admin " + tag},
            {"admin_email", "admin-" + tag + "@example.com"},
            {"admin_password", "secret-" + tag},
            {"outlet_name", "Outlet " + tag},
            {"outlet_address", "1 Harbour Road"},
            {"outlet_timezone", "Europe/Lisbon"},
            {"outlet_currency", "eur"}};
  }

  // Uses a new client without a token, since onboarding needs no sign-in. A client per call also
  // means that concurrent callers share no connection object.
  static HttpReply Onboard(const Body& body) {
    return TestClient(Port()).Post("/api/v1/organizations", body);
  }

  // Signs in through the real route and hands back a client that carries the token. The status is
  // checked with EXPECT because ASSERT can only be used in functions returning void; after a
  // failed login the client is still returned, but without a token, so later guarded calls fail as
  // well.
  static std::unique_ptr<TestClient> Login(const std::string& email, const std::string& password) {
    auto client = std::make_unique<TestClient>(Port());
    HttpReply login =
        client->Post("/api/v1/auth/login", json{{"email", email}, {"password", password}});
    EXPECT_EQ(login.status, 200) << login.body;
    if (login.status == 200) client->SetToken(login.Json()["data"]["token"].get<std::string>());
    return client;
  }

  // A signed-in super administrator (a row made by SQL; the service never assigns the role).
  static std::unique_ptr<TestClient> SuperAdmin() {
    // The user row needs an organization_id, so a fresh tenant is made just to supply one.
    Tenant home = NewTenant();
    const std::string email = Unique("root") + "@example.com";
    auto hash = util::password::Hash("root-password");
    EXPECT_TRUE(hash.has_value());
    // The hash must come from the same password that Login sends below, because the token is
    // obtained through the normal sign-in and not made by hand.
    Db().Exec(
        "INSERT INTO users (id, organization_id, name, email, password_hash, role, is_active, "
        "created_at, updated_at) VALUES (gen_random_uuid(), '" +
        home.organization_id + "', 'Root', '" + email + "', '" + *hash +
        "', 'superadmin', true, now(), now())");
    return Login(email, "root-password");
  }

  // Checks the whole error envelope: status, success false, null data and exactly one error with
  // the given code, entity and cause. The cause is compared in full, so a reworded message in the
  // service breaks these tests.
  static void ExpectError(const HttpReply& r, int status, const std::string& code,
                          const std::string& entity, const std::string& cause) {
    EXPECT_EQ(r.status, status) << r.body;
    json body = r.Json();
    EXPECT_EQ(body["success"], false);
    EXPECT_TRUE(body["data"].is_null());
    // Guards the errors[0] reads below. A failed ASSERT leaves only this helper, so the calling
    // test carries on with its next check.
    ASSERT_EQ(body["errors"].size(), 1u) << r.body;
    EXPECT_EQ(body["errors"][0]["code"], code);
    EXPECT_EQ(body["errors"][0]["entity"], entity);
    EXPECT_EQ(body["errors"][0]["cause"], cause);
  }

  // Counts over the whole table, so the condition has to name an id or tag of the caller's own
  // rows; otherwise rows from elsewhere would be counted too.
  static int64_t Count(const std::string& table, const std::string& condition) {
    return Db().Count("SELECT count(*) FROM " + table + " WHERE " + condition);
  }

  // The outlet row as text, to compare before and after a refused change.
  static std::string OutletRow(const std::string& id) {
    // Each field is followed by a bar and updated_at comes last; OutletGetAndUpdate relies on that
    // order to cut the timestamp off. A null address is written as <null> so that it differs from
    // an empty one.
    pqxx::result r = Db().Exec(
        "SELECT name, coalesce(address, '<null>'), tax_rate::text, is_active::text, "
        "updated_at::text FROM outlets WHERE id = '" +
        id + "'");
    // r[0] may only be read when a row came back. A deleted outlet therefore compares as different
    // from its earlier text.
    if (r.empty()) return "<missing>";
    std::string out;
    for (const auto& field : r[0]) out += std::string(field.c_str()) + "|";
    return out;
  }
};

TEST_F(OrganizationsOutletsTest, OnboardingCreatesTheThreeRecordsAndTheAdminCanSignIn) {
  const std::string tag = Unique("ob");
  json body = OnboardingBody(tag);
  HttpReply r = Onboard(body);
  // Stops the test here on failure, because everything below reads fields that only a successful
  // reply has.
  ASSERT_EQ(r.status, 200) << r.body;
  json reply = r.Json();
  EXPECT_EQ(reply["success"], true);
  EXPECT_TRUE(reply["errors"].is_null());
  const json& data = reply["data"];
  EXPECT_EQ(Keys(r.body, {"data"}),
            (std::vector<std::string>{"organization", "admin_user", "default_outlet"}));

  const json& org = data["organization"];
  EXPECT_EQ(Keys(r.body, {"data", "organization"}),
            (std::vector<std::string>{"id", "name", "email", "phone_number", "plan_type",
                                      "created_at", "updated_at"}));
  EXPECT_EQ(org["name"], "Org " + tag);
  EXPECT_EQ(org["email"], "office-" + tag + "@example.com");
  EXPECT_EQ(org["plan_type"], "premium");
  const std::string org_id = org["id"];

  const json& admin = data["admin_user"];
  EXPECT_EQ(admin["organization_id"], org_id);
  EXPECT_EQ(admin["role"], "admin");
  // The admin belongs to the organization as a whole and is not tied to the default outlet created
  // in the same request.
  EXPECT_TRUE(admin["outlet_id"].is_null());
  EXPECT_EQ(admin["permissions"], json::object());
  EXPECT_EQ(admin["is_active"], true);
  EXPECT_FALSE(admin.contains("password_hash"));
  EXPECT_FALSE(admin.contains("password"));

  const json& outlet = data["default_outlet"];
  EXPECT_EQ(Keys(r.body, {"data", "default_outlet"}),
            (std::vector<std::string>{"id", "organization_id", "name", "address", "phone_number",
                                      "business_type", "currency", "tax_rate", "is_active",
                                      "created_at", "updated_at"}));
  EXPECT_EQ(outlet["organization_id"], org_id);
  EXPECT_EQ(outlet["name"], "Outlet " + tag);
  EXPECT_EQ(outlet["address"], "1 Harbour Road");
  EXPECT_TRUE(outlet["phone_number"].is_null());
  EXPECT_EQ(outlet["business_type"], "");  // the outlet routes show "restaurant"
  EXPECT_EQ(outlet["currency"], "eur");    // stored unchanged
  EXPECT_EQ(outlet["tax_rate"].get<double>(), 0.0);
  EXPECT_EQ(outlet["is_active"], true);

  // The rows behind the reply.
  EXPECT_EQ(Count("organizations", "id = '" + org_id + "' AND phone_number = '+14155550100'"), 1);
  // The stored password must be bcrypt text, which starts with $2, and not the password as sent.
  // The permissions are compared as jsonb, so the column has to hold an empty object; a null would
  // not match.
  EXPECT_EQ(Count("users", "organization_id = '" + org_id +
                               "' AND role = 'admin' AND permissions = '{}'::jsonb AND "
                               "password_hash LIKE '$2%' AND password_hash <> 'secret-" +
                               tag + "'"),
            1);
  EXPECT_EQ(Count("outlets", "organization_id = '" + org_id +
                                 "' AND timezone = 'Europe/Lisbon' AND currency = 'eur'"),
            1);

  // The admin signs in at once and sees the default outlet.
  auto client = Login(body["admin_email"], body["admin_password"]);
  // The request names no organization: the outlets have to be found from the signed-in user alone,
  // and exactly the one from onboarding may appear.
  HttpReply list = client->Get("/api/v1/outlets/list");
  ASSERT_EQ(list.status, 200) << list.body;
  ASSERT_EQ(list.Json()["data"]["outlets"].size(), 1u);
  EXPECT_EQ(list.Json()["data"]["outlets"][0]["id"], outlet["id"]);
}

// Pins how absent and empty fields differ. An absent phone number is null in the reply, an absent
// address is NULL in the table but "" in the reply, and an e-mail sent as "" is stored as "".
TEST_F(OrganizationsOutletsTest, OnboardingWithoutOptionalFields) {
  const std::string tag = Unique("min");
  json body = OnboardingBody(tag);
  body.erase("outlet_address");
  body.erase("outlet_timezone");
  body.erase("organization_phone_number");
  body["organization_email"] = "";  // present but empty: no format or uniqueness check
  HttpReply r = Onboard(body);
  ASSERT_EQ(r.status, 200) << r.body;
  const json data = r.Json()["data"];
  EXPECT_EQ(data["organization"]["email"], "");
  EXPECT_TRUE(data["organization"]["phone_number"].is_null());
  EXPECT_EQ(data["default_outlet"]["address"], "");
  const std::string org_id = data["organization"]["id"];
  EXPECT_EQ(Count("organizations", "id = '" + org_id + "' AND email = ''"), 1);
  EXPECT_EQ(Count("outlets",
                  "organization_id = '" + org_id + "' AND address IS NULL AND timezone IS NULL"),
            1);

  // A second onboarding with an empty organization e-mail is not refused for it.
  json again = OnboardingBody(Unique("min2"));
  // The first onboarding has already stored "" as its address, so a uniqueness check that did not
  // skip empty values would refuse this one.
  again["organization_email"] = "";
  EXPECT_EQ(Onboard(again).status, 200);
}

TEST_F(OrganizationsOutletsTest, OnboardingRequestChecks) {
  // Binding failures carry the binder's text.
  for (const char* text : {"", "{not json", "[1, 2]"}) {
    // The three inputs are an empty body, broken syntax and valid JSON that is not an object. The
    // trace names the one that failed.
    SCOPED_TRACE(text);
    HttpReply r = Onboard(Body(text));
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_EQ(r.Json()["errors"][0]["code"], "303");
    EXPECT_EQ(r.Json()["errors"][0]["entity"], "request");
    // Only checked for being present, since the parser's wording differs from input to input.
    EXPECT_FALSE(r.Json()["errors"][0]["cause"].get<std::string>().empty());
  }

  json wrong_type = OnboardingBody(Unique("t"));
  // A value of the wrong type fails while the body is bound, with code 303. A string outside the
  // allowed set binds well and is refused by the later check, with code 310, as the next case
  // shows.
  wrong_type["plan_type"] = 3;
  EXPECT_EQ(Onboard(wrong_type).Json()["errors"][0]["code"], "303");

  json capital = OnboardingBody(Unique("cap"));
  // The plan names are case-sensitive: "basic" is accepted elsewhere in these tests, "Basic" is
  // not.
  capital["plan_type"] = "Basic";
  ExpectError(Onboard(capital), 400, "310", "request", "invalid plan_type");

  json no_admin = OnboardingBody(Unique("na"));
  no_admin.erase("admin_email");
  // Two fields are bad at once, the missing admin_email and the empty currency. ExpectError wants
  // a single error about admin_email, which fixes both the order of the checks and that the first
  // failure ends them.
  no_admin["outlet_currency"] = "";
  ExpectError(Onboard(no_admin), 400, "303", "request", "admin_email is required");
  EXPECT_EQ(Count("organizations", "name = '" + capital["organization_name"].get<std::string>() +
                                       "' OR name = '" +
                                       no_admin["organization_name"].get<std::string>() + "'"),
            0);
}

TEST_F(OrganizationsOutletsTest, OnboardingThatFailsPartWayLeavesNothing) {
  // One field of an otherwise valid body is replaced by value. Only the start of the cause is
  // given, because the rest is the text of the underlying error.
  struct Case {
    std::string name;
    std::string field;
    json value;
    std::string cause_prefix;
  };
  // Each value is one past its limit: 51 characters for a column of 50, and 73 bytes where bcrypt
  // takes at most 72. With values inside the limits the onboarding would succeed and nothing would
  // have to be undone.
  const std::vector<Case> cases = {
      // Passes the checks, but the column holds at most 50 characters: the outlet insert, the
      // last step, fails after the organization and the admin were written.
      {"outlet insert fails", "outlet_timezone", std::string(51, 'z'),
       "failed to create default outlet: "},
      // bcrypt refuses it after the organization was written.
      {"password too long to hash", "admin_password", std::string(73, 'p'),
       "failed to hash password: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tag = Unique("fail");
    json body = OnboardingBody(tag);
    body[c.field] = c.value;
    HttpReply r = Onboard(body);
    EXPECT_EQ(r.status, 500) << r.body;
    json reply = r.Json();
    ASSERT_EQ(reply["errors"].size(), 1u);
    EXPECT_EQ(reply["errors"][0]["code"], "900");
    EXPECT_EQ(reply["errors"][0]["entity"], "organization_service");
    // rfind with position 0 looks only at the start of the string, so it returns 0 when the cause
    // begins with the prefix and npos otherwise.
    EXPECT_EQ(reply["errors"][0]["cause"].get<std::string>().rfind(c.cause_prefix, 0), 0u)
        << reply["errors"][0]["cause"];
    // In the first case the organization and the admin were already inserted when the outlet
    // failed, so zero rows means that all the steps are undone together. In the second only the
    // organization had been written.
    EXPECT_EQ(Count("organizations", "name = 'Org " + tag + "'"), 0);
    EXPECT_EQ(Count("users", "email = 'admin-" + tag + "@example.com'"), 0);
    EXPECT_EQ(Count("outlets", "name = 'Outlet " + tag + "'"), 0);
  }
}

TEST_F(OrganizationsOutletsTest, OnboardingWithATakenAddressCreatesNothing) {
  const std::string first = Unique("dup");
  // Made through the route itself, so the addresses that the cases below reuse follow from the tag
  // in OnboardingBody.
  ASSERT_EQ(Onboard(OnboardingBody(first)).status, 200);

  // The admin address of an existing user.
  json same_admin = OnboardingBody(Unique("dup2"));
  // Only this address collides; the organization's name and e-mail are new, so the refusal can
  // have no other reason.
  same_admin["admin_email"] = "admin-" + first + "@example.com";
  ExpectError(Onboard(same_admin), 500, "900", "organization_service",
              "user with email admin-" + first + "@example.com already exists");
  EXPECT_EQ(
      Count("organizations", "name = '" + same_admin["organization_name"].get<std::string>() + "'"),
      0);

  // The e-mail of an existing organization.
  json same_org = OnboardingBody(Unique("dup3"));
  same_org["organization_email"] = "office-" + first + "@example.com";
  ExpectError(Onboard(same_org), 500, "900", "organization_service",
              "organization with email office-" + first + "@example.com already exists");
  // The admin address of this request was unused, so a row here would mean that the admin was
  // written despite the refused organization.
  EXPECT_EQ(Count("users", "email = '" + same_org["admin_email"].get<std::string>() + "'"), 0);
}

TEST_F(OrganizationsOutletsTest, ConcurrentOnboardingsWithOneAdminAddressCreateOneTenant) {
  const std::string tag = Unique("race");
  const std::string admin_email = "admin-" + tag + "@example.com";
  constexpr int kCallers = 8;
  // Sized before the threads start. Each thread writes only its own element, so no lock is needed,
  // whereas appending from the threads would be a data race.
  std::vector<HttpReply> replies(kCallers);
  std::vector<std::thread> threads;
  for (int i = 0; i < kCallers; ++i) {
    // i is captured by value because the loop goes on changing it while the threads run. The other
    // variables outlive the threads, which are joined below, and can be captured by reference.
    threads.emplace_back([&, i] {
      // The suffix gives every caller its own organization name, organization e-mail and outlet
      // name. The admin address set below is the one value they share, so it alone can cause a
      // refusal.
      json body = OnboardingBody(tag + "-" + std::to_string(i));
      body["admin_email"] = admin_email;
      replies[i] = Onboard(body);
    });
  }
  // The replies may only be read after every thread has finished; the checks then run on the main
  // thread.
  for (auto& t : threads) t.join();

  int succeeded = 0;
  for (const HttpReply& r : replies) {
    if (r.status == 200) {
      ++succeeded;
      continue;
    }
    // Whether the read before the write or the unique index caught it, the reply is the same.
    ExpectError(r, 500, "900", "organization_service",
                "user with email " + admin_email + " already exists");
  }
  // One of the eight callers wins and the other seven have passed through ExpectError above.
  EXPECT_EQ(succeeded, 1);
  EXPECT_EQ(Count("users", "email = '" + admin_email + "'"), 1);
  // The pattern covers the names of all eight callers, so a count of 1 shows that no loser left an
  // organization behind.
  EXPECT_EQ(Count("organizations", "name LIKE 'Org " + tag + "-%'"), 1);
  EXPECT_EQ(Count("outlets", "name LIKE 'Outlet " + tag + "-%'"), 1);
}

TEST_F(OrganizationsOutletsTest, OutletListPagesInAStableOrder) {
  Tenant a = NewTenant();
  // 24 more outlets, one second apart, so the order is known: the fixture's first.
  Db().Exec(
      "INSERT INTO outlets (organization_id, name, currency, is_active, created_at, updated_at) "
      "SELECT '" +
      a.organization_id +
      "', 'Branch ' || lpad(g::text, 2, '0'), 'USD', true, now() + g * interval '1 second', "
      "now() FROM generate_series(1, 24) AS g");

  // Neither value can be parsed, yet the request is not refused: the page falls back to 1, the
  // limit is the default 10 and all 25 outlets are still counted. A page of 0 does parse and is
  // refused further down.
  HttpReply first = a.client->Get("/api/v1/outlets/list?page=abc&is_active=yes");
  ASSERT_EQ(first.status, 200) << first.body;
  json page1 = first.Json()["data"];
  EXPECT_EQ(Keys(first.body, {"data"}),
            (std::vector<std::string>{"outlets", "total_count", "page", "limit", "total_pages"}));
  EXPECT_EQ(page1["total_count"], 25);
  EXPECT_EQ(page1["page"], 1);
  EXPECT_EQ(page1["limit"], 10);
  // 25 outlets at 10 a page, rounded up, make 3 pages.
  EXPECT_EQ(page1["total_pages"], 3);
  ASSERT_EQ(page1["outlets"].size(), 10u);
  EXPECT_EQ(page1["outlets"][0]["id"], a.outlet_id);
  EXPECT_EQ(page1["outlets"][1]["name"], "Branch 01");
  for (const json& o : page1["outlets"]) {
    // The rows were inserted without a business type, and this route still shows "restaurant",
    // where the onboarding reply shows "".
    EXPECT_EQ(o["business_type"], "restaurant");
    EXPECT_TRUE(o["phone_number"].is_null());
    EXPECT_EQ(o["address"], "");  // stored without one
  }

  json page3 = a.client->Get("/api/v1/outlets/list?page=3&limit=10").Json()["data"];
  // Position 0 is the fixture's outlet and position n is Branch n. Page 3 skips 20 rows and so
  // holds Branch 20 to Branch 24, five rows with Branch 24 at index 4.
  ASSERT_EQ(page3["outlets"].size(), 5u);
  EXPECT_EQ(page3["outlets"][4]["name"], "Branch 24");
  // A page past the end is no error: it gives an empty array, not null, and the full count.
  json page4 = a.client->Get("/api/v1/outlets/list?page=4&limit=10").Json()["data"];
  EXPECT_EQ(page4["outlets"], json::array());
  EXPECT_EQ(page4["total_count"], 25);

  // The upper bound is inclusive: 100 passes and 101 does not.
  EXPECT_EQ(a.client->Get("/api/v1/outlets/list?limit=100").status, 200);
  ExpectError(a.client->Get("/api/v1/outlets/list?limit=101"), 400, "310", "request",
              "limit cannot exceed 100");
  ExpectError(a.client->Get("/api/v1/outlets/list?page=0"), 400, "310", "request",
              "page must be greater than 0");
  ExpectError(a.client->Get("/api/v1/outlets/list?business_type=hotel"), 400, "310", "request",
              "invalid business type");

  // Another organization sees only its own; one without outlets reports one page.
  Tenant b = NewTenant();
  Db().Exec("DELETE FROM outlets WHERE organization_id = '" + b.organization_id + "'");
  // The query names the other organization, which has 25 outlets. An empty result shows that the
  // parameter is ignored in favour of the signed-in user's organization.
  json empty =
      b.client->Get("/api/v1/outlets/list?organization_id=" + a.organization_id).Json()["data"];
  EXPECT_EQ(empty["outlets"], json::array());
  EXPECT_EQ(empty["total_count"], 0);
  // The organizations route differs here: with no match it reports 0 pages.
  EXPECT_EQ(empty["total_pages"], 1);
}

TEST_F(OrganizationsOutletsTest, OutletGetAndUpdate) {
  Tenant a = NewTenant();
  const std::string path = "/api/v1/outlets/" + a.outlet_id;

  HttpReply got = a.client->Get(path);
  ASSERT_EQ(got.status, 200) << got.body;
  EXPECT_EQ(got.Json()["data"]["id"], a.outlet_id);
  EXPECT_EQ(got.Json()["data"]["name"], a.outlet_name);

  // The rate is made non-zero first. If the update took a zero for an absent field, 0.5 would
  // remain and the check below would catch it.
  Db().Exec("UPDATE outlets SET tax_rate = 0.5 WHERE id = '" + a.outlet_id + "'");
  HttpReply updated =
      a.client->Put(path, json{{"name", "Renamed"},
                               {"address", "2 Pier"},
                               {"tax_rate", 0},
                               {"is_active", false},
                               {"organization_id", util::Uuid::NewV4().ToString()}});
  ASSERT_EQ(updated.status, 200) << updated.body;
  json outlet = updated.Json()["data"];
  EXPECT_EQ(outlet["name"], "Renamed");
  EXPECT_EQ(outlet["address"], "2 Pier");
  EXPECT_EQ(outlet["tax_rate"].get<double>(), 0.0);  // a present zero replaces the rate
  EXPECT_EQ(outlet["is_active"], false);
  // The body carried a random organization_id; the outlet must stay with its owner, both in the
  // reply and in the row.
  EXPECT_EQ(outlet["organization_id"], a.organization_id);
  EXPECT_EQ(Count("outlets", "id = '" + a.outlet_id +
                                 "' AND name = 'Renamed' AND address = '2 Pier' AND tax_rate = 0 "
                                 "AND is_active = false AND organization_id = '" +
                                 a.organization_id + "'"),
            1);

  // A phone number has no column: only updated_at moves.
  const std::string before = OutletRow(a.outlet_id);
  HttpReply phone = a.client->Put(path, json{{"phone_number", "+14155550100"}});
  ASSERT_EQ(phone.status, 200) << phone.body;
  const std::string after = OutletRow(a.outlet_id);
  // Drops the last field, updated_at, from both texts. The search starts at size - 2 to step over
  // the closing bar: in "A|B|T|", of size 6, it starts at index 4, finds the bar at 3 and leaves
  // "A|B".
  EXPECT_EQ(before.substr(0, before.rfind('|', before.size() - 2)),
            after.substr(0, after.rfind('|', after.size() - 2)));
  // The parts before the timestamp are equal, so a difference in the whole text can only come from
  // updated_at.
  EXPECT_NE(before, after);

  // 1 is still allowed and 1.0001 is not, so the upper bound is inclusive.
  EXPECT_EQ(a.client->Put(path, json{{"tax_rate", 1}}).status, 200);
  ExpectError(a.client->Put(path, json{{"tax_rate", 1.0001}}), 400, "310", "request",
              "tax rate must be between 0 and 1");
  // A body that cannot be bound gives code 310 here, while the organization routes answer 303 for
  // the same cause text.
  ExpectError(a.client->Put(path, json{{"tax_rate", "high"}}), 400, "310", "request",
              "Invalid request body");
  ExpectError(a.client->Put(path, Body("")), 400, "310", "request", "Invalid request body");
  ExpectError(a.client->Get("/api/v1/outlets/not-a-uuid"), 400, "310", "request",
              "Invalid outlet ID");
  ExpectError(a.client->Put("/api/v1/outlets/123", json{{"name", "x"}}), 400, "310", "request",
              "Invalid outlet ID");
  // A well-formed id with no row gets past the format check and fails in the service, hence 500
  // and 900 where a malformed id gives 400 and 310.
  ExpectError(a.client->Get("/api/v1/outlets/" + util::Uuid::NewV4().ToString()), 500, "900",
              "outlet_service", "outlet not found: record not found");
}

TEST_F(OrganizationsOutletsTest, AnotherOrganizationsOutletIsRefusedAndUnchanged) {
  Tenant a = NewTenant();
  Tenant b = NewTenant();
  const std::string path = "/api/v1/outlets/" + a.outlet_id;
  const std::string before = OutletRow(a.outlet_id);

  ExpectError(b.client->Get(path), 500, "900", "outlet_service",
              "outlet does not belong to the organization");
  ExpectError(b.client->Put(path, json{{"name", "Taken over"}, {"is_active", false}}), 500, "900",
              "outlet_service", "outlet does not belong to the organization");
  // Headers naming the other organization change nothing on a guarded route.
  ExpectError(b.client->Get(path, {{"x_organization_id", a.organization_id}}), 500, "900",
              "outlet_service", "outlet does not belong to the organization");
  // The text includes updated_at, so this also shows that the refused update did not even touch
  // the timestamp.
  EXPECT_EQ(OutletRow(a.outlet_id), before);

  // A cashier may not use the outlet routes at all.
  Tenant c = NewTenant("cashier");
  // The outlet is the cashier's own, so the 403 comes from the role and not from ownership.
  // Without any token the reply is 401, as the next line checks.
  EXPECT_EQ(c.client->Get("/api/v1/outlets/" + c.outlet_id).status, 403);
  EXPECT_EQ(TestClient(Port()).Get("/api/v1/outlets/list").status, 401);
}

TEST_F(OrganizationsOutletsTest, SuperAdminListsOrganizationsWithPagingAndSearch) {
  auto root = SuperAdmin();
  const std::string name = Unique("Paged Org");
  // The three rows share one name and are created one second apart, so their order is known; only
  // the last is on the enterprise plan.
  for (int i = 0; i < 3; ++i) {
    Db().Exec("INSERT INTO organizations (name, plan_type, created_at, updated_at) VALUES ('" +
              name + "', '" + (i == 2 ? "enterprise" : "basic") + "', now() + " +
              std::to_string(i) + " * interval '1 second', now())");
  }
  // The search compares the whole name.
  HttpReply r = root->Get("/api/v1/organizations?search=" + name + "&limit=2");
  ASSERT_EQ(r.status, 200) << r.body;
  json data = r.Json()["data"];
  EXPECT_EQ(Keys(r.body, {"data"}), (std::vector<std::string>{"organizations", "total_count",
                                                              "page", "limit", "total_pages"}));
  EXPECT_EQ(data["total_count"], 3);
  EXPECT_EQ(data["total_pages"], 2);
  EXPECT_EQ(data["organizations"].size(), 2u);
  json second =
      root->Get("/api/v1/organizations?search=" + name + "&limit=2&page=2").Json()["data"];
  ASSERT_EQ(second["organizations"].size(), 1u);
  // With two rows a page, the second page holds just the newest row, the enterprise one, so the
  // list runs from oldest to newest.
  EXPECT_EQ(second["organizations"][0]["plan_type"], "enterprise");
  // The insert gave no e-mail, and the NULL is shown as null, unlike the empty string that
  // onboarding can store.
  EXPECT_TRUE(second["organizations"][0]["email"].is_null());

  json enterprise =
      root->Get("/api/v1/organizations?search=" + name + "&plan_type=enterprise").Json()["data"];
  EXPECT_EQ(enterprise["total_count"], 1);
  // The first 9 characters are "Paged Org", the name without its random part. A prefix or
  // substring search would find the three rows; a comparison of the whole name finds none.
  json part = root->Get("/api/v1/organizations?search=" + name.substr(0, 9)).Json()["data"];
  EXPECT_EQ(part["total_count"], 0);
  EXPECT_EQ(part["total_pages"], 0);

  // As with the outlet list, a limit that is not a number falls back to 10, while a numeric 0 is
  // refused.
  EXPECT_EQ(root->Get("/api/v1/organizations?limit=zz").Json()["data"]["limit"], 10);
  ExpectError(root->Get("/api/v1/organizations?limit=0"), 400, "310", "request",
              "limit must be between 1 and 100");
  ExpectError(root->Get("/api/v1/organizations?page=0"), 400, "310", "request",
              "page must be at least 1");
  ExpectError(root->Get("/api/v1/organizations?plan_type=gold"), 400, "310", "request",
              "invalid plan_type");
}

TEST_F(OrganizationsOutletsTest, SuperAdminGetsUpdatesAndDeletesAnOrganization) {
  auto root = SuperAdmin();
  const std::string tag = Unique("adm");
  HttpReply created = Onboard(OnboardingBody(tag));
  ASSERT_EQ(created.status, 200) << created.body;
  const std::string id = created.Json()["data"]["organization"]["id"];
  const std::string path = "/api/v1/organizations/" + id;
  const std::string other = Unique("other");
  // The second organization exists only to own an address that the update below can collide with.
  ASSERT_EQ(Onboard(OnboardingBody(other)).status, 200);

  HttpReply got = root->Get(path);
  ASSERT_EQ(got.status, 200) << got.body;
  EXPECT_EQ(got.Json()["data"]["name"], "Org " + tag);

  // An empty phone number is a value to store, not a field to skip. The e-mail is left out, and
  // the row check below makes sure that it keeps its old value.
  HttpReply updated = root->Put(
      path, json{{"name", "Renamed " + tag}, {"phone_number", ""}, {"plan_type", "basic"}});
  ASSERT_EQ(updated.status, 200) << updated.body;
  EXPECT_EQ(updated.Json()["data"]["name"], "Renamed " + tag);
  EXPECT_EQ(updated.Json()["data"]["phone_number"], "");
  EXPECT_EQ(Count("organizations", "id = '" + id + "' AND name = 'Renamed " + tag +
                                       "' AND phone_number = '' AND plan_type = 'basic' AND "
                                       "email = 'office-" +
                                       tag + "@example.com'"),
            1);

  // Its own address again is no conflict; another organization's is.
  EXPECT_EQ(root->Put(path, json{{"email", "office-" + tag + "@example.com"}}).status, 200);
  ExpectError(root->Put(path, json{{"email", "office-" + other + "@example.com"}}), 500, "900",
              "organization_service",
              "organization with email office-" + other + "@example.com already exists");
  // An update without fields is refused with 303. A name of only a space counts as given but empty
  // and gets 310 below.
  ExpectError(root->Put(path, json::object()), 400, "303", "request",
              "at least one field must be provided for update");
  ExpectError(root->Put(path, Body("[1]")), 400, "303", "request", "Invalid request body");
  ExpectError(root->Put(path, json{{"name", " "}}), 400, "310", "request", "name cannot be empty");
  ExpectError(root->Get("/api/v1/organizations/nope"), 400, "310", "request",
              "Invalid organization ID");

  HttpReply deleted = root->Delete(path);
  ASSERT_EQ(deleted.status, 200) << deleted.body;
  // The extra parentheses are needed because the preprocessor would otherwise split the macro's
  // arguments at the comma inside the braces.
  EXPECT_EQ(deleted.Json()["data"], (json{{"message", "Organization deleted successfully"}}));
  EXPECT_EQ(Count("organizations", "id = '" + id + "'"), 0);
  // Its outlet and admin stay.
  EXPECT_EQ(Count("outlets", "organization_id = '" + id + "'"), 1);
  EXPECT_EQ(Count("users", "organization_id = '" + id + "'"), 1);

  // Once the row is gone, get, delete and update give the same error, so a repeated delete does
  // not count as a success.
  ExpectError(root->Get(path), 500, "900", "organization_service",
              "organization not found: record not found");
  ExpectError(root->Delete(path), 500, "900", "organization_service",
              "organization not found: record not found");
  ExpectError(root->Put(path, json{{"name", "x"}}), 500, "900", "organization_service",
              "organization not found: record not found");
}

TEST_F(OrganizationsOutletsTest, OrganizationRoutesAreForTheSuperAdministratorOnly) {
  Tenant manager = NewTenant("manager");
  Tenant admin = NewTenant("admin");
  // This is the manager's own organization and a foreign one for the admin, so a 403 for both
  // shows that belonging to it gives no access to these routes.
  const std::string path = "/api/v1/organizations/" + manager.organization_id;
  for (Tenant* t : {&manager, &admin}) {
    EXPECT_EQ(t->client->Get("/api/v1/organizations").status, 403);
    EXPECT_EQ(t->client->Get(path).status, 403);
    EXPECT_EQ(t->client->Put(path, json{{"name", "Mine"}}).status, 403);
    EXPECT_EQ(t->client->Delete(path).status, 403);
  }
  EXPECT_EQ(TestClient(Port()).Get("/api/v1/organizations").status, 401);
  // The row still exists under its old name, so neither a refused update nor a refused delete took
  // effect before the 403 was sent.
  EXPECT_EQ(Count("organizations", "id = '" + manager.organization_id + "' AND name = 'Org'"), 1);
}

}  // namespace
}  // namespace korvel::testing
