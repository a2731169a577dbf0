#include "internal/entities/user.h"

#include <exception>
#include <utility>

#include "internal/constants/enums.h"
#include "internal/db/postgres.h"

namespace korvel::entities {

Result<User> User::FromRow(const pqxx::row& row) {
  try {
    User r;
    r.id = db::GetUuid(row["id"]);
    r.organization_id = db::GetUuid(row["organization_id"]);
    r.outlet_id = db::GetOptUuid(row["outlet_id"]);
    r.name = db::GetText(row["name"]);
    r.email = db::GetText(row["email"]);
    r.password_hash = db::GetText(row["password_hash"]);
    r.role = db::GetText(row["role"]);
    auto permissions_column = Permissions::Scan(row["permissions"]);
    if (!permissions_column) return Fail(Wrap("column permissions", permissions_column.error()));
    r.permissions = std::move(*permissions_column);
    r.is_active = db::GetBool(row["is_active"]);
    r.created_at = db::GetTime(row["created_at"]);
    r.updated_at = db::GetTime(row["updated_at"]);
    return r;
  } catch (const std::exception& e) {
    return Fail(std::string("failed to read a row of users: ") + e.what());
  }
}

void User::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
}

void User::ApplyInsertDefaults() {}

bool User::HasPermission(std::string_view name) const {
  if (role == constants::kRoleAdmin) return true;
  const auto& granted = permissions.Value();
  if (!granted || !granted->is_object()) return false;
  auto it = granted->find(std::string(name));
  return it != granted->end() && it->is_boolean() && it->get<bool>();
}

bool User::CanAccessOutlet(const util::Uuid& outlet) const {
  if (role == constants::kRoleAdmin) return true;
  return outlet_id.has_value() && *outlet_id == outlet;
}

}  // namespace korvel::entities
