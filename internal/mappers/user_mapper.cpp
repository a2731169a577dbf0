/*
 * Converts stored users to API replies, singly or as a list in the same order; the list form goes
 * through the single one, so the handling of permissions lives in one place.
 */
#include "internal/mappers/user_mapper.h"

namespace korvel::mappers {

models::UserResponse ToUserResponse(const entities::User& user) {
  models::UserResponse out;
  out.id = user.id;
  out.organization_id = user.organization_id;
  out.outlet_id = user.outlet_id;
  out.name = user.name;
  out.email = user.email;
  out.role = user.role;
  const auto& permissions = user.permissions.Value();
  // Presence is tested before the value is read. Absent permissions and a stored JSON null both go
  // out as {}.
  out.permissions = permissions && !permissions->is_null() ? contract::Json(*permissions)
                                                           : contract::Json::object();
  out.is_active = user.is_active;
  out.created_at = user.created_at;
  out.updated_at = user.updated_at;
  return out;
}

std::vector<models::UserResponse> ToUserResponses(const std::vector<entities::User>& users) {
  std::vector<models::UserResponse> out;
  out.reserve(users.size());
  for (const auto& u : users) out.push_back(ToUserResponse(u));
  return out;
}

}  // namespace korvel::mappers
