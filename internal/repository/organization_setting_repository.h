#pragma once

#include <memory>
#include <optional>
#include <string>

#include "internal/db/postgres.h"
#include "internal/entities/organization_setting.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

// Statements over the table `organization_settings`, one row per organization and key. (The
// token guard reads the till staff roles with the user row, see UserRepository.)
class OrganizationSettingRepository {
 public:
  virtual ~OrganizationSettingRepository() = default;

  // The organization's setting of that key, or nullopt when it has none.
  virtual Result<std::optional<entities::OrganizationSetting>> Get(
      db::Executor& ex, const util::Uuid& organization_id, const std::string& key) const = 0;
  // Writes the setting in one statement: a new row, or the organization's row of that key
  // with the new value. The stored row is read back into `setting`.
  virtual Status Put(db::Executor& ex, entities::OrganizationSetting& setting) const = 0;
};

std::unique_ptr<OrganizationSettingRepository> NewOrganizationSettingRepository();

}  // namespace korvel::repository
