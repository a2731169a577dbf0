#pragma once

// A running server on a private database, shared by the tests of one suite, and signed-in
// admins of fresh organizations so that the tests of the suite never see each other's rows.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "internal/util/password.h"
#include "internal/util/uuid.h"
#include "tests/support/deployments.h"
#include "tests/support/http_client.h"
#include "tests/support/server_process.h"
#include "tests/support/test_database.h"

namespace korvel::testing {

// An organization with one outlet and a signed-in admin.
struct Tenant {
  std::string organization_id;
  std::string outlet_id;
  std::string outlet_name;
  std::unique_ptr<TestClient> client;  // carries the admin's token
};

// KORVEL_TEST_FRONT picks what the suite's clients talk to: "nginx" puts three instances
// behind nginx, "pgbouncer" runs the server through PgBouncer in transaction mode (whose server
// connections start in another time zone than UTC); unset, one server on the database.
class TenantSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    database_ = new TestDatabase();
    const char* front_env = std::getenv("KORVEL_TEST_FRONT");
    const std::string front = front_env != nullptr ? front_env : "";
    config::Database db = database_->Config();
    if (front == "nginx") {
      balancer_ = new Balancer(db, 3);
      return;
    }
    if (front == "pgbouncer") {
      pooler_ = new PgBouncer(db.port, "America/New_York");
      db = pooler_->Through(db);
    } else if (!front.empty()) {
      throw std::runtime_error("KORVEL_TEST_FRONT must be nginx, pgbouncer or unset: " + front);
    }
    server_ = new ServerProcess(db);
    server_->Start();
  }
  static void TearDownTestSuite() {
    delete balancer_;
    delete server_;
    delete pooler_;
    delete database_;
    balancer_ = nullptr;
    server_ = nullptr;
    pooler_ = nullptr;
    database_ = nullptr;
  }

  static TestDatabase& Db() { return *database_; }
  static int Port() { return balancer_ != nullptr ? balancer_->Port() : server_->Port(); }
  // The server, or the first instance behind nginx.
  static ServerProcess& Server() {
    return balancer_ != nullptr ? balancer_->Instance(0) : *server_;
  }

  // A new organization, outlet and admin (role `role`), signed in through the login route.
  static Tenant NewTenant(const std::string& role = "admin") {
    Tenant t;
    t.organization_id = util::Uuid::NewV4().ToString();
    t.outlet_id = util::Uuid::NewV4().ToString();
    t.outlet_name = "Outlet " + t.outlet_id.substr(0, 8);
    const std::string user_id = util::Uuid::NewV4().ToString();
    const std::string email = "admin-" + user_id.substr(0, 8) + "@example.com";
    const std::string password = "secret-pass-1";
    auto hash = util::password::Hash(password);
    if (!hash) throw std::runtime_error("hash failed: " + hash.error().message);
    Db().Exec("INSERT INTO organizations (id, name, plan_type, created_at, updated_at) VALUES ('" +
              t.organization_id + "', 'Org', 'basic', now(), now())");
    Db().Exec(
        "INSERT INTO outlets (id, organization_id, name, currency, is_active, created_at, "
        "updated_at) VALUES ('" +
        t.outlet_id + "', '" + t.organization_id + "', '" + t.outlet_name +
        "', 'USD', true, now(), now())");
    Db().Exec(
        "INSERT INTO users (id, organization_id, outlet_id, name, email, password_hash, role, "
        "is_active, created_at, updated_at) VALUES ('" +
        user_id + "', '" + t.organization_id + "', '" + t.outlet_id + "', 'Admin', '" + email +
        "', '" + *hash + "', '" + role + "', true, now(), now())");
    t.client = std::make_unique<TestClient>(Port());
    HttpReply login = t.client->Post("/api/v1/auth/login",
                                     nlohmann::json{{"email", email}, {"password", password}});
    if (login.status != 200) throw std::runtime_error("login failed: " + login.body);
    t.client->SetToken(login.Json()["data"]["token"].get<std::string>());
    return t;
  }

 private:
  static inline TestDatabase* database_ = nullptr;
  static inline ServerProcess* server_ = nullptr;
  static inline Balancer* balancer_ = nullptr;
  static inline PgBouncer* pooler_ = nullptr;
};

}  // namespace korvel::testing
