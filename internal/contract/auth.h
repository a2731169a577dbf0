/*
 * Describes the login exchange: the email and password taken in, and the token, its expiry and the
 * user sent back, with keys listed in Fields() for both directions.
 */
#pragma once

#include <string>
#include <tuple>

#include "internal/contract/user.h"
#include "internal/util/fields.h"
#include "internal/util/reply_types.h"
#include "internal/util/time.h"

namespace korvel::contract {

struct LoginRequest {
  std::string email;
  std::string password;

  static constexpr auto Fields() {
    return std::tuple{fields::Key("email", &LoginRequest::email),
                      fields::Key("password", &LoginRequest::password)};
  }
};

struct LoginResponse {
  std::string token;
  util::Time expires_at{};  // issue instant plus the token lifetime, not cut to seconds
  UserResponse user;

  static constexpr auto Fields() {
    using R = LoginResponse;
    // The user is not inlined, so its keys sit in an object of their own under `user`.
    return std::tuple{fields::Key("token", &R::token), fields::Key("expires_at", &R::expires_at),
                      fields::Key("user", &R::user)};
  }
  Json ToJson() const { return fields::ToJson(*this); }
};

}  // namespace korvel::contract
