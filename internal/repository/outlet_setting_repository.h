#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/outlet_setting.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

// The setting keys of the receipt printer.
inline constexpr const char* kPrinterOutletNameKey = "printer_outlet_name";
inline constexpr const char* kPrinterAddressKey = "printer_address";
inline constexpr const char* kPrinterPhoneNumberKey = "printer_phone_number";
inline constexpr const char* kPrinterPaperSizeKey = "printer_paper_size";
inline constexpr const char* kPrinterFooterKey = "printer_footer";
inline constexpr const char* kPrinterFooterHashtagKey = "printer_footer_hashtag";

// Name of the unique index that keeps one row per outlet and key.
inline constexpr const char* kOutletSettingKeyIndex = "uq_outlet_settings_outlet_key";

// The statements of the `outlet_settings` table, each run on the executor given (the pool or an
// open transaction). A missing row is the "record not found" error.
class OutletSettingRepository {
 public:
  virtual ~OutletSettingRepository() = default;
  // Inserts the row; id and times are filled in on `setting`.
  virtual Status Create(db::Executor& ex, entities::OutletSetting& setting) const = 0;
  virtual Result<entities::OutletSetting> GetByID(db::Executor& ex, const util::Uuid& id) const = 0;
  virtual Result<entities::OutletSetting> GetByOutletIDAndKey(db::Executor& ex,
                                                              const util::Uuid& outlet_id,
                                                              const std::string& key) const = 0;
  virtual Result<std::vector<entities::OutletSetting>> GetByOutletID(
      db::Executor& ex, const util::Uuid& outlet_id) const = 0;
  // Writes every column of the row with this id (updated_at takes the current time).
  virtual Status Update(db::Executor& ex, entities::OutletSetting& setting) const = 0;
  // Inserts the outlet's key, or replaces the value of the row it already has; atomic, so two
  // concurrent first writes of a key leave one row.
  virtual Status Upsert(db::Executor& ex, entities::OutletSetting& setting) const = 0;
  virtual Status Delete(db::Executor& ex, const util::Uuid& id) const = 0;
  virtual Status DeleteByOutletIDAndKey(db::Executor& ex, const util::Uuid& outlet_id,
                                        const std::string& key) const = 0;
  // The stored printer keys of the outlet and their values (a SQL null value reads as "").
  virtual Result<std::map<std::string, std::string>> GetPrinterSettingsByOutletID(
      db::Executor& ex, const util::Uuid& outlet_id) const = 0;
};

std::unique_ptr<OutletSettingRepository> NewOutletSettingRepository();

}  // namespace korvel::repository
