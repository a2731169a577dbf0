#pragma once

// An organization written straight into a database (outlet, admin, a product in stock, a cash
// payment method) and signed in through the service, for the set-ups of several processes.

#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <stdexcept>
#include <string>

#include "internal/util/password.h"
#include "internal/util/uuid.h"
#include "tests/support/http_client.h"
#include "tests/support/seed.h"

namespace korvel::testing {

struct FreshTenant {
  std::string organization_id;
  std::string outlet_id;
  std::string product_id;  // price 2.50, 100000 in stock in the outlet
  std::string payment_method_id;
  std::string token;
};

// `dsn` is the database the service writes to; `client` signs in through the service.
inline FreshTenant MakeTenant(const std::string& dsn, TestClient& client) {
  FreshTenant t;
  auto id = [] { return util::Uuid::NewV4().ToString(); };
  t.organization_id = id();
  t.outlet_id = id();
  t.payment_method_id = id();
  const std::string email = "admin-" + t.organization_id.substr(0, 8) + "@example.com";
  auto hash = util::password::Hash("secret-pass-1");
  if (!hash) throw std::runtime_error("hash failed: " + hash.error().message);
  const std::string& org = t.organization_id;
  auto exec = [&](const std::string& sql) {
    pqxx::connection conn(dsn);
    pqxx::nontransaction tx(conn);
    tx.exec(sql);
  };
  exec("INSERT INTO organizations (id, name, plan_type, created_at, updated_at) VALUES ('" + org +
       "', 'Org', 'basic', now(), now());"
       "INSERT INTO outlets (id, organization_id, name, currency, is_active, created_at, "
       "updated_at) VALUES ('" +
       t.outlet_id + "', '" + org +
       "', 'Main', 'USD', true, now(), now());"
       "INSERT INTO users (id, organization_id, outlet_id, name, email, password_hash, role, "
       "is_active, created_at, updated_at) VALUES ('" +
       id() + "', '" + org + "', '" + t.outlet_id + "', 'Admin', '" + email + "', '" + *hash +
       "', 'admin', true, now(), now())");
  {
    // Prepared statements off: the database may sit behind a pooler in transaction mode.
    auto pool =
        db::Database::Open(dsn, db::PoolOptions{.max_idle = 0, .prepared_statements = false});
    if (!pool) throw std::runtime_error("seeding pool: " + pool.error().message);
    const auto category = Seed(**pool, CategoryRow(Id(org), "Drinks"));
    t.product_id = Seed(**pool, ProductRow(Id(org), category.id, "Tea", 2.5, 1)).id.ToString();
  }
  exec(
      "INSERT INTO inventory (id, outlet_id, product_id, quantity, reorder_level, updated_at) "
      "VALUES ('" +
      id() + "', '" + t.outlet_id + "', '" + t.product_id +
      "', 100000, 0, now());"
      "INSERT INTO payment_methods (id, organization_id, name, type, is_active, created_at, "
      "updated_at) VALUES ('" +
      t.payment_method_id + "', '" + org + "', 'Cash', 'cash', true, now(), now())");
  HttpReply login = client.Post("/api/v1/auth/login",
                                nlohmann::json{{"email", email}, {"password", "secret-pass-1"}});
  if (login.status != 200) throw std::runtime_error("login failed: " + login.body);
  t.token = login.Json()["data"]["token"].get<std::string>();
  client.SetToken(t.token);
  return t;
}

// An order of `quantity` units of the tenant's product (2.50 each).
inline nlohmann::json OrderBody(const FreshTenant& t, int quantity = 1) {
  return {{"outlet_id", t.outlet_id},
          {"order_type", "takeaway"},
          {"order_items", {{{"product_id", t.product_id}, {"quantity", quantity}}}}};
}

}  // namespace korvel::testing
