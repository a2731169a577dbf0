/*
 * Gives till tests the steps of a shift as short helpers. Products, payment methods, outlets and
 * staff users go straight into the database; registers, sessions, orders, payments, cash movements
 * and closes go through the HTTP routes. Ids link the steps, so order matters: a register before
 * its session, an open session before the orders and payments naming it. Helpers returning an
 * HttpReply leave the status to the caller, so refusals can be tested; the others throw or fail
 * the test when their request is refused.
 */
#pragma once

// Registers, sessions and till staff driven through their routes, on top of the settlement
// fixture's rows written straight into the database.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "internal/util/password.h"
#include "tests/e2e/settlement_fixture.h"
#include "tests/support/seed.h"

namespace korvel::testing {

// Has no data members: the helpers are static and work on their arguments plus the inherited Db()
// and Port(), so lambdas and threads can call them without `this`.
class RegisterSuite : public SettlementSuite {
 protected:
  using json = nlohmann::json;

  // A product of the tenant at `price`, in a category of its own.
  static std::string Product(const Tenant& t, const std::string& name, const std::string& price) {
    const util::Uuid organization = Id(t.organization_id);
    // Eight characters of a fresh UUID keep category names apart when one tenant gets several
    // products.
    const auto category = Seed(Db(), CategoryRow(organization, "C " + Uuid().substr(0, 8)));
    return Seed(Db(), ProductRow(organization, category.id, name, std::stod(price))).id.ToString();
  }

  static std::string Method(const Tenant& t, const std::string& type, const std::string& name) {
    const std::string id = Uuid();
    // The values go into the SQL text as they are, so `name` and `type` must hold no single quote.
    Db().Exec(
        "INSERT INTO payment_methods (id, organization_id, name, type, is_active, created_at, "
        "updated_at) VALUES ('" +
        id + "', '" + t.organization_id + "', '" + name + "', '" + type + "', true, now(), now())");
    return id;
  }

  // A second outlet of the tenant's organization.
  static std::string NewOutlet(const Tenant& t) {
    const std::string id = Uuid();
    Db().Exec(
        "INSERT INTO outlets (id, organization_id, name, currency, is_active, created_at, "
        "updated_at) VALUES ('" +
        id + "', '" + t.organization_id + "', 'Outlet " + id.substr(0, 8) +
        "', 'USD', true, now(), now())");
    return id;
  }

  // A register of the outlet (the tenant's own by default), created through the route.
  static std::string NewRegister(const Tenant& t, const std::string& outlet = "") {
    // The UUID in the name matters: register names are unique within an outlet, and the route
    // answers 409 to a repeat.
    HttpReply r = t.client->Post(
        "/api/v1/registers",
        json{{"outlet_id", outlet.empty() ? t.outlet_id : outlet}, {"name", "Till " + Uuid()}});
    if (r.status != 200) throw std::runtime_error("register not created: " + r.body);
    return r.Json()["data"]["id"];
  }

  static HttpReply Open(const TestClient& c, const std::string& register_id, double opening) {
    return c.Post("/api/v1/registers/" + register_id + "/open", json{{"opening_float", opening}});
  }
  // An open session of a new register of the tenant's outlet.
  static std::string OpenSession(const Tenant& t, double opening = 0,
                                 const std::string& outlet = "") {
    // A new register per call, because a register holds at most one open session; several calls
    // thus give several open sessions in one outlet.
    HttpReply r = Open(*t.client, NewRegister(t, outlet), opening);
    if (r.status != 200) throw std::runtime_error("session not opened: " + r.body);
    return r.Json()["data"]["id"];
  }

  // Lines of an order: product and quantity.
  using Lines = std::vector<std::pair<std::string, int>>;
  static json OrderBody(const std::string& outlet, const Lines& lines, const std::string& session) {
    json items = json::array();
    for (const auto& [product, quantity] : lines) {
      items.push_back({{"product_id", product}, {"quantity", quantity}});
    }
    json body = {{"outlet_id", outlet}, {"order_type", "takeout"}, {"order_items", items}};
    // With no session the key is left out instead of sent empty, which makes an order outside any
    // session.
    if (!session.empty()) body["register_session_id"] = session;
    return body;
  }
  static HttpReply TakeOrder(const TestClient& c, const std::string& outlet, const Lines& lines,
                             const std::string& session) {
    return c.Post("/api/v1/orders", OrderBody(outlet, lines, session));
  }
  // The order taken on `session` (its reply's data); the test fails when it is refused.
  static json Order(const Tenant& t, const Lines& lines, const std::string& session) {
    HttpReply r = TakeOrder(*t.client, t.outlet_id, lines, session);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json()["data"];
  }

  // Without `session` the request names none, and the payment then takes the session of its order,
  // if that has one.
  static HttpReply PayOn(const TestClient& c, const std::string& order, const std::string& method,
                         double amount, const std::string& session = "") {
    json body = {{"order_id", order}, {"payment_method_id", method}, {"amount", amount}};
    if (!session.empty()) body["register_session_id"] = session;
    return c.Post("/api/v1/payments", body);
  }
  static std::string Paid(const Tenant& t, const std::string& order, const std::string& method,
                          double amount, const std::string& session = "") {
    HttpReply r = PayOn(*t.client, order, method, amount, session);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.status == 200 ? r.Json()["data"]["id"].get<std::string>() : "";
  }

  // The default reason is there because the route refuses a blank one with 400.
  static HttpReply Move(const TestClient& c, const std::string& session, const std::string& type,
                        double amount, const std::string& reason = "till") {
    return c.Post("/api/v1/register-sessions/" + session + "/cash-movements",
                  json{{"type", type}, {"amount", amount}, {"reason", reason}});
  }
  static HttpReply Close(const TestClient& c, const std::string& session, double counted) {
    return c.Post("/api/v1/register-sessions/" + session + "/close",
                  json{{"counted_cash", counted}, {"notes", "end of day"}});
  }
  // The report of a session as GET answers it.
  static json Report(const Tenant& t, const std::string& session) {
    // Live figures while the session is open, the stored Z report once it is closed.
    HttpReply r = t.client->Get("/api/v1/register-sessions/" + session);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json()["data"]["report"];
  }

  // A signed-in user of the tenant's organization with `role`, assigned to `outlet` (none when
  // empty).
  static std::unique_ptr<TestClient> StaffUser(const Tenant& t, const std::string& role,
                                               const std::string& outlet) {
    const std::string id = Uuid();
    const std::string email = role + "-" + id.substr(0, 8) + "@example.com";
    auto hash = util::password::Hash("staff-pass-1");
    if (!hash) throw std::runtime_error("hash failed");
    Db().Exec(
        "INSERT INTO users (id, organization_id, outlet_id, name, email, password_hash, role, "
        "is_active, created_at, updated_at) VALUES ('" +
        id + "', '" + t.organization_id + "', " + (outlet.empty() ? "NULL" : "'" + outlet + "'") +
        ", 'Staff', '" + email + "', '" + *hash + "', '" + role + "', true, now(), now())");
    // A client of its own keeps this user's token apart from the one `t.client` carries.
    auto client = std::make_unique<TestClient>(Port());
    HttpReply login =
        client->Post("/api/v1/auth/login", json{{"email", email}, {"password", "staff-pass-1"}});
    if (login.status != 200) throw std::runtime_error("login failed: " + login.body);
    client->SetToken(login.Json()["data"]["token"].get<std::string>());
    return client;
  }

  // Runs fn(i) for i in [0, n) on n threads started together.
  template <class Fn>
  static void Together(int n, Fn fn) {
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    threads.reserve(n);
    for (int i = 0; i < n; ++i) {
      // `i` is copied because the loop goes on changing it; `go` and `fn` are shared by reference.
      // An exception leaving `fn` would end the process, so failures are reported through EXPECT_
      // or counters.
      threads.emplace_back([&, i] {
        while (!go.load()) std::this_thread::yield();
        fn(i);
      });
    }
    // Released once the last thread exists, so that the calls overlap instead of running while
    // threads are still being created.
    go = true;
    // Joining before the return keeps `go` and `fn` alive for the threads, and lets the caller
    // read what they wrote without a lock.
    for (auto& th : threads) th.join();
  }
};

}  // namespace korvel::testing
