// The till setting and the close under conditions a client cannot produce through the routes:
// a setting row holding something other than a list of roles, many admins setting it at once,
// and a close that fails after it drew its Z number.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/register_fixture.h"

namespace korvel::testing {
namespace {

using nlohmann::json;

class TillReliabilityTest : public RegisterSuite {};

// Only a list of role texts lets anyone in; any other stored shape admits nobody and reads as
// no roles, and admins and managers are never affected.
TEST_F(TillReliabilityTest, ASettingThatIsNoListOfRolesAdmitsNobody) {
  Tenant t = NewTenant();
  auto cashier = StaffUser(t, "cashier", t.outlet_id);
  auto manager = StaffUser(t, "manager", t.outlet_id);
  struct Case {
    std::string stored;
    bool admits;
    json roles;  // as GET /organization/till-access answers them
  };
  const std::vector<Case> cases = {
      {R"({"cashier": true})", false, json::array()},
      {R"("cashier")", false, json::array()},
      {"42", false, json::array()},
      {"null", false, json::array()},
      {R"(["CASHIER"])", false, json::array()},
      {R"(["manager", "superadmin"])", false, json::array()},
      {R"([7, "cashier", {"a": 1}])", true, json::array({"cashier"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Db().Exec("DELETE FROM organization_settings WHERE organization_id = '" + t.organization_id +
              "'");
    Db().Exec(
        "INSERT INTO organization_settings (id, organization_id, key, value, created_at, "
        "updated_at) VALUES (gen_random_uuid(), '" +
        t.organization_id + "', 'till_staff_roles', '" + c.stored + "'::jsonb, now(), now())");
    EXPECT_EQ(cashier->Get("/api/v1/products").status, c.admits ? 200 : 403);
    EXPECT_EQ(manager->Get("/api/v1/products").status, 200);
    HttpReply read = t.client->Get("/api/v1/organization/till-access");
    ASSERT_EQ(read.status, 200) << read.body;
    EXPECT_EQ(read.Json()["data"]["till_staff_roles"], c.roles);
  }
  // Another organization's setting admits nobody here.
  Tenant other = NewTenant();
  ASSERT_EQ(other.client
                ->Put("/api/v1/organization/till-access",
                      json{{"till_staff_roles", {"cashier", "waiter"}}})
                .status,
            200);
  Db().Exec("DELETE FROM organization_settings WHERE organization_id = '" + t.organization_id +
            "'");
  EXPECT_EQ(cashier->Get("/api/v1/products").status, 403);
}

// Admins setting the roles at once: every write answers, one row remains, holding one of them.
TEST_F(TillReliabilityTest, ConcurrentSettingsLeaveOneRow) {
  Tenant t = NewTenant();
  const std::vector<json> lists = {json::array(), json::array({"cashier"}), json::array({"waiter"}),
                                   json::array({"cashier", "waiter"})};
  std::atomic<int> ok{0};
  Together(16, [&](int i) {
    HttpReply r = t.client->Put("/api/v1/organization/till-access",
                                json{{"till_staff_roles", lists[i % lists.size()]}});
    if (r.status == 200) ++ok;
  });
  EXPECT_EQ(ok.load(), 16);
  EXPECT_EQ(Db().Count("SELECT count(*) FROM organization_settings WHERE organization_id = '" +
                       t.organization_id + "'"),
            1);
  const json stored =
      t.client->Get("/api/v1/organization/till-access").Json()["data"]["till_staff_roles"];
  EXPECT_NE(std::find(lists.begin(), lists.end(), stored), lists.end()) << stored.dump();
}

// A close that fails once it has drawn its Z number gives the number back: the session stays
// open with nothing frozen, and the next close of the outlet takes the same number.
TEST_F(TillReliabilityTest, AFailedCloseLeavesNoGapInTheZNumbers) {
  Tenant t = NewTenant();
  const std::string s = OpenSession(t, 10);
  Db().Exec(
      "CREATE OR REPLACE FUNCTION fail_marked_close() RETURNS trigger LANGUAGE plpgsql AS $$ "
      "BEGIN IF NEW.notes = 'fail here' THEN RAISE EXCEPTION 'disk full'; END IF; "
      "RETURN NEW; END $$");
  Db().Exec(
      "CREATE TRIGGER fail_marked_close BEFORE UPDATE ON register_sessions FOR EACH ROW "
      "EXECUTE FUNCTION fail_marked_close()");
  HttpReply failed = t.client->Post("/api/v1/register-sessions/" + s + "/close",
                                    json{{"counted_cash", 10}, {"notes", "fail here"}});
  EXPECT_EQ(failed.status, 500) << failed.body;
  EXPECT_EQ(Code(failed), "internal_error");
  EXPECT_TRUE(Cause(failed).starts_with("failed to close register session: ")) << failed.body;
  json row = Row("register_sessions", s);
  EXPECT_EQ(row["status"], "open");
  EXPECT_TRUE(row["z_number"].is_null());
  EXPECT_TRUE(row["z_report"].is_null());
  EXPECT_EQ(Db().Count("SELECT count(*) FROM register_outlet_counters WHERE outlet_id = '" +
                       t.outlet_id + "'"),
            0);

  HttpReply closed = Close(*t.client, s, 10);
  ASSERT_EQ(closed.status, 200) << closed.body;
  EXPECT_EQ(closed.Json()["data"]["z_number"], 1);
  HttpReply next = Close(*t.client, OpenSession(t, 0), 0);
  ASSERT_EQ(next.status, 200) << next.body;
  EXPECT_EQ(next.Json()["data"]["z_number"], 2);
  Db().Exec("DROP TRIGGER fail_marked_close ON register_sessions");
}

}  // namespace
}  // namespace korvel::testing
