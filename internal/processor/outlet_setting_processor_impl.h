/*
 * Declares the settings implementation over two repositories: one to establish that the outlet
 * belongs to the organization, the other for the setting rows. Two private helpers split the
 * printer work, one assembling the six values and one writing a single key. Since the object holds
 * only references, each call starts from what the database contains.
 */
#pragma once

#include "internal/db/postgres.h"
#include "internal/processor/outlet_setting_processor.h"
#include "internal/repository/outlet_repository.h"
#include "internal/repository/outlet_setting_repository.h"

namespace korvel::processor {

class OutletSettingProcessorImpl final : public OutletSettingProcessor {
 public:
  // The database and both repositories are borrowed and have to outlive this object.
  OutletSettingProcessorImpl(db::Database& database,
                             const repository::OutletSettingRepository& settings,
                             const repository::OutletRepository& outlets)
      : db_(database), settings_(settings), outlets_(outlets) {}

  Result<models::OutletPrinterSettings> GetPrinterSettings(
      const util::Uuid& organization_id, const util::Uuid& outlet_id) const override;
  Result<models::OutletPrinterSettings> UpdatePrinterSettings(
      const util::Uuid& organization_id, const util::Uuid& outlet_id,
      const models::UpdateOutletPrinterSettingsRequest& req) const override;
  Result<models::OutletSettingResponse> CreateSetting(
      const util::Uuid& organization_id,
      const models::CreateOutletSettingRequest& req) const override;
  Result<models::OutletSettingResponse> GetSetting(const util::Uuid& organization_id,
                                                   const util::Uuid& outlet_id,
                                                   const std::string& key) const override;
  Result<models::OutletSettingResponse> UpdateSetting(
      const util::Uuid& organization_id, const util::Uuid& outlet_id, const std::string& key,
      const models::UpdateOutletSettingRequest& req) const override;
  Status DeleteSetting(const util::Uuid& organization_id, const util::Uuid& outlet_id,
                       const std::string& key) const override;

 private:
  // The outlet when it exists and belongs to the organization, else
  // "outlet not found: record not found".
  Result<entities::Outlet> LoadOutlet(const util::Uuid& organization_id,
                                      const util::Uuid& outlet_id) const;
  // Takes a loaded outlet instead of an id for two reasons: the ownership check is then already
  // done, and the outlet's name is needed as the fallback for the printed name. A failed settings
  // query is returned as an error and is not covered up with defaults.
  Result<models::OutletPrinterSettings> ReadPrinterSettings(const entities::Outlet& outlet) const;
  // Writes one key: inserts it, or replaces the value of the row the outlet already has.
  Status UpsertSetting(const util::Uuid& outlet_id, const std::string& key,
                       const std::string& value) const;

  db::Database& db_;
  const repository::OutletSettingRepository& settings_;
  // Used only to load the outlet; this class does not write outlets.
  const repository::OutletRepository& outlets_;
};

}  // namespace korvel::processor
