/*
 * Fills a new user's missing id and timestamps, and answers permission and outlet checks from the
 * record's own fields.
 */
#include "internal/entities/user.h"

#include <utility>

#include "internal/constants/enums.h"
#include "internal/db/postgres.h"

namespace korvel::entities {

void User::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
}

void User::ApplyInsertDefaults() {}

bool User::HasPermission(std::string_view name) const {
  if (role == constants::Role::kAdmin) return true;
  const auto& granted = permissions.Value();
  // Missing or non-object permissions deny, so find runs only on a JSON object.
  if (!granted || !granted->is_object()) return false;
  auto it = granted->find(std::string(name));
  // The type check comes first because get<bool> throws on other types; a stored 1 yields false.
  return it != granted->end() && it->is_boolean() && it->get<bool>();
}

bool User::CanAccessOutlet(const util::Uuid& outlet) const {
  if (role == constants::Role::kAdmin) return true;
  return outlet_id.has_value() && *outlet_id == outlet;
}

}  // namespace korvel::entities
