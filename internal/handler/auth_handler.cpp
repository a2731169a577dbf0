#include "internal/handler/auth_handler.h"

#include <string>
#include <utility>

#include "internal/appcontext/context.h"
#include "internal/constants/http_errors.h"
#include "internal/contract/auth.h"
#include "internal/http/envelope.h"
#include "internal/http/binding.h"
#include "internal/util/jwt.h"
#include "internal/http/reply.h"
#include "internal/util/strings.h"

namespace korvel::handler {

namespace {

constexpr int kUnauthorized = 401;

void WriteValidation(http::Response& res, std::string message, const char* code) {
  contract::ErrorResponse body;
  body.error = "validation_error";
  body.message = std::move(message);
  body.details["error_code"] = code;
  body.details["entity"] = "auth_handler";
  body.code = 400;
  util::WriteJSON(res, 400, body.ToJson());
}

void WriteError(http::Response& res, int status, std::string message) {
  contract::ErrorResponse body;
  body.error = "error";
  body.message = std::move(message);
  body.code = status;
  util::WriteJSON(res, status, body.ToJson());
}

}  // namespace

void AuthHandler::Login(http::Request& req, http::Response& res) const {
  auto log = appcontext::NewContextLogger(req.context, "AuthHandler::Login");
  contract::LoginRequest body;
  auto object = binding::ParseJsonObject(req.body);
  Status bound = object ? binding::ObjectReader(*object)
                              .String("email", body.email)
                              .String("password", body.password)
                              .Finish()
                        : Status(std::unexpect, object.error());
  if (!bound) {
    log.Errorf(bound.error(), "AuthHandler::Login -> request binding failed");
    WriteValidation(res, "Invalid request body", constants::kCodeMissingInput);
    return;
  }
  if (util::Trim(body.email).empty()) {
    log.Error("AuthHandler::Login -> email is required");
    WriteValidation(res, "Email is required", constants::kCodeMissingInput);
    return;
  }
  if (util::Trim(body.password).empty()) {
    log.Error("AuthHandler::Login -> password is required");
    WriteValidation(res, "Password is required", constants::kCodeMissingInput);
    return;
  }
  auto login = auth_.Login(req.context, body);
  if (!login) {
    log.Errorf(login.error(), "AuthHandler::Login -> Failed to login");
    WriteError(res, kUnauthorized, login.error().message);
    return;
  }
  log.Infof("AuthHandler::Login -> Successfully logged in user = " + login->user.email);
  util::WriteResponse(res, req, contract::BuildSuccessResponse(login->ToJson()), 200,
                      "AuthHandler::Login");
}

void AuthHandler::Logout(http::Request& req, http::Response& res) const {
  auto log = appcontext::NewContextLogger(req.context, "AuthHandler::Logout");
  auto token = util::jwt::BearerToken(req.Header("Authorization"));
  if (!token) {
    log.Error("AuthHandler::Logout -> token is required");
    WriteError(res, kUnauthorized, "Token is required");
    return;
  }
  if (auto done = auth_.Logout(req.context, *token); !done) {
    log.Errorf(done.error(), "AuthHandler::Logout -> Failed to logout");
    WriteError(res, kUnauthorized, done.error().message);
    return;
  }
  log.Infof("AuthHandler::Logout -> Successfully logged out");
  util::WriteJSON(res, 200, contract::SuccessResponse{"Successfully logged out", {}}.ToJson());
}

void AuthHandler::RefreshToken(http::Request& req, http::Response& res) const {
  auto log = appcontext::NewContextLogger(req.context, "AuthHandler::RefreshToken");
  auto token = util::jwt::BearerToken(req.Header("Authorization"));
  if (!token) {
    log.Error("AuthHandler::RefreshToken -> token is required");
    WriteError(res, kUnauthorized, "Token is required");
    return;
  }
  auto refreshed = auth_.RefreshToken(req.context, *token);
  if (!refreshed) {
    log.Errorf(refreshed.error(), "AuthHandler::RefreshToken -> Failed to refresh token");
    WriteError(res, kUnauthorized, refreshed.error().message);
    return;
  }
  log.Infof("AuthHandler::RefreshToken -> Successfully refreshed token for user = " +
            refreshed->user.email);
  util::WriteJSON(res, 200, refreshed->ToJson());
}

void AuthHandler::DescribeToken(http::Request& req, http::Response& res, const char* method,
                                const char* failure, const char* success) const {
  const std::string name = std::string("AuthHandler::") + method;
  auto log = appcontext::NewContextLogger(req.context, name);
  auto token = util::jwt::BearerToken(req.Header("Authorization"));
  if (!token) {
    log.Error(name + " -> token is required");
    WriteError(res, kUnauthorized, "Token is required");
    return;
  }
  auto user = auth_.ValidateToken(*token);
  if (!user) {
    log.Errorf(user.error(), name + " -> " + failure);
    WriteError(res, kUnauthorized, user.error().message);
    return;
  }
  log.Infof(name + " -> " + success + user->email);
  util::WriteJSON(res, 200, user->ToJson());
}

void AuthHandler::ValidateToken(http::Request& req, http::Response& res) const {
  DescribeToken(req, res, "ValidateToken", "Failed to validate token",
                "Successfully validated token for user = ");
}

void AuthHandler::GetProfile(http::Request& req, http::Response& res) const {
  DescribeToken(req, res, "GetProfile", "Failed to get profile",
                "Successfully retrieved profile for user = ");
}

}  // namespace korvel::handler
