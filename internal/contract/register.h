#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "internal/entities/register.h"
#include "internal/util/error.h"
#include "internal/util/fields.h"
#include "internal/util/reply_types.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// Body of POST /registers: a till of one of the caller's outlets.
struct CreateRegisterRequest {
  util::Uuid outlet_id;
  std::string name;
  std::optional<bool> is_active;  // true when absent

  static constexpr auto Fields() {
    using R = CreateRegisterRequest;
    return std::tuple{fields::Key("outlet_id", &R::outlet_id), fields::Key("name", &R::name),
                      fields::Key("is_active", &R::is_active)};
  }
};

// Body of PUT /registers/:id; absent or null keys are not given. A register stays at its
// outlet: its sessions and Z numbers belong to that outlet.
struct UpdateRegisterRequest {
  std::optional<std::string> name;
  std::optional<bool> is_active;

  static constexpr auto Fields() {
    using R = UpdateRegisterRequest;
    return std::tuple{fields::Key("name", &R::name), fields::Key("is_active", &R::is_active)};
  }
  bool HasAnyField() const { return fields::AnyGiven(*this); }
};

// GET /registers: the filter (the caller's organization always) and the page.
struct ListRegistersRequest : entities::RegisterListFilter {
  int64_t page = 1;
  int64_t limit = 10;
};

// A register is shown as its stored row.
using RegisterResponse = entities::Register;

struct ListRegistersResponse {
  std::vector<RegisterResponse> registers;
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  int64_t total_pages = 0;

  static constexpr auto Fields() {
    using R = ListRegistersResponse;
    return std::tuple{
        fields::Key("registers", &R::registers),
        fields::Key("total_count", &R::total_count),
        fields::Key("page", &R::page),
        fields::Key("limit", &R::limit),
        fields::Key("total_pages", &R::total_pages),
    };
  }
};

// The reply of DELETE /registers/:id: a register that has had sessions is deactivated instead.
struct DeleteRegisterResponse {
  std::string message;
  bool deleted = false;

  static constexpr auto Fields() {
    using R = DeleteRegisterResponse;
    return std::tuple{fields::Key("message", &R::message), fields::Key("deleted", &R::deleted)};
  }
};

// GET and PUT /organization/till-access: the staff roles, besides admin and manager, that may
// ring sales at the till (a subset of "cashier" and "waiter").
inline constexpr std::array<std::string_view, 2> kTillStaffRoles = {"cashier", "waiter"};

struct TillAccessRequest {
  std::optional<std::vector<std::string>> till_staff_roles;

  static constexpr auto Fields() {
    return std::tuple{fields::Key("till_staff_roles", &TillAccessRequest::till_staff_roles)
                          .OneOf(kTillStaffRoles)};
  }
};

struct TillAccessResponse {
  std::vector<std::string> till_staff_roles;

  static constexpr auto Fields() {
    return std::tuple{fields::Key("till_staff_roles", &TillAccessResponse::till_staff_roles)
                          .OneOf(kTillStaffRoles)};
  }
};

inline Result<CreateRegisterRequest> BindCreateRegisterRequest(const std::string& body) {
  return fields::Bind<CreateRegisterRequest>(body);
}
inline Result<UpdateRegisterRequest> BindUpdateRegisterRequest(const std::string& body) {
  return fields::Bind<UpdateRegisterRequest>(body);
}
inline Result<TillAccessRequest> BindTillAccessRequest(const std::string& body) {
  return fields::Bind<TillAccessRequest>(body);
}

}  // namespace korvel::contract
