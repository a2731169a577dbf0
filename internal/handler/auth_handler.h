#pragma once

#include "internal/http/http.h"
#include "internal/service/auth_service.h"

namespace korvel::handler {

// Sign-in and the token endpoints. The token endpoints have no route guard: they read the
// bearer token themselves.
class AuthHandler {
 public:
  explicit AuthHandler(const service::AuthService& auth) : auth_(auth) {}

  void Login(http::Request& req, http::Response& res) const;
  void Logout(http::Request& req, http::Response& res) const;
  void RefreshToken(http::Request& req, http::Response& res) const;
  void ValidateToken(http::Request& req, http::Response& res) const;
  void GetProfile(http::Request& req, http::Response& res) const;

 private:
  // Validate and profile answer alike; `method` names the operation in log lines.
  void DescribeToken(http::Request& req, http::Response& res, const char* method,
                     const char* failure, const char* success) const;

  const service::AuthService& auth_;
};

}  // namespace korvel::handler
