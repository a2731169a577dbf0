#include "internal/contract/user.h"

namespace korvel::contract {

Json UserResponse::ToJson() const {
  Json out = Json::object();
  out["id"] = id.ToString();
  out["organization_id"] = organization_id.ToString();
  out["outlet_id"] = outlet_id ? Json(outlet_id->ToString()) : Json(nullptr);
  out["name"] = name;
  out["email"] = email;
  out["role"] = role;
  out["permissions"] = permissions.is_null() ? Json::object() : permissions;
  out["is_active"] = is_active;
  out["created_at"] = util::FormatRFC3339(created_at);
  out["updated_at"] = util::FormatRFC3339(updated_at);
  return out;
}

std::string UserResponse::String() const {
  return "{ID:" + id.ToString() + " OrganizationID:" + organization_id.ToString() +
         " OutletID:" + (outlet_id ? outlet_id->ToString() : std::string("<nil>")) +
         " Name:" + name + " Email:" + email + " Role:" + role +
         " Permissions:" + (permissions.is_null() ? std::string("{}") : permissions.dump()) +
         " IsActive:" + (is_active ? "true" : "false") +
         " CreatedAt:" + util::FormatRFC3339(created_at) +
         " UpdatedAt:" + util::FormatRFC3339(updated_at) + "}";
}

Json ListUsersResponse::ToJson() const {
  Json out = Json::object();
  Json list = Json::array();
  for (const auto& u : users) list.push_back(u.ToJson());
  out["users"] = std::move(list);
  out["pagination"] = pagination.ToJson();
  return out;
}

std::string ListUsersResponse::String() const {
  std::string out = "{Users:[";
  for (size_t i = 0; i < users.size(); ++i) {
    if (i) out += " ";
    out += users[i].String();
  }
  out += "] Pagination:{TotalCount:" + std::to_string(pagination.total_count) +
         " Page:" + std::to_string(pagination.page) + " Limit:" + std::to_string(pagination.limit) +
         " TotalPages:" + std::to_string(pagination.total_pages) + "}}";
  return out;
}

}  // namespace korvel::contract
