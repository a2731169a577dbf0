// Standing probes of what an attacker or a careless client can send: forged tokens on every
// guarded route, one organization reaching for another's records, and malformed input on every
// route that reads a body or a filter. Each table lists what must hold afterwards.

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "internal/util/jwt.h"
#include "internal/util/password.h"
#include "internal/util/uuid.h"
#include "tests/e2e/tenant_fixture.h"
#include "tests/reliability/probe_routes.h"
#include "tests/support/seed.h"

namespace korvel::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using nlohmann::ordered_json;

constexpr const char* kSecret = "test-secret";  // the server fixture's signing key

std::string NewId() { return util::Uuid::NewV4().ToString(); }

class ProbeSuite : public TenantSuite {
 protected:
  // The records of one organization, every name carrying `marker`.
  struct Seeded {
    Tenant tenant;
    std::string marker;
    std::map<std::string, std::string> ids;  // placeholder name -> id
  };

  static Seeded Seed() {
    Seeded s{NewTenant(), "Alpha" + NewId().substr(0, 8), {}};
    const Tenant& t = s.tenant;
    const std::string user = NewId();
    const util::Uuid organization = Id(t.organization_id);
    const std::string category =
        testing::Seed(Db(), CategoryRow(organization, s.marker + " cat")).id.ToString();
    const std::string product =
        testing::Seed(Db(), ProductRow(organization, Id(category), s.marker + " tea", 10, 4))
            .id.ToString();
    Db().Exec(
        "INSERT INTO users (id, organization_id, outlet_id, name, email, password_hash, role, "
        "is_active, created_at, updated_at) VALUES ('" +
        user + "', '" + t.organization_id + "', '" + t.outlet_id + "', '" + s.marker +
        " staff', '" + s.marker + "@example.com', '$2b$10$hash', 'cashier', true, now(), now())");
    auto created = [&](const std::string& path, const json& body) {
      HttpReply r = t.client->Post(path, body);
      EXPECT_EQ(r.status, 200) << path << ": " << r.body;
      return r.Json()["data"]["id"].get<std::string>();
    };
    s.ids = {{"organization", t.organization_id},
             {"outlet", t.outlet_id},
             {"category", category},
             {"product", product},
             {"user", user}};
    s.ids["variant"] =
        created("/api/v1/products/" + product + "/variants", {{"name", s.marker + " size"}});
    s.ids["inventory"] = created("/api/v1/inventory", {{"outlet_id", t.outlet_id},
                                                       {"product_id", product},
                                                       {"quantity", 7},
                                                       {"reorder_level", 2}});
    s.ids["customer"] = created("/api/v1/customers", {{"name", s.marker + " customer"}});
    s.ids["payment_method"] = created(
        "/api/v1/payment-methods",
        {{"organization_id", t.organization_id}, {"name", s.marker + " card"}, {"type", "card"}});
    const json order = {
        {"outlet_id", t.outlet_id},
        {"order_type", "dine_in"},
        {"table_number", s.marker},
        {"customer_name", s.marker + " guest"},
        {"order_items", {{{"product_id", product}, {"quantity", 2}, {"notes", s.marker}}}}};
    s.ids["order"] = created("/api/v1/orders", order);  // stays open
    // A second order, paid in full: no payment route yet, so the payment the reports count is
    // written directly.
    const std::string paid = created("/api/v1/orders", order);
    Db().Exec("UPDATE orders SET status = 'completed', payment_status = 'completed' WHERE id = '" +
              paid + "'");
    auto payment = Db().Exec(
        "INSERT INTO payments (order_id, payment_method_id, amount, status, created_at, "
        "updated_at, organization_id) VALUES ('" +
        paid + "', '" + s.ids["payment_method"] + "', 20, 'completed', now(), now(), '" +
        t.organization_id + "') RETURNING id");
    s.ids["payment"] = payment[0][0].c_str();
    // A third order, paid through the route: the outlet's journal holds its record.
    const std::string settled = created("/api/v1/orders", order);
    HttpReply pay =
        t.client->Post("/api/v1/payments", json{{"order_id", settled},
                                                {"payment_method_id", s.ids["payment_method"]},
                                                {"amount", 20}});
    EXPECT_EQ(pay.status, 200) << pay.body;
    s.ids["file"] = Uploaded(t, s.marker + " note.txt");
    s.ids["register"] =
        created("/api/v1/registers", {{"outlet_id", t.outlet_id}, {"name", s.marker + " till"}});
    s.ids["session"] =
        created("/api/v1/registers/" + s.ids["register"] + "/open", {{"opening_float", 5}});
    // A sale on the session, so that its report has figures of the organization to show.
    json on_session = order;
    on_session["register_session_id"] = s.ids["session"];
    created("/api/v1/orders", on_session);
    return s;
  }

  // The id of a small file uploaded by `t`, or a fresh id when no object store is configured
  // (the file routes then answer as for a missing record).
  static std::string Uploaded(const Tenant& t, const std::string& name) {
    if (std::getenv("KORVEL_TEST_S3_ENDPOINT") == nullptr) return NewId();
    HttpReply r = t.client->PostMultipart(
        "/api/v1/files/upload",
        {{"file", "probe bytes", name, "text/plain"}, {"file_type", "document", "", ""}});
    EXPECT_EQ(r.status, 201) << r.body;
    return r.Json()["data"]["id"].get<std::string>();
  }

  // A digest of every row of the organization, in every table that holds its records.
  static std::string Checksum(const std::string& organization_id) {
    const std::string org = "'" + organization_id + "'";
    const std::string outlets =
        "outlet_id IN (SELECT id FROM outlets WHERE organization_id = " + org + ")";
    const std::vector<std::pair<std::string, std::string>> owned = {
        {"organizations", "id = " + org},
        {"outlets", "organization_id = " + org},
        {"outlet_settings", outlets},
        {"users", "organization_id = " + org},
        {"categories", "organization_id = " + org},
        {"products", "organization_id = " + org},
        {"product_variants",
         "product_id IN (SELECT id FROM products WHERE organization_id = " + org + ")"},
        {"inventory", outlets},
        {"payment_methods", "organization_id = " + org},
        {"customers", "organization_id = " + org},
        {"orders", "organization_id = " + org},
        {"order_items", "order_id IN (SELECT id FROM orders WHERE organization_id = " + org + ")"},
        {"payments", "order_id IN (SELECT id FROM orders WHERE organization_id = " + org + ")"},
        {"order_sequences", "organization_id = " + org},
        {"files", "organization_id = " + org},
        {"organization_settings", "organization_id = " + org},
        {"registers", "organization_id = " + org},
        {"register_sessions", "organization_id = " + org},
        {"register_outlet_counters", "organization_id = " + org},
        {"cash_movements",
         "session_id IN (SELECT id FROM register_sessions WHERE organization_id = " + org + ")"},
        {"journal_records", "organization_id = " + org},
        {"journal_heads", "organization_id = " + org},
    };
    std::string digest;
    for (const auto& [table, where] : owned) {
      auto rows = Db().Exec(
          "SELECT coalesce(md5(string_agg(t::text, '|' ORDER BY t::text)), '') "
          "FROM " +
          table + " t WHERE " + where);
      digest += table + "=" + rows[0][0].c_str() + " ";
    }
    return digest;
  }

  // How many rows of organization `from` point at a record of organization `to`.
  static int64_t CrossLinks(const std::string& from, const std::string& to) {
    const std::string f = "'" + from + "'", t = "'" + to + "'";
    auto of = [](const std::string& table, const std::string& org) {
      return "(SELECT id FROM " + table + " WHERE organization_id = " + org + ")";
    };
    return Db().Count("SELECT (SELECT count(*) FROM products WHERE organization_id = " + f +
                      " AND category_id IN " + of("categories", t) +
                      ") + (SELECT count(*) FROM inventory WHERE outlet_id IN " + of("outlets", f) +
                      " AND product_id IN " + of("products", t) +
                      ") + (SELECT count(*) FROM orders WHERE organization_id = " + f +
                      " AND (outlet_id IN " + of("outlets", t) + " OR customer_id IN " +
                      of("customers", t) +
                      ")) + (SELECT count(*) FROM order_items WHERE order_id IN " +
                      of("orders", f) + " AND product_id IN " + of("products", t) +
                      ") + (SELECT count(*) FROM orders WHERE organization_id = " + f +
                      " AND register_session_id IN " + of("register_sessions", t) +
                      ") + (SELECT count(*) FROM payments WHERE organization_id = " + f +
                      " AND (register_session_id IN " + of("register_sessions", t) +
                      " OR refund_register_session_id IN " + of("register_sessions", t) +
                      ")) + (SELECT count(*) FROM registers WHERE organization_id = " + f +
                      " AND outlet_id IN " + of("outlets", t) + ")");
  }

  static HttpReply Call(const TestClient& client, const ProbeRoute& route,
                        const std::map<std::string, std::string>& ids,
                        const RequestHeaders& headers = {}) {
    return client.Send(route.method, FillIds(route.path, ids), Body(FillIds(route.body, ids)),
                       headers);
  }

  static void ExpectAlive() {
    HttpReply health = TestClient(Port()).Get("/health");
    ASSERT_EQ(health.status, 200) << "the server stopped answering";
  }
};

// ---- tokens ----

std::string B64(const std::string& text) { return util::jwt::Base64UrlEncode(text); }

// `header.payload.signature` with an HS256 signature under `key`, whatever the header says.
std::string SignAs(const json& header, const ordered_json& claims, const std::string& key) {
  std::string input = B64(header.dump()) + "." + B64(claims.dump());
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(input.data()), input.size(), mac, &length);
  return input + "." + B64(std::string(reinterpret_cast<const char*>(mac), length));
}

TEST_F(ProbeSuite, ForgedTokensAreRefusedOnEveryGuardedRoute) {
  Seeded a = Seed();
  // Forgeries name the signed-in admin, who is active: only the forgery can refuse them.
  const std::string admin =
      a.tenant.client->Get("/api/v1/auth/profile").Json()["id"].get<std::string>();
  const int64_t now = std::time(nullptr);
  auto claims = [&](const std::string& user_id) {
    return ordered_json{{"user_id", user_id},  {"email", "x@example.com"},
                        {"role", "admin"},     {"organization_id", a.tenant.organization_id},
                        {"iss", "korvel-pos"}, {"sub", user_id},
                        {"exp", now + 3600},   {"nbf", now - 10},
                        {"iat", now - 10}};
  };
  const json hs256 = {{"alg", "HS256"}, {"typ", "JWT"}};
  auto sign = [&](const ordered_json& c, const std::string& key = kSecret) {
    return SignAs(hs256, c, key);
  };
  const ordered_json good = claims(admin);
  const std::string valid = sign(good);
  // The admin's own token passes every guard: the forgeries below differ from it in one part.
  ASSERT_EQ(TestClient(Port())
                .Get("/api/v1/auth/validate", {{"Authorization", "Bearer " + valid}})
                .status,
            200);
  std::string tampered;
  {
    size_t first = valid.find('.'), second = valid.find('.', first + 1);
    ordered_json c = good;
    c["role"] = "superadmin";
    tampered = valid.substr(0, first) + "." + B64(c.dump()) + valid.substr(second);
  }
  ordered_json expired = good;
  expired["exp"] = now - 60;
  expired["nbf"] = now - 120;
  ordered_json early = good;
  early["nbf"] = now + 3600;
  ordered_json no_exp = good;
  no_exp.erase("exp");
  // A staff user's token issued before the user was deactivated.
  const std::string deactivated = sign(claims(a.ids["user"]));
  Db().Exec("UPDATE users SET is_active = false WHERE id = '" + a.ids["user"] + "'");

  struct Forgery {
    std::string name;
    std::string authorization;
  };
  const std::vector<Forgery> forgeries = {
      {"alg none", "Bearer " + B64(R"({"alg":"none","typ":"JWT"})") + "." + B64(good.dump()) + "."},
      {"alg NONE", "Bearer " + B64(R"({"alg":"NONE","typ":"JWT"})") + "." + B64(good.dump()) + "."},
      {"RS256 header, HMAC signature",
       "Bearer " + SignAs({{"alg", "RS256"}, {"typ", "JWT"}}, good, kSecret)},
      {"ES256 header, HMAC signature",
       "Bearer " + SignAs({{"alg", "ES256"}, {"typ", "JWT"}}, good, kSecret)},
      {"alg missing", "Bearer " + SignAs({{"typ", "JWT"}}, good, kSecret)},
      {"tampered payload", "Bearer " + tampered},
      {"expired", "Bearer " + sign(expired)},
      {"not valid yet", "Bearer " + sign(early)},
      {"no expiry", "Bearer " + sign(no_exp)},
      {"another secret", "Bearer " + sign(good, "another-secret")},
      {"deleted user", "Bearer " + sign(claims(NewId()))},
      {"deactivated user", "Bearer " + deactivated},
      {"one segment", "Bearer abc"},
      {"two segments", "Bearer abc.def"},
      {"four segments", "Bearer " + valid + ".x"},
      {"empty segments", "Bearer .."},
      {"not base64", "Bearer !!!.@@@.###"},
      {"lower-case scheme", "bearer " + valid},
      {"two spaces", "Bearer  " + valid},
      {"scheme only", "Bearer"},
      {"JSON that is not an object", "Bearer " + B64("[1]") + "." + B64("[2]") + ".x"},
  };
  TestClient client(Port());
  for (const auto& f : forgeries) {
    for (const auto& route : GuardedRoutes()) {
      SCOPED_TRACE(f.name + ": " + route.method + " " + route.path);
      HttpReply r = Call(client, route, a.ids, {{"Authorization", f.authorization}});
      ASSERT_EQ(r.status, 401) << r.body;
      EXPECT_EQ(r.Json()["error"], "auth_error");
    }
  }
  ExpectAlive();
}

// The order, file and report routes are for admins and managers: a cashier of the same
// organization, signed in properly, is refused on each of them and changes nothing.
TEST_F(ProbeSuite, CashiersAreRefusedOnTheBackOfficeRoutes) {
  Seeded a = Seed();
  const std::string email = "cashier-" + NewId().substr(0, 8) + "@example.com";
  auto hash = util::password::Hash("cashier-pass-1");
  ASSERT_TRUE(hash.has_value());
  Db().Exec(
      "INSERT INTO users (id, organization_id, outlet_id, name, email, password_hash, role, "
      "is_active, created_at, updated_at) VALUES ('" +
      NewId() + "', '" + a.tenant.organization_id + "', '" + a.tenant.outlet_id + "', 'Till', '" +
      email + "', '" + *hash + "', 'cashier', true, now(), now())");
  TestClient cashier(Port());
  HttpReply login =
      cashier.Post("/api/v1/auth/login", json{{"email", email}, {"password", "cashier-pass-1"}});
  ASSERT_EQ(login.status, 200) << login.body;
  cashier.SetToken(login.Json()["data"]["token"].get<std::string>());
  const std::string before = Checksum(a.tenant.organization_id);
  for (const auto& route : GuardedRoutes()) {
    if (!route.path.starts_with("/api/v1/orders") && !route.path.starts_with("/api/v1/files") &&
        !route.path.starts_with("/api/v1/analytics") &&
        !route.path.starts_with("/api/v1/journal")) {
      continue;
    }
    SCOPED_TRACE(route.method + " " + route.path);
    HttpReply r = Call(cashier, route, a.ids);
    EXPECT_EQ(r.status, 403) << r.body;
    EXPECT_EQ(r.body.find(a.marker), std::string::npos) << r.body;
  }
  EXPECT_EQ(Checksum(a.tenant.organization_id), before);
}

// ---- tenant matrix ----

// A second organization calls every route with the first one's ids: it sees none of them (not
// found, refused or an empty list), and none of the first organization's rows changes.
TEST_F(ProbeSuite, AnotherOrganizationNeitherSeesNorChangesRecords) {
  Seeded a = Seed();
  Seeded b = Seed();
  const std::string before = Checksum(a.tenant.organization_id);
  for (const auto& route : GuardedRoutes()) {
    SCOPED_TRACE(route.method + " " + route.path);
    HttpReply r = Call(*b.tenant.client, route, a.ids);
    EXPECT_EQ(r.body.find(a.marker), std::string::npos) << r.status << ": " << r.body;
    EXPECT_EQ(Checksum(a.tenant.organization_id), before);
  }
  // The owner reaches the same records: the probe used ids that exist.
  for (const auto& route : GuardedRoutes()) {
    if (route.method != "GET" || route.path.find('{') == std::string::npos ||
        route.path.find("organizations") != std::string::npos) {
      continue;
    }
    SCOPED_TRACE("owner: " + route.path);
    HttpReply r = Call(*a.tenant.client, route, a.ids);
    EXPECT_EQ(r.status, 200) << r.body;
  }
  // These replies name the owner's records, so the second organization's empty answers above
  // were not empty by accident.
  const std::vector<std::string> showing = {
      "/api/v1/products/{product}/variants",
      "/api/v1/orders",
      "/api/v1/orders/{order}",
      "/api/v1/files/organization",
      "/api/v1/files/{file}",
      "/api/v1/analytics/payment-methods?" + kReportPeriod,
      "/api/v1/analytics/products?" + kReportPeriod,
      "/api/v1/analytics/dashboard?" + kReportPeriod,
      "/api/v1/analytics/profit-loss?" + kReportPeriod,
      "/api/v1/registers",
      "/api/v1/registers/{register}",
      "/api/v1/journal?outlet_id={outlet}",
      "/api/v1/journal/export?outlet_id={outlet}&" + kJournalPeriod,
  };
  for (const auto& path : showing) {
    if (path.find("files") != std::string::npos && !std::getenv("KORVEL_TEST_S3_ENDPOINT"))
      continue;
    SCOPED_TRACE("owner: " + path);
    HttpReply r = a.tenant.client->Get(FillIds(path, a.ids));
    EXPECT_NE(r.body.find(a.marker), std::string::npos) << r.status << ": " << r.body;
  }
  ExpectAlive();
}

// The second organization works on its own records but names the first one's in the body (a
// product in an order line, a customer for an order, a category for a product...): each
// reference is refused like a missing record, nothing of the first organization changes, and
// none of the second organization's rows comes to point at the first one's.
TEST_F(ProbeSuite, BodiesCannotReferenceAnotherOrganizationsRecords) {
  Seeded a = Seed();
  Seeded b = Seed();
  const std::string before = Checksum(a.tenant.organization_id);
  for (const auto& route : GuardedRoutes()) {
    if (route.body.find("\"{") == std::string::npos) continue;  // names no record
    SCOPED_TRACE(route.method + " " + route.path);
    HttpReply r = b.tenant.client->Send(route.method, FillIds(route.path, b.ids),
                                        Body(FillIds(route.body, a.ids)));
    EXPECT_EQ(r.body.find(a.marker), std::string::npos) << r.status << ": " << r.body;
    EXPECT_EQ(Checksum(a.tenant.organization_id), before);
    EXPECT_EQ(CrossLinks(b.tenant.organization_id, a.tenant.organization_id), 0) << r.body;
  }
  ExpectAlive();
}

// ---- bad input ----

// `levels` objects nested inside each other.
std::string Nested(int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += "{\"a\":";
  text += "1";
  text.append(static_cast<size_t>(levels), '}');
  return text;
}

// Every body route answers malformed bodies the way it answers a body that is not JSON at all
// (its binding failure), and values no column can hold with a refusal: never a success, never
// a crash. Sanitizer reports end the server, which the health check then sees.
TEST_F(ProbeSuite, MalformedBodiesAreRefusedAndTheServerStaysUp) {
  Seeded a = Seed();
  struct Case {
    std::string name;
    std::string body;
    bool binding_failure;  // answered exactly like "{not json"; else refused or stored
  };
  const std::string deep = Nested(70000);
  const std::vector<Case> cases = {
      {"deep nesting in a stored field",
       R"({"name":"x","metadata":)" + deep + R"(,"configuration":)" + deep + "}", true},
      {"deep nesting at the top", "[" + std::string(100000, '[') + std::string(100001, ']'), true},
      {"invalid UTF-8", "{\"name\":\"a\xff\xfe\"}", true},
      {"cut UTF-8 sequence", "{\"name\":\"a\xe2\x82\"}", true},
      {"huge number", R"({"name":"x","price":1e400,"quantity":1e400})", true},
      {"NUL in a value", R"({"name":"a\u0000b","email":"a\u0000@x.y"})", false},
      {"huge integer",
       R"({"name":"x","quantity":123456789012345678901234567890,"delta":-99999999999999999999})",
       false},
      {"long string", R"({"name":")" + std::string(900000, 'x') + R"("})", false},
      {"wrong types", R"({"name":[],"price":"ten","is_active":"yes","metadata":"x"})", false},
      {"deep nesting in an order line",
       R"({"order_items":[{"product_id":"x","metadata":)" + deep + R"(,"modifiers":[)" + deep +
           "]}]}",
       true},
      {"order values no column holds",
       R"({"outlet_id":"{outlet}","table_number":")" + std::string(5000, '9') +
           R"(","order_type":")" + std::string(5000, 't') + R"(","status":")" +
           std::string(5000, 's') +
           R"(","discount_amount":1e300,"customer_name":"a\u0000b","order_items":[{"product_id":"{product}","quantity":9223372036854775807,"notes":")" +
           std::string(5000, 'n') + R"("}]})",
       false},
      {"wrong types in an order line",
       R"({"order_items":[{"product_id":7,"quantity":"two","modifiers":{}},null],"is_public":"no"})",
       false},
  };
  for (const auto& route : BodyRoutes()) {
    HttpReply control =
        a.tenant.client->Send(route.method, FillIds(route.path, a.ids), Body("{not json"));
    ASSERT_GE(control.status, 400) << route.path;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + ": " + route.method + " " + route.path);
      HttpReply r = a.tenant.client->Send(route.method, FillIds(route.path, a.ids),
                                          Body(FillIds(c.body, a.ids)));
      ASSERT_NE(r.status, 0) << "no reply: " << r.error;
      // Values a route does not read are ignored; the ones it reads are refused or stored.
      if (c.binding_failure) {
        EXPECT_EQ(r.status, control.status) << r.body.substr(0, 300);
      } else {
        EXPECT_NE(r.status, 503) << r.body.substr(0, 300);
      }
      ExpectAlive();
    }
  }
}

// Upload forms broken at the framing level or carrying bytes no name should hold: each is
// answered in the file routes' own reply object (missing file part 400, rule failures 500, or
// stored), never with a broken reply, and the server stays up.
TEST_F(ProbeSuite, MalformedUploadFormsAreAnsweredAndTheServerStaysUp) {
  Seeded a = Seed();
  const std::string b = "probe-boundary";
  const std::string type = "multipart/form-data; boundary=" + b;
  auto part = [&](const std::string& disposition, const std::string& content,
                  const std::string& headers = "") {
    return "--" + b + "\r\nContent-Disposition: form-data; " + disposition + "\r\n" + headers +
           "\r\n" + content + "\r\n";
  };
  const std::string file_type = part("name=\"file_type\"", "document");
  auto file = [&](const std::string& filename) {
    return part("name=\"file\"; filename=\"" + filename + "\"", "bytes",
                "Content-Type: text/plain\r\n");
  };
  const std::string end = "--" + b + "--\r\n";
  std::string many_parts;
  for (int i = 0; i < 5000; ++i) many_parts += part("name=\"f" + std::to_string(i) + "\"", "x");
  struct Case {
    std::string name;
    Body body;
    int status;  // 0: stored or refused by a rule (201 or 500)
  };
  const std::vector<Case> cases = {
      {"no boundary parameter", Body(file("a.txt") + file_type + end, "multipart/form-data"), 400},
      {"boundary never seen", Body("just text", type), 400},
      {"no closing boundary", Body(file("a.txt") + file_type, type), 400},
      {"part headers never end",
       Body("--" + b + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a\"", type),
       400},
      {"no name in the disposition", Body(part("filename=\"a.txt\"", "x") + file_type + end, type),
       400},
      {"boundary of 300 characters",
       Body("--" + std::string(300, 'q') + "\r\n",
            "multipart/form-data; boundary=" + std::string(300, 'q')),
       400},
      {"a disposition of 60 KB",
       Body(part("name=\"file\"; filename=\"" + std::string(60000, 'n') + "\"", "x") + file_type +
                end,
            type),
       0},
      {"5000 small parts", Body(many_parts + file("a.txt") + file_type + end, type), 0},
      {"invalid UTF-8 in the name", Body(file("a\xff\xfe.txt") + file_type + end, type), 0},
      {"NUL in the name", Body(file(std::string("a\0b.txt", 7)) + file_type + end, type), 0},
      {"NUL in the file type",
       Body(file("a.txt") + part("name=\"file_type\"", std::string("image\0", 6)) + end, type), 0},
      {"quote and semicolon in the name", Body(file("a\\\";b=.txt") + file_type + end, type), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpReply r = a.tenant.client->Post("/api/v1/files/upload", c.body);
    ASSERT_NE(r.status, 0) << "no reply: " << r.error;
    if (c.status != 0) {
      EXPECT_EQ(r.status, c.status) << r.body.substr(0, 300);
    } else {
      EXPECT_TRUE(r.status == 201 || r.status == 500) << r.status << ": " << r.body.substr(0, 300);
    }
    json reply = json::parse(r.body, nullptr, false);
    ASSERT_FALSE(reply.is_discarded()) << r.body.substr(0, 300);
    EXPECT_EQ(reply["success"], r.status == 201) << r.body.substr(0, 300);
    ExpectAlive();
  }
}

// Path ids no record can have, in every route that takes one: each is refused (a value that
// is not an id at all always, the nil id at least on every write), and the server stays up.
TEST_F(ProbeSuite, MalformedIdsInPathsAreRefused) {
  Seeded a = Seed();
  const std::string before = Checksum(a.tenant.organization_id);
  struct Value {
    std::string text;
    bool is_id;  // a well-formed id of no record
  };
  const std::vector<Value> values = {
      {"abc", false},
      {"00000000-0000-0000-0000-00000000000g", false},
      {"{" + a.ids["product"] + "}", false},
      {a.ids["product"] + "0", false},
      {"%00", false},
      {"%ff%fe", false},
      {"%27%20OR%20%271%27%3D%271", false},
      {std::string(4000, 'a'), false},
      {"00000000-0000-0000-0000-000000000000", true},
  };
  for (const auto& route : GuardedRoutes()) {
    if (route.path.find('{') == std::string::npos) continue;
    for (const auto& value : values) {
      SCOPED_TRACE(route.method + " " + route.path + " with " + value.text.substr(0, 60));
      std::map<std::string, std::string> bad;
      for (const auto& [name, id] : a.ids) bad[name] = value.text;
      HttpReply r = a.tenant.client->Send(route.method, FillIds(route.path, bad),
                                          Body(FillIds(route.body, a.ids)));
      ASSERT_NE(r.status, 0) << "no reply: " << r.error;
      EXPECT_NE(r.status, 503) << r.body.substr(0, 300);
      if (!value.is_id || route.method != "GET") {
        EXPECT_GE(r.status, 400) << r.body.substr(0, 300);
      }
    }
  }
  EXPECT_EQ(Checksum(a.tenant.organization_id), before);
  ExpectAlive();
}

// Injection strings in every filter of every list: the list answers (a page, or a refusal of
// the value), the server stays up, and no table is touched.
TEST_F(ProbeSuite, InjectionStringsInFiltersChangeNothing) {
  Seeded a = Seed();
  Seeded b = Seed();
  const std::string before = Checksum(a.tenant.organization_id);
  const std::vector<std::string> values = {
      "'; DROP TABLE products; --",
      "' OR '1'='1",
      "\" OR 1=1 --",
      "%' OR organization_id IS NOT NULL OR name ILIKE '%",
      "1; UPDATE users SET role='superadmin'",
      "$1",
      "\\",
      "%00",
      "%ff%fe",
      "99999999999999999999999999",
      "-1",
      "%E2%80%AE",
      // The second organization's own ids: a filter never widens the list beyond the caller.
      b.tenant.organization_id,
      b.tenant.outlet_id,
      b.ids["customer"],
      b.ids["product"],
  };
  for (const auto& filter : FilterRoutes()) {
    const char joiner = filter.path.find('?') == std::string::npos ? '?' : '&';
    for (const auto& key : filter.keys) {
      for (const auto& value : values) {
        SCOPED_TRACE(filter.path + joiner + key + "=" + value);
        std::string encoded;
        for (unsigned char ch : value) {
          if (std::isalnum(ch) || ch == '%' || ch == '-') {
            encoded += static_cast<char>(ch);
          } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", ch);
            encoded += hex;
          }
        }
        HttpReply r = a.tenant.client->Get(filter.path + joiner + key + "=" + encoded);
        ASSERT_NE(r.status, 0) << r.error;
        EXPECT_NE(r.status, 503) << r.body;
        EXPECT_EQ(r.body.find(b.marker), std::string::npos);
      }
    }
  }
  EXPECT_EQ(Checksum(a.tenant.organization_id), before);
  EXPECT_GT(Db().Count("SELECT count(*) FROM products"), 0);
  ExpectAlive();
}

// A path that decodes to CR LF must not split the redirect it earns, and a correlation id with
// control bytes is not echoed: no text of a request becomes a reply header of its own.
TEST_F(ProbeSuite, RequestTextNeverBecomesAReplyHeader) {
  {
    RawConnection conn(Port());
    conn.Send(
        "GET /api/v1/products/a%0d%0aSet-Cookie:%20session=attacker/ HTTP/1.1\r\n"
        "Host: x\r\n\r\n");
    HttpReply reply = conn.ReadReply(20s);
    EXPECT_EQ(reply.status, 301) << reply.body;
    EXPECT_FALSE(reply.HasHeader("Set-Cookie"));
    EXPECT_EQ(reply.Header("Location"), "/api/v1/products/a%0D%0ASet-Cookie:%20session=attacker");
  }
  {
    RawConnection conn(Port());
    conn.Send("GET /health HTTP/1.1\r\nHost: x\r\ndebug-id: a\x01z\r\n\r\n");
    HttpReply reply = conn.ReadReply(20s);
    EXPECT_NE(reply.status, 0);
    // The transport may drop the bad request header, and the service then issues a fresh id;
    // either way the request's text does not come back.
    if (reply.HasHeader("debug-id")) {
      EXPECT_TRUE(util::Uuid::Parse(reply.Header("debug-id")).has_value())
          << reply.Header("debug-id");
    }
  }
  ExpectAlive();
}

}  // namespace
}  // namespace korvel::testing
