#pragma once

#include <string>

#include "internal/models/outlet_setting.h"
#include "internal/repository/outlet_repository.h"
#include "internal/repository/outlet_setting_repository.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::processor {

// Outlet settings, among them the receipt-printer settings. Every operation first loads the
// outlet within `organization_id`, the caller's organization: an outlet of another
// organization is answered as missing and nothing is written.
class OutletSettingProcessor {
 public:
  virtual ~OutletSettingProcessor() = default;
  virtual Result<models::OutletPrinterSettings> GetPrinterSettings(
      const util::Uuid& organization_id, const util::Uuid& outlet_id) const = 0;
  virtual Result<models::OutletPrinterSettings> UpdatePrinterSettings(
      const util::Uuid& organization_id, const util::Uuid& outlet_id,
      const models::UpdateOutletPrinterSettingsRequest& req) const = 0;
  virtual Result<models::OutletSettingResponse> CreateSetting(
      const util::Uuid& organization_id, const models::CreateOutletSettingRequest& req) const = 0;
  virtual Result<models::OutletSettingResponse> GetSetting(const util::Uuid& organization_id,
                                                           const util::Uuid& outlet_id,
                                                           const std::string& key) const = 0;
  virtual Result<models::OutletSettingResponse> UpdateSetting(
      const util::Uuid& organization_id, const util::Uuid& outlet_id, const std::string& key,
      const models::UpdateOutletSettingRequest& req) const = 0;
  virtual Status DeleteSetting(const util::Uuid& organization_id, const util::Uuid& outlet_id,
                               const std::string& key) const = 0;
};

class OutletSettingProcessorImpl final : public OutletSettingProcessor {
 public:
  OutletSettingProcessorImpl(const repository::OutletSettingRepository& settings,
                             const repository::OutletRepository& outlets)
      : settings_(settings), outlets_(outlets) {}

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
  Result<models::OutletPrinterSettings> ReadPrinterSettings(const entities::Outlet& outlet) const;
  // Writes one key: inserts it, or replaces the value of the row the outlet already has.
  Status UpsertSetting(const util::Uuid& outlet_id, const std::string& key,
                       const std::string& value) const;

  const repository::OutletSettingRepository& settings_;
  const repository::OutletRepository& outlets_;
};

}  // namespace korvel::processor
