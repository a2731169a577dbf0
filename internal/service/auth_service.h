#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "internal/appcontext/context.h"
#include "internal/contract/auth.h"
#include "internal/contract/user.h"
#include "internal/util/error.h"

namespace korvel::processor {
class UserProcessor;
}

namespace korvel::service {

// Sign-in and bearer tokens. No token is kept on the server: a token stays valid until its
// expiry as long as its user exists and is active.
class AuthService {
 public:
  virtual ~AuthService() = default;
  virtual Result<contract::LoginResponse> Login(const appcontext::Context& ctx,
                                                const contract::LoginRequest& req) const = 0;
  virtual Result<contract::UserResponse> ValidateToken(std::string_view token) const = 0;
  virtual Result<contract::LoginResponse> RefreshToken(const appcontext::Context& ctx,
                                                       std::string_view token) const = 0;
  virtual Status Logout(const appcontext::Context& ctx, std::string_view token) const = 0;
};

class AuthServiceImpl final : public AuthService {
 public:
  // The lifetime of issued tokens is fixed here at 24 hours.
  AuthServiceImpl(const processor::UserProcessor& users, std::string secret);

  Result<contract::LoginResponse> Login(const appcontext::Context& ctx,
                                        const contract::LoginRequest& req) const override;
  Result<contract::UserResponse> ValidateToken(std::string_view token) const override;
  Result<contract::LoginResponse> RefreshToken(const appcontext::Context& ctx,
                                               std::string_view token) const override;
  Status Logout(const appcontext::Context& ctx, std::string_view token) const override;

 private:
  // The checks shared by validate and refresh: a good token of an existing, active user.
  Result<contract::UserResponse> CheckToken(std::string_view token) const;
  Result<contract::LoginResponse> Issue(const contract::UserResponse& user) const;

  const processor::UserProcessor& users_;
  std::string secret_;
  std::chrono::seconds lifetime_;
};

}  // namespace korvel::service
