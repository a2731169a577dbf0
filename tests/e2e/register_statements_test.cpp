// What a register session costs a sale: an order or payment taken on a session sends exactly
// as many statements as one taken without, its session check riding on a statement the route
// already sends. Counted on the wire, behind a relay in front of PostgreSQL, with a pool of one
// connection so that the relay's bytes are one connection's messages in order.

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

#include "internal/util/password.h"
#include "internal/util/uuid.h"
#include "tests/support/http_client.h"
#include "tests/support/seed.h"
#include "tests/support/server_process.h"
#include "tests/support/tcp_proxy.h"
#include "tests/support/test_database.h"

namespace korvel::testing {
namespace {

using nlohmann::json;

std::string NewId() { return util::Uuid::NewV4().ToString(); }

// The statements in the client's side of PostgreSQL's protocol: Execute messages of the
// extended protocol and simple Query messages (BEGIN, COMMIT). A message starts with its type
// byte and a length that counts itself; a connection's first messages (SSL or startup request)
// have no type byte, so a 0 where a type is due starts one of those.
int64_t Statements(const std::string& wire) {
  int64_t n = 0;
  size_t pos = 0;
  auto length_at = [&](size_t at) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(wire[at])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(wire[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(wire[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(wire[at + 3]));
  };
  while (pos + 5 <= wire.size()) {
    const char type = wire[pos];
    if (type == 0) {
      pos += length_at(pos);
      continue;
    }
    if (type == 'E' || type == 'Q') ++n;
    pos += 1 + length_at(pos + 1);
  }
  return n;
}

class RegisterStatementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config::Database cfg = db_.Config();
    proxy_ = std::make_unique<TcpProxy>(cfg.host, std::stoi(cfg.port));
    cfg.host = "127.0.0.1";
    cfg.port = std::to_string(proxy_->Port());
    cfg.max_open_connections = 1;
    cfg.max_idle_connections = 1;
    cfg.connection_max_lifetime_seconds = 0;
    server_ = std::make_unique<ServerProcess>(cfg);
    server_->Start();

    organization_ = NewId();
    outlet_ = NewId();
    const std::string user = NewId();
    const std::string email = "admin-" + user.substr(0, 8) + "@example.com";
    auto hash = util::password::Hash("secret-pass-1");
    ASSERT_TRUE(hash.has_value());
    db_.Exec("INSERT INTO organizations (id, name, plan_type, created_at, updated_at) VALUES ('" +
             organization_ + "', 'Org', 'basic', now(), now())");
    db_.Exec(
        "INSERT INTO outlets (id, organization_id, name, currency, tax_rate, is_active, "
        "created_at, updated_at) VALUES ('" +
        outlet_ + "', '" + organization_ + "', 'Shop', 'USD', 0.1, true, now(), now())");
    db_.Exec(
        "INSERT INTO users (id, organization_id, outlet_id, name, email, password_hash, role, "
        "is_active, created_at, updated_at) VALUES ('" +
        user + "', '" + organization_ + "', '" + outlet_ + "', 'Admin', '" + email + "', '" +
        *hash + "', 'admin', true, now(), now())");
    method_ = NewId();
    const auto category = Seed(db_, CategoryRow(Id(organization_), "Drinks"));
    product_ = Seed(db_, ProductRow(Id(organization_), category.id, "Tea", 2.5, 1)).id.ToString();
    db_.Exec(
        "INSERT INTO inventory (id, outlet_id, product_id, quantity, reorder_level, updated_at) "
        "VALUES ('" +
        NewId() + "', '" + outlet_ + "', '" + product_ + "', 1000, 0, now())");
    db_.Exec(
        "INSERT INTO payment_methods (id, organization_id, name, type, is_active, created_at, "
        "updated_at) VALUES ('" +
        method_ + "', '" + organization_ + "', 'Cash', 'cash', true, now(), now())");
    client_ = std::make_unique<TestClient>(server_->Port());
    HttpReply login =
        client_->Post("/api/v1/auth/login", json{{"email", email}, {"password", "secret-pass-1"}});
    ASSERT_EQ(login.status, 200) << login.body;
    client_->SetToken(login.Json()["data"]["token"].get<std::string>());
    HttpReply till =
        client_->Post("/api/v1/registers", json{{"outlet_id", outlet_}, {"name", "Till"}});
    ASSERT_EQ(till.status, 200) << till.body;
    HttpReply open =
        client_->Post("/api/v1/registers/" + till.Json()["data"]["id"].get<std::string>() + "/open",
                      json{{"opening_float", 50}});
    ASSERT_EQ(open.status, 200) << open.body;
    session_ = open.Json()["data"]["id"];
  }

  // The statements one request sends, and its reply.
  int64_t Counted(const std::string& path, const json& body, HttpReply* reply) {
    const int64_t before = Statements(proxy_->Sent());
    *reply = client_->Post(path, body);
    return Statements(proxy_->Sent()) - before;
  }

  json OrderBody(const std::string& session) {
    json body = {{"outlet_id", outlet_},
                 {"order_type", "takeout"},
                 {"order_items", {{{"product_id", product_}, {"quantity", 2}}}}};
    if (!session.empty()) body["register_session_id"] = session;
    return body;
  }

  TestDatabase db_;
  std::unique_ptr<TcpProxy> proxy_;
  std::unique_ptr<ServerProcess> server_;
  std::unique_ptr<TestClient> client_;
  std::string organization_, outlet_, product_, method_, session_;
};

TEST_F(RegisterStatementsTest, ASessionAddsNoStatementToOrdersAndPayments) {
  // Once each first, so that every statement is prepared on the connection already.
  HttpReply warm;
  ASSERT_GT(Counted("/api/v1/orders", OrderBody(session_), &warm), 0);
  ASSERT_GT(Counted("/api/v1/orders", OrderBody(""), &warm), 0);

  HttpReply plain, on_session;
  const int64_t order_plain = Counted("/api/v1/orders", OrderBody(""), &plain);
  const int64_t order_session = Counted("/api/v1/orders", OrderBody(session_), &on_session);
  ASSERT_EQ(plain.status, 200) << plain.body;
  ASSERT_EQ(on_session.status, 200) << on_session.body;
  EXPECT_EQ(order_session, order_plain);

  const std::string plain_order = plain.Json()["data"]["id"];
  const std::string session_order = on_session.Json()["data"]["id"];
  HttpReply second_order;
  Counted("/api/v1/orders", OrderBody(session_), &second_order);
  ASSERT_EQ(second_order.status, 200);
  const json pay = {{"payment_method_id", method_}, {"amount", 5.5}};
  auto payment = [&](const std::string& order, const std::string& session, HttpReply* reply) {
    json body = pay;
    body["order_id"] = order;
    if (!session.empty()) body["register_session_id"] = session;
    return Counted("/api/v1/payments", body, reply);
  };
  HttpReply paid_plain, paid_named, paid_inherited;
  const int64_t pay_plain = payment(plain_order, "", &paid_plain);
  const int64_t pay_named = payment(session_order, session_, &paid_named);
  const int64_t pay_inherited =
      payment(second_order.Json()["data"]["id"].get<std::string>(), "", &paid_inherited);
  ASSERT_EQ(paid_plain.status, 200) << paid_plain.body;
  ASSERT_EQ(paid_named.status, 200) << paid_named.body;
  ASSERT_EQ(paid_inherited.status, 200) << paid_inherited.body;
  EXPECT_EQ(paid_named.Json()["data"]["register_session_id"], session_);
  EXPECT_EQ(paid_inherited.Json()["data"]["register_session_id"], session_);
  EXPECT_FALSE(paid_plain.Json()["data"].contains("register_session_id"));
  EXPECT_EQ(pay_named, pay_plain);
  EXPECT_EQ(pay_inherited, pay_plain);
  EXPECT_GT(pay_plain, 3);
}

// A synced sale costs the same statements whatever its number of lines, and every sale of a
// batch the same as the one before: the batch's own reads are fixed.
TEST_F(RegisterStatementsTest, ASyncedSaleCostsTheSameStatementsWhateverItsLines) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char occurred[32];
  std::strftime(occurred, sizeof occurred, "%Y-%m-%dT%H:%M:%SZ", &utc);
  auto sale = [&](int lines) {
    json items = json::array();
    for (int i = 0; i < lines; ++i) {
      items.push_back({{"product_id", product_}, {"quantity", 1}, {"unit_price", 2.5}});
    }
    return json{
        {"id", NewId()},
        {"outlet_id", outlet_},
        {"occurred_at", occurred},
        {"order_type", "takeout"},
        {"tax_amount", 0},
        {"items", items},
        {"payments", {{{"id", NewId()}, {"payment_method_id", method_}, {"amount", 2.5 * lines}}}}};
  };
  auto synced = [&](int sales, int lines) {
    json orders = json::array();
    for (int i = 0; i < sales; ++i) orders.push_back(sale(lines));
    HttpReply reply;
    const int64_t n = Counted("/api/v1/sync/orders", json{{"orders", orders}}, &reply);
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.Json()["data"]["created"], sales) << reply.body;
    return n;
  };
  synced(1, 1);  // every statement prepared on the connection
  const int64_t one_line = synced(1, 1);
  EXPECT_EQ(synced(1, 6), one_line);
  const int64_t two_sales = synced(2, 3);
  EXPECT_EQ(synced(3, 3) - two_sales, two_sales - one_line);
  EXPECT_GT(two_sales - one_line, 3);
}

}  // namespace
}  // namespace korvel::testing
