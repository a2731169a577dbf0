/*
 * Looks up and writes single organization settings, addressed by organization and key. Get treats
 * absence as an ordinary empty result, while Put inserts or overwrites in one statement and copies
 * the stored row back into the caller's object. Neither keeps state between calls.
 */
#include "internal/repository/organization_setting_repository.h"

#include <utility>

#include "internal/db/records.h"

namespace korvel::repository {

namespace {

using entities::OrganizationSetting;

// The upsert spells out six placeholders by hand, so a column added to the entity needs one there
// too.
const std::string kColumns = db::ColumnList<OrganizationSetting>();

const db::ComposedStatement kSelectSetting{
    "organization_settings_select",
    "SELECT " + kColumns +
        " FROM organization_settings WHERE organization_id = $1 AND key = $2 LIMIT 1"};

// A row the organization already has for the key keeps its id and created_at.
const db::ComposedStatement kUpsertSetting{
    "organization_settings_upsert",
    "INSERT INTO organization_settings (" + kColumns +
        ") VALUES ($1, $2, $3, $4::jsonb, $5, $6) "
        "ON CONFLICT (organization_id, key) DO UPDATE SET value = EXCLUDED.value, "
        "updated_at = EXCLUDED.updated_at RETURNING " +
        kColumns};

}  // namespace

class OrganizationSettingRepositoryImpl final : public OrganizationSettingRepository {
 public:
  Result<std::optional<OrganizationSetting>> Get(db::Executor& ex,
                                                 const util::Uuid& organization_id,
                                                 const std::string& key) const override {
    // Exec instead of QueryOne, so that zero rows arrive as a plain result and can become nullopt
    // rather than an error.
    KORVEL_TRY(const auto rows, ex.Exec(kSelectSetting, db::Params::Of(organization_id, key)));
    if (rows.empty()) return std::optional<OrganizationSetting>{};
    KORVEL_TRY(auto setting, OrganizationSetting::FromRow(rows[0]));
    return std::optional<OrganizationSetting>(std::move(setting));
  }
  // ON CONFLICT needs a unique index on (organization_id, key), or PostgreSQL rejects the
  // statement. If the setting comes in with id A and the stored row has id B, the caller's object
  // leaves with id B, the old created_at and the new value.
  Status Put(db::Executor& ex, OrganizationSetting& setting) const override {
    setting.BeforeCreate();
    setting.updated_at = util::Now();
    KORVEL_TRY(setting, db::ReadOne<OrganizationSetting>(
                            ex.QueryOne(kUpsertSetting, db::InsertParams(setting))));
    return {};
  }
};

std::unique_ptr<OrganizationSettingRepository> NewOrganizationSettingRepository() {
  return std::make_unique<OrganizationSettingRepositoryImpl>();
}

}  // namespace korvel::repository
