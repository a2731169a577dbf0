/*
 * Answers sign-in, sign-out, token refresh and token lookup over HTTP, leaving the decisions to
 * the auth service. A handler first checks its own input, a body for sign-in or a bearer token for
 * the rest, and ends before calling the service when that check fails. The service result then
 * passes through direct::SucceededOrFailed, and a false return means the handler must stop.
 * Results are dereferenced only after that check.
 */
#include "internal/handler/auth_handler.h"

#include <string>
#include <utility>

#include "internal/appcontext/context.h"
#include "internal/constants/http_errors.h"
#include "internal/contract/auth.h"
#include "internal/handler/direct_reply.h"
#include "internal/http/envelope.h"
#include "internal/http/reply.h"
#include "internal/util/jwt.h"
#include "internal/util/strings.h"

namespace korvel::handler {

namespace {

// Sent for a missing bearer token and passed along for failures of the auth service, so a rejected
// sign-in differs from a blank field, which is refused with 400.
constexpr int kUnauthorized = 401;

// Sign-in and token replies name the kind in "error" and put the reason in "message"; a
// refusal is always 400.
constexpr direct::Style kAuthStyle{.entity = "auth_handler",
                                   .refused_error = "validation_error",
                                   .failed_error = "error",
                                   .status_from_code = false};

}  // namespace

void AuthHandler::Login(http::Request& req, http::Response& res) const {
  auto log = appcontext::NewContextLogger(req.context, "AuthHandler::Login");
  auto body =
      direct::BindOrRefuse<contract::LoginRequest>(req, res, log, kAuthStyle, "AuthHandler::Login");
  // BindOrRefuse has already answered when there is no body, so nothing more may be written here.
  if (!body) return;
  // The trimmed text serves only this test: a value of three spaces is refused, while " x " passes
  // and reaches the service with its spaces.
  if (util::Trim(body->email).empty()) {
    log.Error("AuthHandler::Login -> email is required");
    direct::ReplyRefused(res, kAuthStyle, "Email is required", constants::kCodeMissingInput);
    return;
  }
  if (util::Trim(body->password).empty()) {
    log.Error("AuthHandler::Login -> password is required");
    direct::ReplyRefused(res, kAuthStyle, "Password is required", constants::kCodeMissingInput);
    return;
  }
  auto login = auth_.Login(req.context, *body);
  if (!direct::SucceededOrFailed(login, res, log, kAuthStyle, "AuthHandler::Login",
                                 "Failed to login", kUnauthorized)) {
    return;
  }
  log.Infof("AuthHandler::Login -> Successfully logged in user = " + login->user.email);
  // Sign-in wraps its result in the success envelope, whereas the other handlers here write theirs
  // through the direct helpers.
  util::WriteResponse(res, req, contract::BuildSuccessResponse(*login), 200, "AuthHandler::Login");
}

void AuthHandler::Logout(http::Request& req, http::Response& res) const {
  auto log = appcontext::NewContextLogger(req.context, "AuthHandler::Logout");
  auto token = util::jwt::BearerToken(req.Header("Authorization"));
  if (!token) {
    log.Error("AuthHandler::Logout -> token is required");
    direct::ReplyFailed(res, kAuthStyle, kUnauthorized, "Token is required");
    return;
  }
  // The logout result matters only for success or failure, so it is checked as a temporary and the
  // client gets a plain message.
  if (!direct::SucceededOrFailed(auth_.Logout(req.context, *token), res, log, kAuthStyle,
                                 "AuthHandler::Logout", "Failed to logout", kUnauthorized)) {
    return;
  }
  log.Infof("AuthHandler::Logout -> Successfully logged out");
  direct::ReplyMessage(res, "Successfully logged out");
}

void AuthHandler::RefreshToken(http::Request& req, http::Response& res) const {
  auto log = appcontext::NewContextLogger(req.context, "AuthHandler::RefreshToken");
  auto token = util::jwt::BearerToken(req.Header("Authorization"));
  if (!token) {
    log.Error("AuthHandler::RefreshToken -> token is required");
    direct::ReplyFailed(res, kAuthStyle, kUnauthorized, "Token is required");
    return;
  }
  auto refreshed = auth_.RefreshToken(req.context, *token);
  if (!direct::SucceededOrFailed(refreshed, res, log, kAuthStyle, "AuthHandler::RefreshToken",
                                 "Failed to refresh token", kUnauthorized)) {
    return;
  }
  log.Infof("AuthHandler::RefreshToken -> Successfully refreshed token for user = " +
            refreshed->user.email);
  direct::ReplyRecord(res, 200, refreshed->ToJson());
}

// Shared path of ValidateToken and GetProfile: read the token, have the service resolve it to a
// user, and reply with that user.
void AuthHandler::DescribeToken(http::Request& req, http::Response& res, const char* method,
                                const char* failure, const char* success) const {
  // Built once as the prefix of the log lines: method "GetProfile" gives
  // "AuthHandler::GetProfile".
  const std::string name = std::string("AuthHandler::") + method;
  auto log = appcontext::NewContextLogger(req.context, name);
  auto token = util::jwt::BearerToken(req.Header("Authorization"));
  if (!token) {
    log.Error(name + " -> token is required");
    direct::ReplyFailed(res, kAuthStyle, kUnauthorized, "Token is required");
    return;
  }
  auto user = auth_.ValidateToken(*token);
  if (!direct::SucceededOrFailed(user, res, log, kAuthStyle, name, failure, kUnauthorized)) {
    return;
  }
  // The email is appended directly, so `success` has to bring its own trailing separator, as in
  // "for user = ".
  log.Infof(name + " -> " + success + user->email);
  direct::ReplyRecord(res, 200, *user);
}

void AuthHandler::ValidateToken(http::Request& req, http::Response& res) const {
  DescribeToken(req, res, "ValidateToken", "Failed to validate token",
                "Successfully validated token for user = ");
}

// Differs from ValidateToken only in the name and texts passed, so a change to the shared reply
// affects both endpoints.
void AuthHandler::GetProfile(http::Request& req, http::Response& res) const {
  DescribeToken(req, res, "GetProfile", "Failed to get profile",
                "Successfully retrieved profile for user = ");
}

}  // namespace korvel::handler
