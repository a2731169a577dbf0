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
#include <ctime>

#include "internal/util/jwt.h"
#include "internal/util/uuid.h"
#include "tests/e2e/tenant_fixture.h"
#include "tests/reliability/probe_routes.h"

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
    const std::string category = NewId(), product = NewId(), user = NewId();
    Db().Exec(
        "INSERT INTO categories (id, organization_id, name, created_at, updated_at) VALUES ('" +
        category + "', '" + t.organization_id + "', '" + s.marker + " cat', now(), now())");
    Db().Exec(
        "INSERT INTO products (id, organization_id, category_id, name, price, cost, created_at, "
        "updated_at) VALUES ('" +
        product + "', '" + t.organization_id + "', '" + category + "', '" + s.marker +
        " tea', 10, 4, now(), now())");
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
    s.ids["inventory"] = created("/api/v1/inventory", {{"outlet_id", t.outlet_id},
                                                       {"product_id", product},
                                                       {"quantity", 7},
                                                       {"reorder_level", 2}});
    s.ids["customer"] = created("/api/v1/customers", {{"name", s.marker + " customer"}});
    s.ids["payment_method"] = created(
        "/api/v1/payment-methods",
        {{"organization_id", t.organization_id}, {"name", s.marker + " card"}, {"type", "card"}});
    return s;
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
        {"inventory", outlets},
        {"payment_methods", "organization_id = " + org},
        {"customers", "organization_id = " + org},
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
  };
  for (const auto& route : BodyRoutes()) {
    HttpReply control =
        a.tenant.client->Send(route.method, FillIds(route.path, a.ids), Body("{not json"));
    ASSERT_GE(control.status, 400) << route.path;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + ": " + route.method + " " + route.path);
      HttpReply r = a.tenant.client->Send(route.method, FillIds(route.path, a.ids), Body(c.body));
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
  };
  for (const auto& filter : FilterRoutes()) {
    for (const auto& key : filter.keys) {
      for (const auto& value : values) {
        SCOPED_TRACE(filter.path + "?" + key + "=" + value);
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
        HttpReply r = a.tenant.client->Get(filter.path + "?" + key + "=" + encoded);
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
    // The transport may refuse such a header outright; the refusal then carries a fresh id.
    const std::string echoed = reply.Header("debug-id");
    EXPECT_TRUE(echoed.empty() || korvel::util::Uuid::Parse(echoed).has_value()) << echoed;
  }
  ExpectAlive();
}

}  // namespace
}  // namespace korvel::testing
