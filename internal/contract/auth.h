#pragma once

#include <string>

#include "internal/http/envelope.h"
#include "internal/contract/user.h"
#include "internal/util/time.h"

namespace korvel::contract {

struct LoginRequest {
  std::string email;
  std::string password;
};

struct LoginResponse {
  std::string token;
  util::Time expires_at{};  // issue instant plus the token lifetime, not cut to seconds
  UserResponse user;

  Json ToJson() const;
};

}  // namespace korvel::contract
