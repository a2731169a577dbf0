/*
 * Keeps the key and value settings of outlets, with access by id or by outlet and key, and a map
 * of the receipt printer's values. Create and Upsert prepare the caller's object, write it and
 * replace it with the row the database returned; Update changes only the object's time and reads
 * nothing back. The upsert depends on the unique index over outlet and key, which also means a
 * lookup by that pair finds one row at most.
 */
#include "internal/repository/outlet_setting_repository.h"

#include <utility>

#include "internal/db/records.h"
#include "internal/repository/outlet_setting_repository.h"

namespace korvel::repository {

namespace {

using entities::OutletSetting;

// Its columns have to match the six placeholders written out in the upsert; with a seventh column
// PostgreSQL would reject that insert for having more targets than values.
const std::string kColumns = db::ColumnList<OutletSetting>();

const db::ComposedStatement kInsertOutletSetting{"outlet_settings_insert",
                                                 db::InsertSql<OutletSetting>()};

// The insert's parameters; a row the outlet already has for the key keeps its id and
// created_at and takes the new value.
const db::ComposedStatement kUpsertOutletSetting{
    "outlet_settings_upsert",
    "INSERT INTO outlet_settings (" + kColumns +
        ") VALUES ($1, $2, $3, $4, $5, $6) "
        "ON CONFLICT (outlet_id, key) DO UPDATE SET value = EXCLUDED.value, "
        "updated_at = EXCLUDED.updated_at RETURNING " +
        kColumns};

const db::ComposedStatement kSelectOutletSettingByID{
    "outlet_settings_select_by_id",
    "SELECT " + kColumns + " FROM outlet_settings WHERE id = $1 LIMIT 1"};

const db::ComposedStatement kSelectOutletSettingByOutletAndKey{
    "outlet_settings_select_by_outlet_and_key",
    "SELECT " + kColumns + " FROM outlet_settings WHERE outlet_id = $1 AND key = $2 LIMIT 1"};

const db::ComposedStatement kSelectOutletSettingsByOutlet{
    "outlet_settings_select_by_outlet",
    "SELECT " + kColumns + " FROM outlet_settings WHERE outlet_id = $1 ORDER BY created_at, id"};

const db::ComposedStatement kUpdateOutletSetting{"outlet_settings_update",
                                                 db::UpdateSql<OutletSetting>()};

constexpr db::Statement kDeleteOutletSetting{"outlet_settings_delete",
                                             "DELETE FROM outlet_settings WHERE id = $1"};

constexpr db::Statement kDeleteOutletSettingByOutletAndKey{
    "outlet_settings_delete_by_outlet_and_key",
    "DELETE FROM outlet_settings WHERE outlet_id = $1 AND key = $2"};

// The IN list has one placeholder per printer key, $2 to $7; a new key needs one more here and one
// more argument in GetPrinterSettingsByOutletID.
constexpr db::Statement kSelectPrinterSettings{
    "outlet_settings_select_printer",
    "SELECT key, value FROM outlet_settings "
    "WHERE outlet_id = $1 AND key IN ($2, $3, $4, $5, $6, $7) ORDER BY created_at, id"};

// Replaces `setting` with the row the statement returned.
Status StoreReturned(Result<pqxx::row> row, OutletSetting& setting) {
  // The statement has already run by now, with its parameters taken from `setting` before this
  // assignment replaces it. A query error or a row that cannot be read goes back to the caller
  // instead of success.
  KORVEL_TRY(setting, db::ReadOne<OutletSetting>(row));
  return {};
}

}  // namespace

class OutletSettingRepositoryImpl final : public OutletSettingRepository {
 public:
  Status Create(db::Executor& ex, OutletSetting& setting) const override {
    // Both hooks run before InsertParams reads the object, since what they fill in has to be part
    // of the row.
    setting.BeforeCreate();
    setting.ApplyInsertDefaults();
    return StoreReturned(ex.QueryOne(kInsertOutletSetting, db::InsertParams(setting)), setting);
  }

  Result<OutletSetting> GetByID(db::Executor& ex, const util::Uuid& id) const override {
    return db::ReadOne<OutletSetting>(ex.QueryOne(kSelectOutletSettingByID, db::Params::Of(id)));
  }

  Result<OutletSetting> GetByOutletIDAndKey(db::Executor& ex, const util::Uuid& outlet_id,
                                            const std::string& key) const override {
    return db::ReadOne<OutletSetting>(
        ex.QueryOne(kSelectOutletSettingByOutletAndKey, db::Params::Of(outlet_id, key)));
  }

  Result<std::vector<OutletSetting>> GetByOutletID(db::Executor& ex,
                                                   const util::Uuid& outlet_id) const override {
    return db::ReadRows<OutletSetting>(
        ex.Exec(kSelectOutletSettingsByOutlet, db::Params::Of(outlet_id)));
  }

  Status Update(db::Executor& ex, OutletSetting& setting) const override {
    setting.updated_at = util::Now();
    KORVEL_CHECK(ex.Exec(kUpdateOutletSetting, db::UpdateParams(setting)));
    return {};
  }

  Status Upsert(db::Executor& ex, OutletSetting& setting) const override {
    setting.BeforeCreate();
    setting.ApplyInsertDefaults();
    // Set after the hooks so that the row gets the present time whatever the object carried in; on
    // a conflict this value is copied into the existing row through EXCLUDED.
    setting.updated_at = util::Now();
    // With an object of id A and a stored row of id B for the same outlet and key, the object ends
    // up with id B, that row's created_at and the new value.
    return StoreReturned(ex.QueryOne(kUpsertOutletSetting, db::InsertParams(setting)), setting);
  }

  Status Delete(db::Executor& ex, const util::Uuid& id) const override {
    KORVEL_CHECK(ex.Exec(kDeleteOutletSetting, db::Params::Of(id)));
    return {};
  }

  Status DeleteByOutletIDAndKey(db::Executor& ex, const util::Uuid& outlet_id,
                                const std::string& key) const override {
    KORVEL_CHECK(ex.Exec(kDeleteOutletSettingByOutletAndKey, db::Params::Of(outlet_id, key)));
    return {};
  }

  Result<std::map<std::string, std::string>> GetPrinterSettingsByOutletID(
      db::Executor& ex, const util::Uuid& outlet_id) const override {
    KORVEL_TRY(pqxx::result rows,
               ex.Exec(kSelectPrinterSettings,
                       db::Params::Of(outlet_id, kPrinterOutletNameKey, kPrinterAddressKey,
                                      kPrinterPhoneNumberKey, kPrinterPaperSizeKey,
                                      kPrinterFooterKey, kPrinterFooterHashtagKey)));
    std::map<std::string, std::string> out;
    // A key without a row is left out of the map, while a NULL value is kept as "". With a footer
    // stored as NULL and an address "X", the map has two entries and the other four keys are
    // missing.
    for (const auto& row : rows) {
      // A later row of the same key replaces an earlier one.
      out[db::GetText(row[0])] = db::GetOptText(row[1]).value_or("");
    }
    return out;
  }
};

std::unique_ptr<OutletSettingRepository> NewOutletSettingRepository() {
  return std::make_unique<OutletSettingRepositoryImpl>();
}

}  // namespace korvel::repository
