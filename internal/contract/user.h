#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "internal/constants/enums.h"
#include "internal/entities/user.h"
#include "internal/util/fields.h"
#include "internal/util/reply_types.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// A staff user is shown as its stored row: the password hash is a column only, so it never
// reaches a reply.
using UserResponse = entities::User;

// The reply record with its field names, as log lines print it.
std::string UserLogText(const UserResponse& user);

struct CreateUserRequest {
  util::Uuid organization_id;
  std::optional<util::Uuid> outlet_id;
  std::string name;
  std::string email;
  std::string password;
  std::string role;
  std::optional<nlohmann::json> permissions;

  static constexpr auto Fields() {
    using R = CreateUserRequest;
    return std::tuple{
        fields::Key("organization_id", &R::organization_id),
        fields::Key("outlet_id", &R::outlet_id),
        fields::Key("name", &R::name),
        fields::Key("email", &R::email),
        fields::Key("password", &R::password),
        fields::Key("role", &R::role).OneOf(constants::kAssignableRoles),
        fields::Key("permissions", &R::permissions),
    };
  }
};

// Every field is optional: only the given ones change.
struct UpdateUserRequest {
  std::optional<std::string> name;
  std::optional<std::string> email;
  std::optional<std::string> role;
  std::optional<util::Uuid> outlet_id;
  std::optional<bool> is_active;
  std::optional<nlohmann::json> permissions;

  static constexpr auto Fields() {
    using R = UpdateUserRequest;
    return std::tuple{
        fields::Key("name", &R::name),
        fields::Key("email", &R::email),
        fields::Key("role", &R::role).OneOf(constants::kAssignableRoles),
        fields::Key("outlet_id", &R::outlet_id),
        fields::Key("is_active", &R::is_active),
        fields::Key("permissions", &R::permissions),
    };
  }
  bool HasAnyField() const { return fields::AnyGiven(*this); }
};

struct ChangePasswordRequest {
  std::string current_password;
  std::string new_password;

  static constexpr auto Fields() {
    using R = ChangePasswordRequest;
    return std::tuple{fields::Key("current_password", &R::current_password),
                      fields::Key("new_password", &R::new_password)};
  }
};

// Built from the query string of GET /users.
struct ListUsersRequest {
  int64_t page = 1;
  int64_t limit = 10;
  std::optional<std::string> role;
  std::optional<util::Uuid> outlet_id;
  std::optional<bool> is_active;
};

struct UpdateUserOutletRequest {
  util::Uuid outlet_id;

  static constexpr auto Fields() {
    return std::tuple{fields::Key("outlet_id", &UpdateUserOutletRequest::outlet_id)};
  }
};

struct ListUsersResponse {
  std::vector<UserResponse> users;
  PaginationResponse pagination;

  static constexpr auto Fields() {
    return std::tuple{fields::Key("users", &ListUsersResponse::users),
                      fields::Key("pagination", &ListUsersResponse::pagination)};
  }
  Json ToJson() const;
  // The record with its field names, as log lines print it.
  std::string String() const;
};

}  // namespace korvel::contract
