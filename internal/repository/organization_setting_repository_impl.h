/*
 * Declares a final class that implements both operations of the setting repository interface, Get
 * returning an optional setting by value and Put taking the caller's object by mutable reference.
 */
#pragma once

#include "internal/repository/organization_setting_repository.h"

namespace korvel::repository {

class OrganizationSettingRepositoryImpl final : public OrganizationSettingRepository {
 public:
  Result<std::optional<entities::OrganizationSetting>> Get(db::Executor& ex,
                                                           const util::Uuid& organization_id,
                                                           const std::string& key) const override;
  Status Put(db::Executor& ex, entities::OrganizationSetting& setting) const override;
};

}  // namespace korvel::repository
