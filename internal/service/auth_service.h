#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "internal/appcontext/context.h"
#include "internal/contract/auth.h"
#include "internal/contract/user.h"
#include "internal/processor/user_processor.h"
#include "internal/util/error.h"

namespace korvel::service {

// Sign-in and bearer tokens. No token is kept on the server: a token stays valid until its
// expiry as long as its user exists and is active.
class AuthService {
 public:
  virtual ~AuthService() = default;
  virtual Result<contract::LoginResponse> Login(const appcontext::Context& ctx,
                                                const contract::LoginRequest& req) const = 0;
  virtual Result<contract::UserResponse> ValidateToken(std::string_view token) const = 0;
  // As ValidateToken, for the token guard of every request: of the user only id,
  // organization_id, outlet_id, email, role, is_active and till_staff are read and filled.
  virtual Result<contract::UserResponse> Authenticate(std::string_view token) const = 0;
  virtual Result<contract::LoginResponse> RefreshToken(const appcontext::Context& ctx,
                                                       std::string_view token) const = 0;
  virtual Status Logout(const appcontext::Context& ctx, std::string_view token) const = 0;
};

std::unique_ptr<AuthService> NewAuthService(const processor::UserProcessor& users,
                                            std::string secret);

}  // namespace korvel::service
