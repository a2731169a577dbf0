// Till staff: an organization lists the roles (cashier, waiter) that may ring sales; listed
// roles then use the till's routes, at the registers of their own outlet for the drawer, while
// voids, refunds and the catalog stay with admins and managers.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/register_fixture.h"
#include "tests/reliability/probe_routes.h"

namespace korvel::testing {
namespace {

using nlohmann::json;

// Checks over HTTP how the organization's list of till roles decides what staff may do. The tests
// create an organization and its staff users through the suite's helpers, change the list with
// SetRoles as the admin, and then send requests with the staff users' own clients. GuardRefused
// separates a refusal by role from later ones, such as the 422 for a register of another outlet.
// The tests share one server but each works on its own tenant, so the list set in one does not
// reach another.
class TillStaffTest : public RegisterSuite {
 protected:
  // A route of the matrix; `till` when listed roles may use it.
  struct Route {
    std::string method;
    // Path and body may hold placeholders such as {order}, which FillIds replaces from the ids map
    // just before sending.
    std::string path;
    std::string body;
    bool till;
  };

  // Sent with the tenant's admin client. The new list replaces the old one, so an empty array
  // takes the access back. The roles are raw JSON so that a test can also send a list the server
  // must refuse.
  static HttpReply SetRoles(const Tenant& t, const json& roles) {
    return t.client->Put("/api/v1/organization/till-access", json{{"till_staff_roles", roles}});
  }

  // Refused by the role guard, not by anything behind it.
  static bool GuardRefused(const HttpReply& r) {
    // The status alone is not enough, since code behind the guard could answer 403 too. The quotes
    // in the search text make it match a whole JSON string, not part of a longer one.
    return r.status == 403 && r.body.find("\"auth_error\"") != std::string::npos;
  }
};

TEST_F(TillStaffTest, ListedRolesUseTheTillRoutesAndNothingElse) {
  Tenant t = NewTenant();
  const std::string tea = Product(t, "Tea", "2.00");
  const std::string cash = Method(t, "cash", "Cash");
  const std::string till = NewRegister(t);
  std::map<std::string, std::string> ids = {{"outlet", t.outlet_id},
                                            {"organization", t.organization_id},
                                            {"product", tea},
                                            {"payment_method", cash},
                                            {"register", till}};
  ids["category"] =
      Db().Exec("SELECT category_id FROM products WHERE id = '" + tea + "'")[0][0].c_str();
  ids["customer"] =
      t.client->Post("/api/v1/customers", json{{"name", "Regular"}}).Json()["data"]["id"];
  const std::string session = OpenSession(t, 0);
  ids["session"] = session;
  // This order takes the matrix's additions and payments, while {payment} comes from a second
  // order paid in full. Listed callers run the till routes three times, and each run adds a 2.00
  // tea and pays 1. At list price 2.00 is owed at first, then 3.00, 4.00 and 5.00 after the runs,
  // so the order never becomes fully paid.
  json order = Order(t, {{tea, 1}}, session);
  ids["order"] = order["id"];
  ids["payment"] = Paid(t, Order(t, {{tea, 1}}, session)["id"], cash, 2);

  const std::string order_body = R"({"outlet_id":"{outlet}","order_type":"takeout",)"
                                 R"("register_session_id":"{session}",)"
                                 R"("order_items":[{"product_id":"{product}","quantity":1}]})";
  const std::vector<Route> routes = {
      {"GET", "/api/v1/products", "", true},
      {"GET", "/api/v1/products/{product}", "", true},
      {"GET", "/api/v1/categories", "", true},
      {"GET", "/api/v1/categories/{category}", "", true},
      {"GET", "/api/v1/payment-methods/organization/{organization}/active", "", true},
      {"GET", "/api/v1/customers", "", true},
      {"GET", "/api/v1/customers/{customer}", "", true},
      {"POST", "/api/v1/customers", R"({"name":"Guest"})", true},
      {"POST", "/api/v1/orders", order_body, true},
      {"GET", "/api/v1/orders", "", true},
      {"GET", "/api/v1/orders/{order}", "", true},
      {"PUT", "/api/v1/orders/{order}", R"({"table_number":"7"})", true},
      {"POST", "/api/v1/orders/{order}/add-items",
       R"({"order_items":[{"product_id":"{product}","quantity":1}]})", true},
      {"PUT", "/api/v1/orders/{order}/customer", R"({"customer_id":"{customer}"})", true},
      {"POST", "/api/v1/payments",
       R"({"order_id":"{order}","payment_method_id":"{payment_method}","amount":1})", true},
      {"POST", "/api/v1/register-sessions/{session}/cash-movements",
       R"({"type":"pay_in","amount":1,"reason":"float top-up"})", true},
      {"GET", "/api/v1/register-sessions", "", true},
      {"GET", "/api/v1/register-sessions/{session}", "", true},
      // Staff only, whatever the setting.
      {"POST", "/api/v1/orders/void", R"({"order_id":"{order}","reason":"x","type":"ALL"})", false},
      {"POST", "/api/v1/orders/{order}/refund", R"({"refund_amount":1,"reason":"x"})", false},
      {"POST", "/api/v1/payments/{payment}/refund", R"({"refund_amount":1,"reason":"x"})", false},
      {"POST", "/api/v1/products", R"({"category_id":"{category}","name":"X","price":1})", false},
      {"PUT", "/api/v1/products/{product}", R"({"name":"X"})", false},
      {"DELETE", "/api/v1/products/{product}", "", false},
      {"POST", "/api/v1/categories", R"({"name":"X"})", false},
      {"PUT", "/api/v1/customers/{customer}", R"({"name":"X"})", false},
      {"POST", "/api/v1/inventory/adjust",
       R"({"product_id":"{product}","outlet_id":"{outlet}","delta":1,"reason":"x"})", false},
      {"POST", "/api/v1/registers", R"({"outlet_id":"{outlet}","name":"X"})", false},
      {"GET", "/api/v1/registers", "", false},
      {"GET", "/api/v1/organization/till-access", "", false},
  };
  // Both belong to the outlet of the open session's register, so the cash movement route does not
  // refuse them for their outlet. The same two clients are used under all the settings.
  auto cashier = StaffUser(t, "cashier", t.outlet_id);
  auto waiter = StaffUser(t, "waiter", t.outlet_id);
  struct Caller {
    std::string role;
    const TestClient* client;
  };
  const std::vector<Caller> callers = {{"cashier", cashier.get()}, {"waiter", waiter.get()}};

  // Each setting applies from the next request on: the guard reads it with the user row.
  const std::vector<json> settings = {json::array(), json::array({"cashier"}),
                                      json::array({"cashier", "waiter"}), json::array()};
  // With 18 till routes and 12 staff-only ones, four settings and two callers make 240 requests.
  // Only 54 may answer 200: the cashier's till routes under the second setting and both callers'
  // under the third. The last, empty setting shows that access is withdrawn again.
  for (const auto& setting : settings) {
    ASSERT_EQ(SetRoles(t, setting).status, 200);
    for (const auto& caller : callers) {
      bool listed = false;
      for (const auto& role : setting) listed = listed || role == caller.role;
      for (const auto& route : routes) {
        SCOPED_TRACE(setting.dump() + " " + caller.role + ": " + route.method + " " + route.path);
        HttpReply r = caller.client->Send(route.method, FillIds(route.path, ids),
                                          Body(FillIds(route.body, ids)));
        if (listed && route.till) {
          EXPECT_EQ(r.status, 200) << r.body;
        } else {
          EXPECT_TRUE(GuardRefused(r)) << r.status << ": " << r.body;
        }
      }
    }
  }
}

// The drawer belongs to the outlet: a listed cashier opens, moves cash on and closes only the
// registers of the outlet their user record names; a cashier with no outlet opens none.
TEST_F(TillStaffTest, TillStaffWorkTheDrawersOfTheirOwnOutletOnly) {
  Tenant t = NewTenant();
  ASSERT_EQ(SetRoles(t, json::array({"cashier"})).status, 200);
  // The second outlet is in the same organization, so the refusals below come from the outlet and
  // not from the tenant.
  const std::string second = NewOutlet(t);
  auto here = StaffUser(t, "cashier", t.outlet_id);
  auto there = StaffUser(t, "cashier", second);
  auto nowhere = StaffUser(t, "cashier", "");

  const std::string till = NewRegister(t);
  // The cashier role is listed, so these two get past the guard; the answer is 422 with its own
  // code, not the guard's 403.
  for (const TestClient* c : {there.get(), nowhere.get()}) {
    HttpReply r = Open(*c, till, 10);
    EXPECT_EQ(r.status, 422) << r.body;
    EXPECT_EQ(Code(r), "register_not_at_user_outlet");
    EXPECT_EQ(Cause(r), "register is not at the user's outlet");
  }
  HttpReply opened = Open(*here, till, 10);
  ASSERT_EQ(opened.status, 200) << opened.body;
  const std::string s = opened.Json()["data"]["id"];
  // A UUID in text form: 32 hex digits and 4 hyphens.
  EXPECT_EQ(opened.Json()["data"]["opened_by"].get<std::string>().size(), 36u);
  // Neither call may leave a trace: a stray pay-out would lower the expected cash and show up in
  // the variance checked below.
  EXPECT_EQ(Code(Move(*there, s, "pay_out", 1)), "register_not_at_user_outlet");
  EXPECT_EQ(Code(Close(*there, s, 10)), "register_not_at_user_outlet");
  // Reading sessions is not bound to an outlet.
  EXPECT_EQ(there->Get("/api/v1/register-sessions/" + s).status, 200);
  EXPECT_EQ(Move(*here, s, "pay_out", 1).status, 200);
  HttpReply closed = Close(*here, s, 9);
  ASSERT_EQ(closed.status, 200) << closed.body;
  // The drawer opened with 10 and paid out 1, so 9 is expected and 9 was counted.
  EXPECT_DOUBLE_EQ(closed.Json()["data"]["cash_variance"].get<double>(), 0);
  // Admins and managers work at every outlet.
  EXPECT_EQ(Open(*StaffUser(t, "manager", second), till, 0).status, 200);
}

TEST_F(TillStaffTest, OnlyAdminsReadAndSetTheTillAccess) {
  Tenant t = NewTenant();
  HttpReply empty = t.client->Get("/api/v1/organization/till-access");
  ASSERT_EQ(empty.status, 200) << empty.body;
  // Compares the whole object: before a list is set it reads as an empty array, not null or
  // absent.
  EXPECT_EQ(empty.Json()["data"], (json{{"till_staff_roles", json::array()}}));
  // Sent out of order and with a duplicate; the server stores cashier and waiter once each, in
  // that order.
  HttpReply set = SetRoles(t, json::array({"waiter", "cashier", "cashier"}));
  ASSERT_EQ(set.status, 200) << set.body;
  EXPECT_EQ(set.Json()["data"]["till_staff_roles"], json::array({"cashier", "waiter"}));
  EXPECT_EQ(t.client->Get("/api/v1/organization/till-access").Json()["data"]["till_staff_roles"],
            json::array({"cashier", "waiter"}));

  struct Case {
    std::string name;
    HttpReply reply;
    int status;
    std::string code;
  };
  auto manager = StaffUser(t, "manager", t.outlet_id);
  // The requests are sent while this list is built, in the order written, so the loop below only
  // inspects replies. A list that names manager beside cashier is refused whole. A missing list is
  // a validation error, whereas a string in its place fails as an invalid body.
  const std::vector<Case> cases = {
      {"manager reads", manager->Get("/api/v1/organization/till-access"), 403, ""},
      {"manager sets",
       manager->Put("/api/v1/organization/till-access", json{{"till_staff_roles", json::array()}}),
       403, ""},
      {"another role", SetRoles(t, json::array({"cashier", "manager"})), 400,
       "till_access_validation_failed"},
      {"no list", t.client->Put("/api/v1/organization/till-access", json::object()), 400,
       "till_access_validation_failed"},
      {"not a list",
       t.client->Put("/api/v1/organization/till-access", json{{"till_staff_roles", "cashier"}}),
       400, "till_access_invalid_body"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.reply.status, c.status) << c.reply.body;
    if (!c.code.empty()) {
      EXPECT_EQ(Code(c.reply), c.code);
    }
  }
  // The manager's request carried an empty list, and one of the admin's named cashier but not
  // waiter; had either been stored, the waiter would be missing here.
  EXPECT_EQ(t.client->Get("/api/v1/organization/till-access").Json()["data"]["till_staff_roles"],
            json::array({"cashier", "waiter"}));
}

}  // namespace
}  // namespace korvel::testing
