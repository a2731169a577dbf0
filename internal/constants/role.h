#pragma once

#include <optional>
#include <string_view>
#include <type_traits>

#include "internal/constants/enums.h"

namespace korvel::constants {

// users.role, stored and shown as its text (kRoleAdmin, ...). Superadmin is recognised by the
// route guards and written by the superadmin command only.
enum class Role { kAdmin, kManager, kCashier, kWaiter, kSuperAdmin };

constexpr std::string_view ToText(Role role) {
  switch (role) {
    case Role::kAdmin:
      return kRoleAdmin;
    case Role::kManager:
      return kRoleManager;
    case Role::kCashier:
      return kRoleCashier;
    case Role::kWaiter:
      return kRoleWaiter;
    case Role::kSuperAdmin:
      return kRoleSuperAdmin;
  }
  return {};
}

// The role of exactly that text (letter case included), or nullopt.
constexpr std::optional<Role> FromText(std::string_view text, std::type_identity<Role>) {
  for (Role role :
       {Role::kAdmin, Role::kManager, Role::kCashier, Role::kWaiter, Role::kSuperAdmin}) {
    if (ToText(role) == text) return role;
  }
  return std::nullopt;
}

}  // namespace korvel::constants
