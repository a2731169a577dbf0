/*
 * Guards routes in two stages that meet in the request context. RequireAuth resolves the bearer
 * token to a user and stores role, organization, id, outlet and till flag; the role guards then
 * decide from those stored values alone, without another lookup. So RequireAuth has to come
 * earlier in the chain than a role guard. A refusal writes the error reply and returns without
 * calling next, which ends the chain.
 */
#include "internal/middleware/auth_middleware.h"

#include <algorithm>
#include <utility>

#include "internal/appcontext/context.h"
#include "internal/constants/role.h"
#include "internal/http/envelope.h"
#include "internal/http/reply.h"
#include "internal/logger/logger.h"
#include "internal/util/jwt.h"

namespace korvel::middleware {

namespace {

// 401 and 403 replies share the same error type and entity, so a client tells them apart by the
// code, which repeats the HTTP status.
void WriteAuthError(http::Response& res, int status, std::string message) {
  contract::ErrorResponse body;
  body.error = "auth_error";
  body.message = std::move(message);
  body.details["entity"] = "auth_handler";
  body.code = status;
  util::WriteJSON(res, status, body.ToJson());
}

}  // namespace

http::Middleware AuthMiddleware::RequireAuth() const {
  // The handler keeps this pointer, so the AuthMiddleware must outlive the routes that use it.
  return [this](http::Request& req, http::Response& res, http::Chain& next) {
    // Built only when a line is written, so the logger sees the context as it is at that moment.
    auto log = [&req] {
      return appcontext::NewContextLogger(req.context, "AuthMiddleware::RequireAuth");
    };
    const std::string& header = req.Header("Authorization");
    auto token = util::jwt::BearerTokenView(header);
    if (!token) {
      log().Error("AuthMiddleware::RequireAuth -> Missing authorization token");
      WriteAuthError(res, 401, "Authorization token is required");
      return;
    }
    auto user = auth_.Authenticate(*token);
    if (!user && user.error().kind == ErrorKind::kUnavailable) {
      // The token may well be good; a 401 would sign the caller out for a database outage.
      log().Errorf(user.error(), "AuthMiddleware::RequireAuth -> user lookup unavailable");
      util::WriteServiceUnavailable(res, req, "AuthMiddleware::RequireAuth");
      return;
    }
    if (!user) {
      log().Errorf(user.error(), "AuthMiddleware::RequireAuth -> Invalid token");
      WriteAuthError(res, 401, "Invalid or expired token");
      return;
    }
    // The caller is who the database says now, whatever the token's claims or the client
    // headers claimed.
    req.context.Set(appcontext::key::UserRole, std::string(constants::ToText(user->role)));
    // Replaces what PopulateContext took from x_organization_id. If that ran after this guard, the
    // client's header would win.
    req.context.Set(appcontext::key::OrganizationIDKey, user->organization_id.ToString());
    req.context.Set(appcontext::key::UserID, user->id.ToString());
    // A user without an outlet gets an empty text rather than an unset key.
    req.context.Set(appcontext::key::UserOutletID,
                    user->outlet_id ? user->outlet_id->ToString() : std::string());
    req.context.Set(appcontext::key::TillStaff, user->till_staff ? "1" : "");
    if (logger::Enabled(logger::Level::kInfo)) {
      log().Infof("AuthMiddleware::RequireAuth -> User authenticated: " + user->email);
    }
    next.Next(req, res);
  };
}

http::Middleware AuthMiddleware::RequireRole(std::vector<std::string> roles) const {
  // The list moves into the handler, which needs nothing from this object.
  return [roles = std::move(roles)](http::Request& req, http::Response& res, http::Chain& next) {
    // Only the role is read: the whole caller record would copy every context value.
    const std::string& role = req.context.Get(appcontext::key::UserRole);
    // The match is exact and case-sensitive, and an empty list admits nobody.
    if (std::find(roles.begin(), roles.end(), role) != roles.end()) {
      next.Next(req, res);
      return;
    }
    WriteAuthError(res, 403, "Insufficient permissions");
  };
}

http::Middleware AuthMiddleware::RequireTillRole() const {
  return [](http::Request& req, http::Response& res, http::Chain& next) {
    const std::string& role = req.context.Get(appcontext::key::UserRole);
    // Admins and managers pass whatever the setting says; other roles need the non-empty till
    // flag.
    if (role == "admin" || role == "manager" ||
        !req.context.Get(appcontext::key::TillStaff).empty()) {
      next.Next(req, res);
      return;
    }
    WriteAuthError(res, 403, "Insufficient permissions");
  };
}

http::Middleware AuthMiddleware::RequireAdminOrManager() const {
  return RequireRole({"admin", "manager"});
}

http::Middleware AuthMiddleware::RequireSuperAdmin() const { return RequireRole({"superadmin"}); }

}  // namespace korvel::middleware
