/*
 * Signs users in with e-mail and password and issues and checks signed tokens. Login and
 * RefreshToken both end in Issue, which builds the claims and signs them; ValidateToken,
 * Authenticate and RefreshToken all start in CheckToken, which goes from token to user_id claim to
 * user row. The two halves meet in secret_ and in the claim name user_id, so a change to either on
 * one side must be made on the other.
 */
#include "internal/service/auth_service.h"

#include "internal/service/auth_service.h"

#include <utility>

#include "internal/constants/role.h"
#include "internal/db/postgres.h"
#include "internal/processor/user_processor.h"
#include "internal/util/jwt.h"
#include "internal/util/password.h"

namespace korvel::service {

namespace {
// Converts exactly to the seconds held in lifetime_, 24 * 3600 = 86400.
constexpr std::chrono::hours kTokenLifetime{24};
constexpr const char* kIssuer = "korvel-pos";

// Rounds down, so the nbf claim made from the current time is not later than that time.
int64_t UnixSeconds(util::Time t) {
  return std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
}
}  // namespace

class AuthServiceImpl final : public AuthService {
 public:
  // The lifetime of issued tokens is fixed here at 24 hours.
  AuthServiceImpl(const processor::UserProcessor& users, std::string secret)
      : users_(users), secret_(std::move(secret)), lifetime_(kTokenLifetime) {}

  Result<contract::LoginResponse> Login(const appcontext::Context& /*ctx*/,
                                        const contract::LoginRequest& req) const override {
    // One read serves the active check, the password check and the reply.
    auto user = users_.GetUserEntityByEmail(req.email);
    if (!user) return Fail("invalid credentials");
    if (!user->is_active) return Fail("user account is deactivated");
    // The row is already held in user and neither the password check nor Issue reads through
    // users_, so no later step of Login needs the connection.
    db::ConnectionScope::LendBackForSlowWork();  // bcrypt needs no connection
    if (!util::password::Verify(user->password_hash, req.password)) {
      return Fail("invalid credentials");
    }
    // Has to come after Verify, which needs the hash, and before Issue, which copies the user it
    // is given into the reply.
    user->password_hash.clear();
    auto issued = Issue(*user);
    if (!issued) return Fail(Wrap("failed to generate token", issued.error()));
    return issued;
  }

  Result<contract::UserResponse> ValidateToken(std::string_view token) const override {
    return CheckToken(token, &processor::UserProcessor::GetUserByID);
  }

  // Runs the same checks as ValidateToken; only the processor method that reads the user differs.
  Result<contract::UserResponse> Authenticate(std::string_view token) const override {
    return CheckToken(token, &processor::UserProcessor::GetCallerByID);
  }

  Result<contract::LoginResponse> RefreshToken(const appcontext::Context& /*ctx*/,
                                               std::string_view token) const override {
    auto user = CheckToken(token, &processor::UserProcessor::GetUserByID);
    if (!user) return Fail(user.error());
    // The claims come from the row just read, not from the old token, so a changed role or e-mail
    // shows up in the new one.
    auto issued = Issue(*user);
    if (!issued) return Fail(Wrap("failed to generate token", issued.error()));
    return issued;
  }

  // Only verifies the token and does not look up its user.
  Status Logout(const appcontext::Context& /*ctx*/, std::string_view token) const override {
    auto subject = util::jwt::VerifySubject(token, secret_, std::chrono::system_clock::now());
    if (!subject) return Fail(Wrap("invalid token", subject.error()));
    return {};
  }

 private:
  // How CheckToken reads the token's user: whole, or only what the guard needs.
  using UserRead =
      Result<models::UserResponse> (processor::UserProcessor::*)(const util::Uuid& id) const;

  // The checks shared by the guard, validate and refresh: a good token of an existing, active
  // user, read by `read`.
  Result<contract::UserResponse> CheckToken(std::string_view token, UserRead read) const {
    auto subject = util::jwt::VerifySubject(token, secret_, std::chrono::system_clock::now());
    if (!subject) return Fail(Wrap("invalid token", subject.error()));
    // Only "user_id" identifies the caller; everything else is read from the user's row.
    if (!subject->user_id) return Fail(Wrap("invalid token", Error("invalid token")));
    auto id = util::Uuid::Parse(*subject->user_id);
    // A user_id that does not parse as a UUID gets the same message as a missing one.
    if (!id) return Fail(Wrap("invalid token", Error("invalid token")));
    // Calls whichever processor method was passed in. That read must fill is_active, because the
    // check below depends on it.
    auto user = (users_.*read)(*id);
    if (!user) return Fail(Wrap("user not found", user.error()));
    if (!user->is_active) return Fail("user account is deactivated");
    return user;
  }

  Result<contract::LoginResponse> Issue(const contract::UserResponse& user) const {
    const util::Time now = util::Now();
    // Taken from the same now as iat and nbf, so the claims agree: with now at 1000 s, iat and nbf
    // are 1000 and exp is 87400.
    const util::Time expires = now + lifetime_;
    nlohmann::ordered_json claims = nlohmann::ordered_json::object();
    claims["user_id"] = user.id.ToString();
    claims["email"] = user.email;
    claims["role"] = std::string(constants::ToText(user.role));
    claims["organization_id"] = user.organization_id.ToString();
    claims["iss"] = kIssuer;
    claims["sub"] = user.id.ToString();
    claims["exp"] = UnixSeconds(expires);
    claims["nbf"] = UnixSeconds(now);
    claims["iat"] = UnixSeconds(now);
    auto token = util::jwt::Sign(claims, secret_);
    if (!token) return Fail(token.error());
    contract::LoginResponse out;
    out.token = std::move(*token);
    out.expires_at = expires;
    out.user = user;
    return out;
  }

  const processor::UserProcessor& users_;
  // Signs in Issue and verifies in CheckToken and Logout.
  std::string secret_;
  std::chrono::seconds lifetime_;
};

std::unique_ptr<AuthService> NewAuthService(const processor::UserProcessor& users,
                                            std::string secret) {
  return std::make_unique<AuthServiceImpl>(users, secret);
}

}  // namespace korvel::service
