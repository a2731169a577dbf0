// Sign-in, the token and role guards, the staff-user endpoints with their tenant scope, and the
// create-superadmin command, against the real server and database.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "internal/util/jwt.h"
#include "internal/util/password.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"
#include "tests/support/http_client.h"
#include "tests/support/server_process.h"
#include "tests/support/test_database.h"

namespace {

using korvel::testing::HttpReply;
using korvel::testing::ServerProcess;
using korvel::testing::TestClient;
using korvel::testing::TestDatabase;
using nlohmann::json;
using nlohmann::ordered_json;
namespace jwt = korvel::util::jwt;

// The server must run with this same key: tokens made by Token() are signed with it by default,
// and the login test verifies the server's own token against it.
constexpr const char* kSecret = "test-secret";
// The default in both InsertUser and Login, so a user inserted without a password argument can
// sign in without one being named.
constexpr const char* kPassword = "initial-pass";

// One database and one server process serve the whole suite. Tests write rows straight into the
// database with the Insert helpers, send requests over HTTP through Client or As, and read the
// stored result back with UserColumn or Db. Nothing is rolled back between tests, so they keep
// apart by creating their own organizations and by passing names and addresses through Unique.
class AuthUsersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The database has to exist first, because the server is built from its configuration.
    db_ = new TestDatabase();
    server_ = new ServerProcess(db_->Config());
    server_->Start();
  }
  static void TearDownTestSuite() {
    // The reverse of the setup order: the server goes before the database it was configured with.
    delete server_;
    delete db_;
    server_ = nullptr;
    db_ = nullptr;
  }

  static TestDatabase& Db() { return *db_; }
  // Each call builds a new client without a token, so a token set through As never reaches a later
  // call of Client.
  static TestClient Client() { return TestClient(server_->Port()); }

  // Each test works in organizations and with addresses of its own.
  static std::string Unique(const std::string& stem) {
    // Eight characters of a new random UUID follow the stem, so "ann" becomes something like
    // "ann-1b9d6bcd". The stem stays readable in failure output.
    return stem + "-" + korvel::util::Uuid::NewV4().ToString().substr(0, 8);
  }

  static std::string InsertOrganization(const std::string& name) {
    // The value is pasted into the SQL text as it is, so a name with a single quote would break
    // the statement. RETURNING hands back the id of the new row.
    auto r =
        Db().Exec("INSERT INTO organizations (name, plan_type, created_at, updated_at) VALUES ('" +
                  name + "', 'basic', now(), now()) RETURNING id");
    // The return type is std::string, so the text is copied before the result object r is
    // destroyed.
    return r[0][0].c_str();
  }

  static std::string InsertOutlet(const std::string& organization_id) {
    auto r =
        Db().Exec("INSERT INTO outlets (organization_id, name, created_at, updated_at) VALUES ('" +
                  organization_id + "', 'Main', now(), now()) RETURNING id");
    return r[0][0].c_str();
  }

  // Writes the row directly and so passes by the API's validation, which lets a test start from a
  // deactivated account or any role. The password is hashed with the project's own function so
  // that the login endpoint can check it. Outlet and permissions are not set; the login test
  // relies on that when it expects a null outlet and an empty permissions object.
  static std::string InsertUser(const std::string& organization_id, const std::string& email,
                                const std::string& role, bool active = true,
                                const std::string& password = kPassword) {
    auto hash = korvel::util::password::Hash(password);
    EXPECT_TRUE(hash);
    auto r = Db().Exec(
        "INSERT INTO users (organization_id, name, email, password_hash, role, is_active, "
        "created_at, updated_at) VALUES ('" +
        organization_id + "', 'Staff', '" + email + "', '" + *hash + "', '" + role + "', " +
        (active ? "true" : "false") + ", now(), now()) RETURNING id");
    return r[0][0].c_str();
  }

  // Signs in through the real endpoint. Several tests ignore the returned token and call this only
  // to prove that a password is accepted, since a status other than 200 is recorded as a failure
  // together with the reply body.
  static std::string Login(const std::string& email, const std::string& password = kPassword) {
    HttpReply r =
        Client().Post("/api/v1/auth/login", json{{"email", email}, {"password", password}});
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json()["data"]["token"].get<std::string>();
  }

  // The token is not checked here, so a test can also pass garbage such as "abc" to see how an
  // endpoint refuses it.
  static TestClient As(const std::string& token) {
    TestClient c = Client();
    c.SetToken(token);
    return c;
  }

  // A signed token for `user_id` with the given algorithm, key and validity window.
  static std::string Token(const std::string& user_id, const std::string& alg = "HS256",
                           const std::string& key = kSecret,
                           std::chrono::seconds exp_in = std::chrono::hours(1),
                           std::chrono::seconds nbf_in = std::chrono::seconds(-1)) {
    // Whole seconds since the epoch, the unit of the JWT time claims. With the default offsets and
    // a clock at 1000, exp is 4600 and nbf is 999, so the token is valid at once; an exp_in of -5
    // seconds gives 995, which has already passed.
    auto now = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    // Only the user id is taken from the caller. The address is fixed, the role is always admin
    // and organization_id repeats the user id, so these claims need not match the stored row; the
    // guard test still expects 200 for such tokens.
    ordered_json claims = {
        {"user_id", user_id},          {"email", "x@example.com"},    {"role", "admin"},
        {"organization_id", user_id},  {"iss", "korvel-pos"},         {"sub", user_id},
        {"exp", now + exp_in.count()}, {"nbf", now + nbf_in.count()}, {"iat", now}};
    return *jwt::Sign(claims, key, alg);
  }

  // Builds a token whose claims are those of an acceptable one and whose header and signature
  // alone differ, so a refusal can't be blamed on the user or the validity window.
  static std::string Unsigned(const std::string& alg, const std::string& user_id) {
    ordered_json header = {{"alg", alg}, {"typ", "JWT"}};
    std::string good = Token(user_id);
    // A token reads header.claims.signature. The first cut drops the header and its dot, the next
    // line ends at the following dot: "h.c.s" becomes "c.s" and then "c".
    std::string claims = good.substr(good.find('.') + 1);
    claims = claims.substr(0, claims.find('.'));
    // For "none" the signature part stays empty but the dot before it remains, so the token still
    // has three parts. Other algorithms get the encoded text "sig", which no key has produced.
    return jwt::Base64UrlEncode(header.dump()) + "." + claims + "." +
           (alg == "none" ? "" : jwt::Base64UrlEncode("sig"));
  }

  // Returns the value as text, so a boolean reads "true" or "false". The two markers keep a
  // missing row apart from a NULL column, which lets a test assert a deletion by comparing with
  // "<gone>".
  static std::string UserColumn(const std::string& id, const std::string& column) {
    auto r = Db().Exec("SELECT " + column + "::text FROM users WHERE id = '" + id + "'");
    return r.empty() ? "<gone>" : (r[0][0].is_null() ? "<null>" : r[0][0].c_str());
  }

  // Static because googletest creates a new fixture object for each test, while the suite setup
  // runs without any object.
  static inline TestDatabase* db_ = nullptr;
  static inline ServerProcess* server_ = nullptr;
};

// The reply of the guards in front of the protected routes. The code in the body repeats the HTTP
// status, 401 for a bad token and 403 for a role that is not allowed.
json AuthError(const std::string& message, int code) {
  return json{{"error", "auth_error"},
              {"message", message},
              {"details", {{"entity", "auth_handler"}}},
              {"code", code}};
}

// Two codes appear here: the outer one is the number 400, while the one in the details is a string
// such as "310". The JSON comparison tells numbers from strings, so the types matter.
json UserValidation(const std::string& message, const std::string& code) {
  return json{{"error", message},
              {"message", ""},
              {"details", {{"entity", "user_validator"}, {"error_code", code}}},
              {"code", 400}};
}

// The text stands in "error" and "message" stays empty, the other way round from TokenError. The
// code is 500 even for a missing user or an address already in use, and the tests below pin that.
json UserError(const std::string& message) {
  return json{{"error", message}, {"message", ""}, {"code", 500}};
}

json Message(const char* text) { return json{{"message", text}}; }

// The refusal shape of the auth endpoints themselves, as opposed to AuthError, which the guarded
// routes return.
json TokenError(const std::string& message) {
  return json{{"error", "error"}, {"message", message}, {"code", 401}};
}

// Compares the complete set of keys, so an additional field, a password hash for example, fails
// the check just as a missing one does. Sorting makes the result independent of the order of the
// keys.
void ExpectUserShape(const json& user) {
  std::vector<std::string> keys;
  for (auto it = user.begin(); it != user.end(); ++it) keys.push_back(it.key());
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"created_at", "email", "id", "is_active", "name",
                                            "organization_id", "outlet_id", "permissions", "role",
                                            "updated_at"}))
      << user.dump();
}

TEST_F(AuthUsersTest, LoginIssuesTokenForADayAndNeverShowsTheHash) {
  std::string org = InsertOrganization(Unique("org"));
  std::string email = Unique("ann") + "@example.com";
  std::string id = InsertUser(org, email, "manager");

  HttpReply r =
      Client().Post("/api/v1/auth/login", json{{"email", email}, {"password", kPassword}});
  ASSERT_EQ(r.status, 200) << r.body;
  json body = r.Json();
  EXPECT_EQ(body["success"], true);
  EXPECT_TRUE(body["errors"].is_null());
  const json& data = body["data"];
  ExpectUserShape(data["user"]);
  EXPECT_EQ(data["user"]["id"], id);
  EXPECT_EQ(data["user"]["role"], "manager");
  EXPECT_EQ(data["user"]["permissions"], json::object());
  EXPECT_TRUE(data["user"]["outlet_id"].is_null());
  // Searches the raw text, so the word is found at any depth and also as part of a longer key such
  // as password_hash.
  EXPECT_EQ(r.body.find("password"), std::string::npos);

  // The claims in their fixed order; exp is expires_at cut to whole seconds, 24 h after nbf.
  std::string token = data["token"];
  auto claims = jwt::Verify(token, kSecret, std::chrono::system_clock::now());
  ASSERT_TRUE(claims) << claims.error().message;
  std::vector<std::string> order;
  for (auto it = claims->begin(); it != claims->end(); ++it) order.push_back(it.key());
  EXPECT_EQ(order, (std::vector<std::string>{"user_id", "email", "role", "organization_id", "iss",
                                             "sub", "exp", "nbf", "iat"}));
  EXPECT_EQ((*claims)["user_id"], id);
  EXPECT_EQ((*claims)["sub"], id);
  EXPECT_EQ((*claims)["organization_id"], org);
  EXPECT_EQ((*claims)["iss"], "korvel-pos");
  EXPECT_EQ((*claims)["exp"].get<int64_t>() - (*claims)["nbf"].get<int64_t>(), 24 * 3600);
  EXPECT_EQ((*claims)["iat"], (*claims)["nbf"]);
  auto expires = korvel::util::ParseTimestamp(data["expires_at"].get<std::string>());
  ASSERT_TRUE(expires);
  EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(expires->time_since_epoch()).count(),
            (*claims)["exp"].get<int64_t>());
}

// Each case compares the status and the whole reply. An unknown address and a wrong password must
// give the same answer, so a caller can't learn from it whether an address exists. The deactivated
// account is sent with a wrong password to pin that its state is reported before the password
// counts.
TEST_F(AuthUsersTest, LoginRefusals) {
  std::string org = InsertOrganization(Unique("org"));
  std::string active = Unique("bob") + "@example.com";
  std::string inactive = Unique("cat") + "@example.com";
  InsertUser(org, active, "cashier");
  InsertUser(org, inactive, "cashier", /*active=*/false);

  // The body is kept as text rather than as JSON so that the table can also hold input that does
  // not parse.
  struct Case {
    const char* name;
    std::string body;
    int status;
    json reply;
  };
  auto login = [](const std::string& email, const std::string& password) {
    return json{{"email", email}, {"password", password}}.dump();
  };
  auto with_message = [](const char* message) {
    return json{{"error", "validation_error"},
                {"message", message},
                {"details", {{"entity", "auth_handler"}, {"error_code", "303"}}},
                {"code", 400}};
  };
  // Turns "bob-..." into "Bob-...", leaving the rest alone. The cast is needed because toupper is
  // undefined for negative char values.
  std::string upper = active;
  upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
  // The explicit length 2 in the NUL case keeps both the NUL and the "x". Without it the literal
  // would end at once, the case would send the plain active address with its right password, and
  // the login would succeed.
  const Case cases[] = {
      {"unknown address", login("nobody@example.com", kPassword), 401,
       TokenError("invalid credentials")},
      {"wrong password", login(active, "wrong-pass"), 401, TokenError("invalid credentials")},
      // Letter case of the address matters.
      {"address in other case", login(upper, kPassword), 401, TokenError("invalid credentials")},
      // The address is compared whole, never cut short at a NUL byte.
      {"address with a NUL byte", login(active + std::string("\0x", 2), kPassword), 401,
       TokenError("invalid credentials")},
      {"deactivated, even with a wrong password", login(inactive, "wrong-pass"), 401,
       TokenError("user account is deactivated")},
      {"not json", "{", 400, with_message("Invalid request body")},
      {"wrong type", R"({"email": 5, "password": "x"})", 400, with_message("Invalid request body")},
      {"blank email", login("   ", kPassword), 400, with_message("Email is required")},
      {"blank password", login(active, " "), 400, with_message("Password is required")},
  };
  for (const Case& c : cases) {
    HttpReply r = Client().Post("/api/v1/auth/login", korvel::testing::Body(c.body));
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    EXPECT_EQ(r.Json(), c.reply) << c.name;
  }
}

// Pins two kinds of refusal: a header of the wrong form is answered as if no token had been sent,
// while a well-formed header with an unacceptable token gets one common message, whatever the
// cause.
TEST_F(AuthUsersTest, TokenGuardAdmitsOnlyAGoodTokenOfAnActiveUser) {
  std::string org = InsertOrganization(Unique("org"));
  std::string admin = InsertUser(org, Unique("adm") + "@example.com", "admin");
  std::string gone = InsertUser(org, Unique("gone") + "@example.com", "admin");
  std::string idle = InsertUser(org, Unique("idle") + "@example.com", "admin");
  std::string gone_token = Token(gone);
  std::string idle_token = Token(idle);
  // Both tokens stay correctly signed and within their validity window; only the rows change. The
  // refusals expected below can therefore come only from looking up the user at the time of the
  // request.
  Db().Exec("DELETE FROM users WHERE id = '" + gone + "'");
  Db().Exec("UPDATE users SET is_active = false WHERE id = '" + idle + "'");
  std::string good = Token(admin);
  // Replaces the last two characters. The choice between "BB" and "AA" makes sure the final
  // character differs: a token ending in "A" gets "BB", any other gets "AA".
  std::string tampered = good.substr(0, good.size() - 2) + (good.back() == 'A' ? "BB" : "AA");

  struct Case {
    const char* name;
    // An empty optional sends no Authorization header at all. A null message marks an accepted
    // case, for which only the status is compared.
    std::optional<std::string> header;
    int status;
    const char* message;
  };
  // The lower-case, two-space and third-word cases carry the good token, so only the form of the
  // header can cause their refusal. The not-yet-valid token expires in two hours and starts in
  // one, which leaves nbf as the only reason to refuse it.
  const Case cases[] = {
      {"no header", std::nullopt, 401, "Authorization token is required"},
      {"lower-case scheme", "bearer " + good, 401, "Authorization token is required"},
      {"scheme only", "Bearer", 401, "Authorization token is required"},
      {"two spaces", "Bearer  " + good, 401, "Authorization token is required"},
      {"third word", "Bearer " + good + " x", 401, "Authorization token is required"},
      {"garbage token", "Bearer abc", 401, "Invalid or expired token"},
      {"expired", "Bearer " + Token(admin, "HS256", kSecret, std::chrono::seconds(-5)), 401,
       "Invalid or expired token"},
      {"not yet valid",
       "Bearer " + Token(admin, "HS256", kSecret, std::chrono::hours(2), std::chrono::hours(1)),
       401, "Invalid or expired token"},
      {"other key", "Bearer " + Token(admin, "HS256", "other-secret"), 401,
       "Invalid or expired token"},
      {"tampered signature", "Bearer " + tampered, 401, "Invalid or expired token"},
      {"alg none", "Bearer " + Unsigned("none", admin), 401, "Invalid or expired token"},
      {"alg RS256", "Bearer " + Unsigned("RS256", admin), 401, "Invalid or expired token"},
      {"deleted user", "Bearer " + gone_token, 401, "Invalid or expired token"},
      {"deactivated user", "Bearer " + idle_token, 401, "Invalid or expired token"},
      {"HS256", "Bearer " + good, 200, nullptr},
      {"HS384", "Bearer " + Token(admin, "HS384"), 200, nullptr},
      {"HS512", "Bearer " + Token(admin, "HS512"), 200, nullptr},
  };
  for (const Case& c : cases) {
    korvel::testing::RequestHeaders headers;
    if (c.header) headers.emplace_back("Authorization", *c.header);
    HttpReply r = Client().Get("/api/v1/users", headers);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    if (c.message) {
      EXPECT_EQ(r.Json(), AuthError(c.message, 401)) << c.name;
    }
  }
}

// Shows the three levels of access: a cashier may not list users or even read their own record, a
// manager may list users but not organizations, and both limits give 403 rather than 401 because
// the token itself is good.
TEST_F(AuthUsersTest, RoleGuardAndThePasswordRouteForAnySignedInUser) {
  std::string org = InsertOrganization(Unique("org"));
  std::string cashier_email = Unique("till") + "@example.com";
  std::string cashier = InsertUser(org, cashier_email, "cashier");
  std::string manager_email = Unique("boss") + "@example.com";
  InsertUser(org, manager_email, "manager");

  TestClient as_cashier = As(Login(cashier_email));
  HttpReply refused = as_cashier.Get("/api/v1/users");
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.Json(), AuthError("Insufficient permissions", 403));
  EXPECT_EQ(as_cashier.Get("/api/v1/users/" + cashier).status, 403);
  EXPECT_EQ(as_cashier.Get("/api/v1/organizations").status, 403);

  // The same cashier who was just refused a read of this record may change its password, so this
  // route can't share the role rule of the other user routes.
  HttpReply changed =
      as_cashier.Put("/api/v1/users/" + cashier + "/password",
                     json{{"current_password", kPassword}, {"new_password", "brand-new-pass"}});
  EXPECT_EQ(changed.status, 200) << changed.body;
  EXPECT_EQ(changed.Json(), Message("Password changed successfully"));
  // Signing in again proves that the new password was really stored, beyond the success message.
  Login(cashier_email, "brand-new-pass");

  TestClient as_manager = As(Login(manager_email));
  EXPECT_EQ(as_manager.Get("/api/v1/users").status, 200);
  EXPECT_EQ(as_manager.Get("/api/v1/organizations").status, 403);

  // A role change takes effect at the next request, whatever the token says.
  Db().Exec("UPDATE users SET role = 'waiter' WHERE email = '" + manager_email + "'");
  EXPECT_EQ(as_manager.Get("/api/v1/users").status, 403);
}

// Uses a waiter, so these endpoints must work without a manager or admin role. Their refusals have
// the shape of TokenError and name the exact reason, where the guarded routes answer with
// AuthError and a general text.
TEST_F(AuthUsersTest, TokenEndpoints) {
  std::string org = InsertOrganization(Unique("org"));
  std::string email = Unique("dan") + "@example.com";
  std::string id = InsertUser(org, email, "waiter");
  std::string token = Login(email);

  // The whole reply is passed to the shape check, so both paths must return the bare user record
  // without an envelope.
  for (const char* path : {"/api/v1/auth/validate", "/api/v1/auth/profile"}) {
    HttpReply r = As(token).Get(path);
    ASSERT_EQ(r.status, 200) << path << r.body;
    ExpectUserShape(r.Json());
    EXPECT_EQ(r.Json()["id"], id);
    EXPECT_EQ(r.Json()["email"], email);
  }

  HttpReply refreshed = As(token).Post("/api/v1/auth/refresh", "");
  ASSERT_EQ(refreshed.status, 200) << refreshed.body;
  json fresh = refreshed.Json();
  EXPECT_FALSE(fresh.contains("success"));  // the bare record, no envelope
  EXPECT_EQ(fresh["user"]["id"], id);
  EXPECT_EQ(As(fresh["token"]).Get("/api/v1/auth/validate").status, 200);

  HttpReply out = As(token).Post("/api/v1/auth/logout", "");
  EXPECT_EQ(out.status, 200);
  EXPECT_EQ(out.Json(), Message("Successfully logged out"));
  // Nothing is revoked on the server.
  EXPECT_EQ(As(token).Get("/api/v1/auth/validate").status, 200);

  for (const char* path : {"/api/v1/auth/validate", "/api/v1/auth/profile"}) {
    HttpReply r = Client().Get(path, {{"Authorization", "Bearer"}});
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.Json(), TokenError("Token is required")) << path;
  }
  for (const char* path : {"/api/v1/auth/refresh", "/api/v1/auth/logout"}) {
    // The second space makes the header malformed, so the valid token behind it is reported as
    // missing rather than accepted.
    HttpReply r = Client().Post(path, "", {{"Authorization", "Bearer  " + token}});
    EXPECT_EQ(r.Json(), TokenError("Token is required")) << path;
  }

  // Only the beginning of the message is compared, since the rest depends on why the token could
  // not be read. A backward search from position 0 can match nowhere but at the start.
  HttpReply garbage = As("abc").Post("/api/v1/auth/logout", "");
  EXPECT_EQ(garbage.status, 401);
  EXPECT_EQ(garbage.Json()["message"].get<std::string>().rfind("invalid token: ", 0), 0u)
      << garbage.body;

  // The account is first deactivated and then deleted under one unchanged token, so each reply can
  // be traced to the state of the row.
  Db().Exec("UPDATE users SET is_active = false WHERE id = '" + id + "'");
  EXPECT_EQ(As(token).Get("/api/v1/auth/validate").Json(),
            TokenError("user account is deactivated"));
  EXPECT_EQ(As(token).Post("/api/v1/auth/refresh", "").status, 401);
  Db().Exec("DELETE FROM users WHERE id = '" + id + "'");
  // The doubled "user not found" belongs to the expected text; shortening it here would make the
  // comparison fail.
  EXPECT_EQ(As(token).Get("/api/v1/auth/profile").Json(),
            TokenError("user not found: user not found: record not found"));
}

// Follows one account from creation to deletion, and later steps build on earlier ones. The list
// step counts exactly two users in the organization, the admin and Eve, so another user added
// before it would change the expected totals.
TEST_F(AuthUsersTest, UserLifecycle) {
  std::string org = InsertOrganization(Unique("org"));
  std::string outlet = InsertOutlet(org);
  std::string admin_email = Unique("root") + "@example.com";
  InsertUser(org, admin_email, "admin");
  TestClient admin = As(Login(admin_email));

  std::string email = Unique("eve") + "@example.com";
  // Also the base of the refusal cases below. Its password "secret" has six characters, exactly
  // the minimum for a new account.
  json create = {{"organization_id", org},
                 {"outlet_id", outlet},
                 {"name", "Eve"},
                 {"email", email},
                 {"password", "secret"},
                 {"role", "cashier"},
                 {"permissions", {{"refund", true}}}};
  HttpReply created = admin.Post("/api/v1/users", create);
  ASSERT_EQ(created.status, 201) << created.body;
  json user = created.Json();
  ExpectUserShape(user);
  EXPECT_EQ(user["outlet_id"], outlet);
  EXPECT_EQ(user["is_active"], true);
  EXPECT_EQ(user["permissions"], json({{"refund", true}}));
  std::string id = user["id"];
  // The first seven characters of a bcrypt hash name its variant and cost, here 2b and 10. A
  // different cost would change them, for example to "$2b$12$".
  EXPECT_EQ(UserColumn(id, "password_hash").substr(0, 7), "$2b$10$");
  Login(email, "secret");

  // Refusals of creation; none of them stores a row.
  struct Case {
    const char* name;
    json change;
    int status;
    json reply;
  };
  // No case manages to store this address, so all of them can share it, and a single count after
  // the loop covers every case that uses it.
  std::string fresh = Unique("new") + "@example.com";
  // Each entry changes a valid request just enough to cause one refusal. The lengths sit right at
  // the limits: "abcde" is one short of 6, and 73 bytes is one over the 72 that bcrypt takes. The
  // long password fails in hashing and gives 500, while the short one fails validation and gives
  // 400. The explicit length 4 keeps the NUL inside the name.
  const Case refusals[] = {
      {"same address",
       {{"email", email}},
       500,
       UserError("user with email " + email + " already exists")},
      {"five-byte password",
       {{"email", fresh}, {"password", "abcde"}},
       400,
       UserValidation("password must be at least 6 characters", "310")},
      {"73-byte password",
       {{"email", fresh}, {"password", std::string(73, 'x')}},
       500,
       UserError("failed to hash password: password length exceeds 72 bytes")},
      {"superadmin",
       {{"email", fresh}, {"role", "superadmin"}},
       400,
       UserValidation("invalid user role", "310")},
      {"bad address",
       {{"email", "eve@local"}},
       400,
       UserValidation("email format is invalid", "310")},
      {"no organization",
       {{"email", fresh}, {"organization_id", nullptr}},
       400,
       UserValidation("organization_id is required", "303")},
      {"name with a NUL byte",
       {{"email", fresh}, {"name", std::string("Ev\0e", 4)}},
       500,
       UserError("failed to create user: invalid byte sequence for encoding \"UTF8\": 0x00")},
      {"organization not a uuid",
       {{"email", fresh}, {"organization_id", "x"}},
       400,
       UserValidation("Invalid request body", "303")},
  };
  for (const Case& c : refusals) {
    // A new copy for each case, so one case's change does not carry over into the next. The patch
    // replaces the named keys and keeps the others.
    json body = create;
    body.merge_patch(c.change);
    // A null in the patch removes the key.
    HttpReply r = admin.Post("/api/v1/users", body);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    EXPECT_EQ(r.Json(), c.reply) << c.name;
  }
  EXPECT_EQ(Db().Count("SELECT count(*) FROM users WHERE email = '" + fresh + "'"), 0);

  // Reads.
  EXPECT_EQ(admin.Get("/api/v1/users/" + id).Json(), user);
  EXPECT_EQ(admin.Get("/api/v1/users/not-a-uuid").Json(), UserValidation("Invalid user ID", "310"));
  // The nil UUID parses, unlike "not-a-uuid", but is treated as no id at all. The random id in the
  // next request passes both checks and gets as far as the lookup, which gives 500.
  EXPECT_EQ(admin.Get("/api/v1/users/00000000-0000-0000-0000-000000000000").Json(),
            UserValidation("user_id is required", "303"));
  HttpReply missing = admin.Get("/api/v1/users/" + korvel::util::Uuid::NewV4().ToString());
  EXPECT_EQ(missing.status, 500);
  EXPECT_EQ(missing.Json(), UserError("user not found: record not found"));

  // Updates: only the given keys change; the own address is no conflict.
  HttpReply renamed = admin.Put("/api/v1/users/" + id, json{{"name", "Eve B"}, {"email", email}});
  ASSERT_EQ(renamed.status, 200) << renamed.body;
  json expected = user;
  expected["name"] = "Eve B";
  // The new time can't be known beforehand, so it is taken from the reply. Every other field,
  // created_at included, must equal the record from the creation.
  expected["updated_at"] = renamed.Json()["updated_at"];
  EXPECT_EQ(renamed.Json(), expected);
  EXPECT_EQ(admin.Put("/api/v1/users/" + id, json{{"email", admin_email}}).Json(),
            UserError("user with email " + admin_email + " already exists"));
  EXPECT_EQ(admin.Put("/api/v1/users/" + id, json::object()).Json(),
            UserValidation("at least one field must be provided for update", "303"));
  // An absent key leaves a field alone, but an explicit null is refused.
  EXPECT_EQ(admin.Put("/api/v1/users/" + id, json{{"name", nullptr}}).status, 400);
  // The length 6 covers "Eve", the NUL, the space and the "C". The column checks that follow show
  // that none of the refused updates touched the name or the address.
  EXPECT_EQ(admin.Put("/api/v1/users/" + id, json{{"name", std::string("Eve\0 C", 6)}}).Json(),
            UserError("failed to update user: invalid byte sequence for encoding \"UTF8\": 0x00"));
  EXPECT_EQ(UserColumn(id, "name"), "Eve B");
  EXPECT_EQ(UserColumn(id, "email"), email);

  // List: the envelope with the paging block; bad limits refused or defaulted.
  HttpReply listed = admin.Get("/api/v1/users?limit=1&page=2");
  ASSERT_EQ(listed.status, 200) << listed.body;
  json page = listed.Json();
  EXPECT_EQ(page["success"], true);
  EXPECT_EQ(page["data"]["pagination"],
            json({{"total_count", 2}, {"page", 2}, {"limit", 1}, {"total_pages", 2}}));
  EXPECT_EQ(page["data"]["users"].size(), 1u);
  // A limit that is not a number falls back to 10, whereas 0 is a number and is refused by the
  // range rule in the next check.
  EXPECT_EQ(admin.Get("/api/v1/users?limit=abc").Json()["data"]["pagination"]["limit"], 10);
  EXPECT_EQ(admin.Get("/api/v1/users?limit=0").Json(),
            UserValidation("limit must be greater than 0", "310"));
  EXPECT_EQ(admin.Get("/api/v1/users?role=owner").Json(),
            UserValidation("invalid user role filter", "310"));

  // Deactivation locks the account out; activation lets it back in.
  EXPECT_EQ(admin.Put("/api/v1/users/" + id + "/deactivate", "").Json(),
            Message("User deactivated successfully"));
  // The password is the right one, so only the deactivation can stop this login.
  EXPECT_EQ(Client()
                .Post("/api/v1/auth/login", json{{"email", email}, {"password", "secret"}})
                .Json()["message"],
            "user account is deactivated");
  EXPECT_EQ(admin.Put("/api/v1/users/" + id + "/activate", "").Json(),
            Message("User activated successfully"));
  // Taken after the activation, since the login would be refused before it. The password requests
  // below are made as the user, not as the admin.
  std::string eve_token = Login(email, "secret");

  // Password change rules.
  std::string path = "/api/v1/users/" + id + "/password";
  // The new password is long enough, so the wrong current one is the only reason to refuse.
  EXPECT_EQ(As(eve_token)
                .Put(path, json{{"current_password", "wrong-one"}, {"new_password", "long-enough"}})
                .Json(),
            UserError("current password is incorrect"));
  // Seven characters would do for a new account, where the minimum is 6, but a changed password
  // needs 8.
  EXPECT_EQ(As(eve_token)
                .Put(path, json{{"current_password", "secret"}, {"new_password", "seven77"}})
                .Json(),
            UserValidation("new_password must be at least 8 characters", "310"));
  // This password is both too short and the same as the current one, so only the status is
  // compared and not which rule answered.
  EXPECT_EQ(As(eve_token)
                .Put(path, json{{"current_password", "secret"}, {"new_password", "secret"}})
                .status,
            400);

  EXPECT_EQ(admin.Delete("/api/v1/users/" + id).Json(), Message("User deleted successfully"));
  // The row itself must be gone, not merely marked, and deleting it again then reports a missing
  // user.
  EXPECT_EQ(UserColumn(id, "id"), "<gone>");
  EXPECT_EQ(admin.Delete("/api/v1/users/" + id).Json(),
            UserError("user not found: record not found"));
}

// An admin of organization B tries the user routes on a cashier of organization A. Each answer
// must equal the one for an id that does not exist, so the caller can't learn that the user is
// there.
TEST_F(AuthUsersTest, AnotherOrganizationsUsersLookMissing) {
  std::string org_a = InsertOrganization(Unique("a"));
  std::string outlet_a = InsertOutlet(org_a);
  std::string victim = InsertUser(org_a, Unique("victim") + "@example.com", "cashier");
  std::string org_b = InsertOrganization(Unique("b"));
  std::string b_email = Unique("intruder") + "@example.com";
  std::string b_admin = InsertUser(org_b, b_email, "admin");
  TestClient intruder = As(Login(b_email));
  // The whole row as JSON text, so the comparison after the attempts notices a change in any
  // column, the password hash and updated_at included.
  const std::string before =
      Db().Exec("SELECT row_to_json(u)::text FROM users u WHERE id = '" + victim + "'")[0][0]
          .c_str();

  const json not_found = UserError("user not found: record not found");
  std::string base = "/api/v1/users/" + victim;
  EXPECT_EQ(intruder.Get(base).Json(), not_found);
  EXPECT_EQ(intruder.Put(base, json{{"name", "pwned"}, {"role", "admin"}}).Json(), not_found);
  EXPECT_EQ(intruder.Put(base + "/deactivate", "").Json(), not_found);
  EXPECT_EQ(intruder.Put(base + "/activate", "").Json(), not_found);
  // The victim's correct current password is sent, so the refusal must come from the organization
  // and not from the password check.
  EXPECT_EQ(intruder
                .Put(base + "/password",
                     json{{"current_password", kPassword}, {"new_password", "taken-over"}})
                .Json(),
            not_found);
  EXPECT_EQ(intruder.Delete(base).Json(), not_found);
  EXPECT_EQ(Db().Exec("SELECT row_to_json(u)::text FROM users u WHERE id = '" + victim + "'")[0][0]
                .c_str(),
            before);

  // New users only in the own organization, with an outlet of the own organization.
  std::string email = Unique("plant") + "@example.com";
  json body = {{"organization_id", org_a},
               {"name", "x"},
               {"email", email},
               {"password", "secret"},
               {"role", "admin"}};
  EXPECT_EQ(intruder.Post("/api/v1/users", body).Json(),
            UserError("organization not found: record not found"));
  // The organization is now the caller's own, which leaves the outlet of organization A as the
  // only thing wrong with the request.
  body["organization_id"] = org_b;
  body["outlet_id"] = outlet_a;
  EXPECT_EQ(intruder.Post("/api/v1/users", body).Json(),
            UserError("outlet not found: record not found"));
  EXPECT_EQ(Db().Count("SELECT count(*) FROM users WHERE email = '" + email + "'"), 0);

  // The client's organization header does not move a signed-in caller.
  HttpReply listed = intruder.Get("/api/v1/users", {{"x_organization_id", org_a}});
  ASSERT_EQ(listed.status, 200);
  const json page = listed.Json();
  // A reference into page, which must therefore outlive it. The size check below is fatal because
  // the first element is read right after it.
  const json& users = page["data"]["users"];
  ASSERT_EQ(users.size(), 1u) << listed.body;
  EXPECT_EQ(users[0]["id"], b_admin);
  EXPECT_EQ(intruder.Get(base, {{"x_organization_id", org_a}}).Json(), not_found);
}

// Runs the server binary as `create-superadmin` in the server's working folder (where its
// configuration file lies) with `password_line` on standard input.
struct CommandResult {
  // Remains -1 when the command did not exit normally, a value that matches none of the exit codes
  // the tests expect.
  int status = -1;
  std::string out;
  std::string err;
};

// Waits until the command has finished. Each call overwrites the same three files in the folder,
// so calls must not overlap. The arguments go into a shell line unquoted, and the caller has to
// quote a value with a space, as in --name 'Sue Per'.
CommandResult RunCreateSuperAdmin(const std::string& dir, const std::string& args,
                                  const std::string& password_line) {
  {
    // The inner block closes the file, and so flushes it, before the shell opens it for reading.
    // Without the block the command could find an empty file.
    std::ofstream in(dir + "/password.txt", std::ios::trunc);
    in << password_line;
  }
  // The binary's path and the redirected files are resolved after the change of folder, so a
  // relative binary path would be looked up inside dir. Both output streams are kept apart because
  // the tests expect nothing but the user id on standard output.
  std::string cmd = "cd '" + dir + "' && ENV_MODE=development '" + KORVEL_SERVER_BINARY +
                    "' create-superadmin " + args + " < password.txt > cmd.out 2> cmd.err";
  int raw = std::system(cmd.c_str());
  CommandResult r;
  // std::system returns a wait status, not the exit code itself, so the code has to be extracted
  // before it can be compared with 1 or 2.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // Reads a whole file into a string; a file that can't be opened gives an empty one.
  auto slurp = [&](const std::string& name) {
    std::ifstream f(dir + "/" + name);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  };
  r.out = slurp("cmd.out");
  r.err = slurp("cmd.err");
  return r;
}

// The command works on the database of the running server, so each result can be checked both in
// the tables and by signing in over HTTP. The steps form a chain on one account whose password
// goes from platform-pass to next-pass to third-pass.
TEST_F(AuthUsersTest, CreateSuperAdminCommand) {
  const std::string dir = server_->WorkDir();
  std::string email = Unique("super") + "@example.com";

  CommandResult first =
      RunCreateSuperAdmin(dir, "--email " + email + " --name 'Sue Per'", "platform-pass\n");
  ASSERT_EQ(first.status, 0) << first.err;
  // Takes the first line as the id; the next check then demands that the output is that line and
  // its newline, and nothing more. Output without a newline would be taken whole and fail there.
  std::string id = first.out.substr(0, first.out.find('\n'));
  EXPECT_EQ(first.out, id + "\n");
  EXPECT_EQ(UserColumn(id, "role"), "superadmin");
  EXPECT_EQ(UserColumn(id, "name"), "Sue Per");
  EXPECT_EQ(Db().Count("SELECT count(*) FROM organizations o JOIN users u ON u.organization_id = "
                       "o.id WHERE u.id = '" +
                       id + "' AND o.name = 'Platform' AND o.plan_type = 'enterprise'"),
            1);

  HttpReply orgs = As(Login(email, "platform-pass")).Get("/api/v1/organizations");
  EXPECT_EQ(orgs.status, 200) << orgs.body;

  // The same address again is refused and changes nothing; with --reset-password the same
  // user gets the new password (by the API's rule for a changed password), the role and an
  // active account, keeping its name when none is given; no second platform organization.
  Db().Exec("UPDATE users SET is_active = false, role = 'cashier' WHERE id = '" + id + "'");
  // The account was just deactivated and demoted, so a refused command that still restored the
  // role would show in the checks below.
  CommandResult taken =
      RunCreateSuperAdmin(dir, "--email " + email + " --name Sue", "other-pass\n");
  EXPECT_EQ(taken.status, 1);
  EXPECT_EQ(taken.out, "");
  EXPECT_NE(taken.err.find("create-superadmin: user with email " + email + " already exists"),
            std::string::npos)
      << taken.err;
  EXPECT_EQ(UserColumn(id, "role"), "cashier");
  EXPECT_EQ(UserColumn(id, "name"), "Sue Per");
  // Active only for as long as it takes to show that the old password still works. It is switched
  // off again so that the reset has to reactivate the account by itself.
  Db().Exec("UPDATE users SET is_active = true WHERE id = '" + id + "'");
  Login(email, "platform-pass");
  Db().Exec("UPDATE users SET is_active = false WHERE id = '" + id + "'");

  // The input ends in a carriage return and a newline. Both must be stripped, or the login with
  // plain "next-pass" further down would fail.
  CommandResult reset =
      RunCreateSuperAdmin(dir, "--email " + email + " --reset-password", "next-pass\r\n");
  ASSERT_EQ(reset.status, 0) << reset.err;
  EXPECT_EQ(reset.out, id + "\n");
  EXPECT_EQ(UserColumn(id, "role"), "superadmin");
  EXPECT_EQ(UserColumn(id, "is_active"), "true");
  EXPECT_EQ(UserColumn(id, "name"), "Sue Per");
  Login(email, "next-pass");
  // Also covers the flags in another order and the --email=value form. This time a name is given,
  // so it replaces the stored one.
  CommandResult renamed =
      RunCreateSuperAdmin(dir, "--reset-password --email=" + email + " --name Sue", "third-pass\n");
  ASSERT_EQ(renamed.status, 0) << renamed.err;
  EXPECT_EQ(UserColumn(id, "name"), "Sue");
  Login(email, "third-pass");
  // Counts over the whole database, so no other test in this suite may create an organization with
  // this name.
  EXPECT_EQ(Db().Count("SELECT count(*) FROM organizations WHERE name = 'Platform'"), 1);

  // Refused before anything is written: the password by the API's rules (a new account's, or
  // a changed one's with --reset-password), the address, and usage errors with status 2.
  struct Refusal {
    const char* name;
    std::string args;
    std::string password;
    int status;
    std::string reason;
  };
  // Must stay unused by any account: the refusals share it, the reset of an unknown address
  // depends on it, and the count after the loop expects no row.
  std::string other = Unique("nobody") + "@example.com";
  // An empty input and a lone newline are different cases: the first has no password line at all,
  // the second has a blank one. "passw" is one short of the 6 for a new account, and "seven77" is
  // one short of the 8 for a reset. The usage cases send an acceptable password, so status 2 can
  // only come from the arguments.
  const Refusal refusals[] = {
      {"one-byte password", "--email " + other + " --name N", "p\n", 1,
       "password must be at least 6 characters"},
      {"five-byte password", "--email " + other + " --name N", "passw\n", 1,
       "password must be at least 6 characters"},
      {"blank password", "--email " + other + " --name N", "   \n", 1, "password is required"},
      {"empty password", "--email " + other + " --name N", "\n", 1, "password is required"},
      {"no password at all", "--email " + other + " --name N", "", 1,
       "no password given on standard input"},
      {"73-byte password", "--email " + other + " --name N", std::string(73, 'p') + "\n", 1,
       "password length exceeds 72 bytes"},
      {"seven-byte password on a reset", "--email " + email + " --reset-password", "seven77\n", 1,
       "password must be at least 8 characters"},
      {"reset of an unknown address", "--email " + other + " --reset-password", "long-enough\n", 1,
       "no user with email " + other + " to reset"},
      {"bad email", "--email nope --name N", "password\n", 1, "email format is invalid"},
      {"no email", "--name N", "password\n", 2, "--email is required"},
      {"no name", "--email " + other, "password\n", 2, "--name is required"},
      {"unknown flag", "--email " + other + " --name N --password x", "password\n", 2,
       "unknown argument: --password"},
  };
  for (const Refusal& r : refusals) {
    // Adds the case name to every failure reported during this round of the loop.
    SCOPED_TRACE(r.name);
    CommandResult got = RunCreateSuperAdmin(dir, r.args, r.password);
    EXPECT_EQ(got.status, r.status);
    EXPECT_EQ(got.out, "");
    // Looks for the reason anywhere in the error output, since other text, such as the command's
    // name, may stand around it.
    EXPECT_NE(got.err.find(r.reason), std::string::npos) << got.err;
  }
  EXPECT_EQ(Db().Count("SELECT count(*) FROM users WHERE email = '" + other + "'"), 0);
  // The refused reset with the seven-byte password must have left the existing password in force.
  Login(email, "third-pass");
}

}  // namespace
