/*
 * Declares the concrete outlet settings service, a final class holding just a reference to its
 * processor. The signatures follow the interface exactly, and override makes the compiler reject
 * one that drifts from it.
 */
#pragma once

#include "internal/processor/outlet_setting_processor.h"
#include "internal/service/outlet_setting_service.h"

namespace korvel::service {

class OutletSettingServiceImpl final : public OutletSettingService {
 public:
  explicit OutletSettingServiceImpl(const processor::OutletSettingProcessor& processor)
      : processor_(processor) {}

  Result<contract::OutletPrinterSettings> GetPrinterSettings(
      const util::Uuid& organization_id, const util::Uuid& outlet_id) const override;
  Result<contract::OutletPrinterSettings> UpdatePrinterSettings(
      const util::Uuid& organization_id, const util::Uuid& outlet_id,
      const contract::UpdateOutletPrinterSettingsRequest& req) const override;
  // Takes the organization and the request only; the operations on an existing setting also take
  // the outlet and the key.
  Result<contract::OutletSettingResponse> CreateSetting(
      const util::Uuid& organization_id,
      const contract::CreateOutletSettingRequest& req) const override;
  Result<contract::OutletSettingResponse> GetSetting(const util::Uuid& organization_id,
                                                     const util::Uuid& outlet_id,
                                                     const std::string& key) const override;
  Result<contract::OutletSettingResponse> UpdateSetting(
      const util::Uuid& organization_id, const util::Uuid& outlet_id, const std::string& key,
      const contract::UpdateOutletSettingRequest& req) const override;
  // Returns Status where the other overrides return a Result with a record, since a deletion
  // yields no record.
  Status DeleteSetting(const util::Uuid& organization_id, const util::Uuid& outlet_id,
                       const std::string& key) const override;

 private:
  // Borrowed from whoever constructs the service, so that owner must keep the processor alive.
  const processor::OutletSettingProcessor& processor_;
};

}  // namespace korvel::service
