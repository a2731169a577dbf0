#pragma once

#include "internal/processor/user_processor.h"
#include "internal/service/auth_service.h"

namespace korvel::service {

class AuthServiceImpl final : public AuthService {
 public:
  // The lifetime of issued tokens is fixed here at 24 hours.
  AuthServiceImpl(const processor::UserProcessor& users, std::string secret);

  Result<contract::LoginResponse> Login(const appcontext::Context& ctx,
                                        const contract::LoginRequest& req) const override;
  Result<contract::UserResponse> ValidateToken(std::string_view token) const override;
  Result<contract::UserResponse> Authenticate(std::string_view token) const override;
  Result<contract::LoginResponse> RefreshToken(const appcontext::Context& ctx,
                                               std::string_view token) const override;
  Status Logout(const appcontext::Context& ctx, std::string_view token) const override;

 private:
  // How CheckToken reads the token's user: whole, or only what the guard needs.
  using UserRead =
      Result<models::UserResponse> (processor::UserProcessor::*)(const util::Uuid& id) const;

  // The checks shared by the guard, validate and refresh: a good token of an existing, active
  // user, read by `read`.
  Result<contract::UserResponse> CheckToken(std::string_view token, UserRead read) const;
  Result<contract::LoginResponse> Issue(const contract::UserResponse& user) const;

  const processor::UserProcessor& users_;
  std::string secret_;
  std::chrono::seconds lifetime_;
};

}  // namespace korvel::service
