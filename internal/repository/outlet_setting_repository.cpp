#include "internal/repository/outlet_setting_repository.h"

#include <utility>

namespace korvel::repository {

namespace {

constexpr db::Statement kInsertOutletSetting{
    "outlet_settings_insert",
    "INSERT INTO outlet_settings (id, outlet_id, key, value, created_at, updated_at) "
    "VALUES ($1, $2, $3, $4, $5, $6) "
    "RETURNING id, outlet_id, key, value, created_at, updated_at"};

constexpr db::Statement kUpsertOutletSetting{
    "outlet_settings_upsert",
    "INSERT INTO outlet_settings (id, outlet_id, key, value, created_at, updated_at) "
    "VALUES ($1, $2, $3, $4, $5, $6) "
    "ON CONFLICT (outlet_id, key) DO UPDATE SET value = EXCLUDED.value, "
    "updated_at = EXCLUDED.updated_at "
    "RETURNING id, outlet_id, key, value, created_at, updated_at"};

constexpr db::Statement kSelectOutletSettingByID{
    "outlet_settings_select_by_id",
    "SELECT id, outlet_id, key, value, created_at, updated_at FROM outlet_settings "
    "WHERE id = $1 LIMIT 1"};

constexpr db::Statement kSelectOutletSettingByOutletAndKey{
    "outlet_settings_select_by_outlet_and_key",
    "SELECT id, outlet_id, key, value, created_at, updated_at FROM outlet_settings "
    "WHERE outlet_id = $1 AND key = $2 LIMIT 1"};

constexpr db::Statement kSelectOutletSettingsByOutlet{
    "outlet_settings_select_by_outlet",
    "SELECT id, outlet_id, key, value, created_at, updated_at FROM outlet_settings "
    "WHERE outlet_id = $1 ORDER BY created_at, id"};

constexpr db::Statement kUpdateOutletSetting{
    "outlet_settings_update",
    "UPDATE outlet_settings SET outlet_id = $2, key = $3, value = $4, created_at = $5, "
    "updated_at = $6 WHERE id = $1"};

constexpr db::Statement kDeleteOutletSetting{"outlet_settings_delete",
                                             "DELETE FROM outlet_settings WHERE id = $1"};

constexpr db::Statement kDeleteOutletSettingByOutletAndKey{
    "outlet_settings_delete_by_outlet_and_key",
    "DELETE FROM outlet_settings WHERE outlet_id = $1 AND key = $2"};

constexpr db::Statement kSelectPrinterSettings{
    "outlet_settings_select_printer",
    "SELECT key, value FROM outlet_settings "
    "WHERE outlet_id = $1 AND key IN ($2, $3, $4, $5, $6, $7) ORDER BY created_at, id"};

Status StoreReturned(Result<pqxx::row> row, entities::OutletSetting& setting) {
  if (!row) return Fail(row.error());
  auto stored = entities::OutletSetting::FromRow(*row);
  if (!stored) return Fail(stored.error());
  setting = std::move(*stored);
  return {};
}

db::Params InsertParams(const entities::OutletSetting& s) {
  return db::Params::Of(s.id, s.outlet_id, s.key, s.value, s.created_at, s.updated_at);
}

}  // namespace

Status OutletSettingRepositoryImpl::Create(entities::OutletSetting& setting) const {
  setting.BeforeCreate();
  setting.ApplyInsertDefaults();
  return StoreReturned(db_.QueryOne(kInsertOutletSetting, InsertParams(setting)), setting);
}

Result<entities::OutletSetting> OutletSettingRepositoryImpl::GetByID(const util::Uuid& id) const {
  auto row = db_.QueryOne(kSelectOutletSettingByID, db::Params::Of(id));
  if (!row) return Fail(row.error());
  return entities::OutletSetting::FromRow(*row);
}

Result<entities::OutletSetting> OutletSettingRepositoryImpl::GetByOutletIDAndKey(
    const util::Uuid& outlet_id, const std::string& key) const {
  auto row = db_.QueryOne(kSelectOutletSettingByOutletAndKey, db::Params::Of(outlet_id, key));
  if (!row) return Fail(row.error());
  return entities::OutletSetting::FromRow(*row);
}

Result<std::vector<entities::OutletSetting>> OutletSettingRepositoryImpl::GetByOutletID(
    const util::Uuid& outlet_id) const {
  auto rows = db_.Exec(kSelectOutletSettingsByOutlet, db::Params::Of(outlet_id));
  if (!rows) return Fail(rows.error());
  std::vector<entities::OutletSetting> out;
  out.reserve(rows->size());
  for (const auto& row : *rows) {
    auto setting = entities::OutletSetting::FromRow(row);
    if (!setting) return Fail(setting.error());
    out.push_back(std::move(*setting));
  }
  return out;
}

Status OutletSettingRepositoryImpl::Update(entities::OutletSetting& setting) const {
  setting.updated_at = util::Now();
  auto done = db_.Exec(kUpdateOutletSetting,
                       db::Params::Of(setting.id, setting.outlet_id, setting.key, setting.value,
                                      setting.created_at, setting.updated_at));
  if (!done) return Fail(done.error());
  return {};
}

Status OutletSettingRepositoryImpl::Upsert(entities::OutletSetting& setting) const {
  setting.BeforeCreate();
  setting.ApplyInsertDefaults();
  setting.updated_at = util::Now();
  return StoreReturned(db_.QueryOne(kUpsertOutletSetting, InsertParams(setting)), setting);
}

Status OutletSettingRepositoryImpl::Delete(const util::Uuid& id) const {
  auto done = db_.Exec(kDeleteOutletSetting, db::Params::Of(id));
  if (!done) return Fail(done.error());
  return {};
}

Status OutletSettingRepositoryImpl::DeleteByOutletIDAndKey(const util::Uuid& outlet_id,
                                                           const std::string& key) const {
  auto done = db_.Exec(kDeleteOutletSettingByOutletAndKey, db::Params::Of(outlet_id, key));
  if (!done) return Fail(done.error());
  return {};
}

Result<std::map<std::string, std::string>>
OutletSettingRepositoryImpl::GetPrinterSettingsByOutletID(const util::Uuid& outlet_id) const {
  auto rows = db_.Exec(
      kSelectPrinterSettings,
      db::Params::Of(outlet_id, kPrinterOutletNameKey, kPrinterAddressKey, kPrinterPhoneNumberKey,
                     kPrinterPaperSizeKey, kPrinterFooterKey, kPrinterFooterHashtagKey));
  if (!rows) return Fail(rows.error());
  std::map<std::string, std::string> out;
  for (const auto& row : *rows) {
    // A later row of the same key replaces an earlier one.
    out[db::GetText(row[0])] = db::GetOptText(row[1]).value_or("");
  }
  return out;
}

}  // namespace korvel::repository
