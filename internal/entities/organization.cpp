#include "internal/entities/organization.h"

#include <exception>
#include <utility>

#include "internal/db/postgres.h"

namespace korvel::entities {

Result<Organization> Organization::FromRow(const pqxx::row& row) {
  try {
    Organization r;
    r.id = db::GetUuid(row["id"]);
    r.name = db::GetText(row["name"]);
    r.email = db::GetOptText(row["email"]);
    r.phone_number = db::GetOptText(row["phone_number"]);
    r.plan_type = db::GetText(row["plan_type"]);
    r.created_at = db::GetTime(row["created_at"]);
    r.updated_at = db::GetTime(row["updated_at"]);
    return r;
  } catch (const std::exception& e) {
    return Fail(std::string("failed to read a row of organizations: ") + e.what());
  }
}

void Organization::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
}

void Organization::ApplyInsertDefaults() {}

}  // namespace korvel::entities
