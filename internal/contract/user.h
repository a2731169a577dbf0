#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/http/envelope.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// The public form of a staff user. It never carries the password hash.
struct UserResponse {
  util::Uuid id;
  util::Uuid organization_id;
  std::optional<util::Uuid> outlet_id;
  std::string name;
  std::string email;
  std::string role;
  Json permissions = Json::object();
  bool is_active = false;
  util::Time created_at{};
  util::Time updated_at{};

  Json ToJson() const;
  // The record with its field names, as log lines print it.
  std::string String() const;
};

struct CreateUserRequest {
  util::Uuid organization_id;
  std::optional<util::Uuid> outlet_id;
  std::string name;
  std::string email;
  std::string password;
  std::string role;
  std::optional<Json> permissions;
};

// Every field is optional: only the given ones change.
struct UpdateUserRequest {
  std::optional<std::string> name;
  std::optional<std::string> email;
  std::optional<std::string> role;
  std::optional<util::Uuid> outlet_id;
  std::optional<bool> is_active;
  std::optional<Json> permissions;

  bool HasAnyField() const {
    return name || email || role || outlet_id || is_active || permissions;
  }
};

struct ChangePasswordRequest {
  std::string current_password;
  std::string new_password;
};

struct ListUsersRequest {
  int64_t page = 1;
  int64_t limit = 10;
  std::optional<std::string> role;
  std::optional<util::Uuid> outlet_id;
  std::optional<bool> is_active;
};

struct UpdateUserOutletRequest {
  util::Uuid outlet_id;
};

struct ListUsersResponse {
  std::vector<UserResponse> users;
  PaginationResponse pagination;

  Json ToJson() const;
  std::string String() const;
};

}  // namespace korvel::contract
