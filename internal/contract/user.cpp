/*
 * Builds one-line text for a user and for a page of users, the page reusing the user's text for
 * each element.
 */
#include "internal/contract/user.h"

namespace korvel::contract {

std::string UserLogText(const UserResponse& user) {
  // Absent permissions print as "{}" and a missing outlet as "<nil>", so every label appears
  // whatever the user holds.
  const auto& permissions = user.permissions.Value();
  return "{ID:" + user.id.ToString() + " OrganizationID:" + user.organization_id.ToString() +
         " OutletID:" + (user.outlet_id ? user.outlet_id->ToString() : std::string("<nil>")) +
         " Name:" + user.name + " Email:" + user.email +
         " Role:" + std::string(constants::ToText(user.role)) +
         " Permissions:" + (permissions ? permissions->dump() : std::string("{}")) +
         " IsActive:" + (user.is_active ? "true" : "false") +
         " CreatedAt:" + util::FormatRFC3339(user.created_at) +
         " UpdatedAt:" + util::FormatRFC3339(user.updated_at) + "}";
}

Json ListUsersResponse::ToJson() const { return fields::ToJson(*this); }

std::string ListUsersResponse::String() const {
  std::string out = "{Users:[";
  for (size_t i = 0; i < users.size(); ++i) {
    // The space goes before each user but the first, so an empty page gives "{Users:[]
    // Pagination:{...}}".
    if (i) out += " ";
    out += UserLogText(users[i]);
  }
  // The last two braces close Pagination and then the outer record.
  out += "] Pagination:{TotalCount:" + std::to_string(pagination.total_count) +
         " Page:" + std::to_string(pagination.page) + " Limit:" + std::to_string(pagination.limit) +
         " TotalPages:" + std::to_string(pagination.total_pages) + "}}";
  return out;
}

}  // namespace korvel::contract
