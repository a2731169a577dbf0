/*
 * Forwards outlet printer settings and keyed outlet settings to the processor without changing
 * arguments or results. Unlike a service that builds envelopes, it returns the processor's Result
 * or Status, so the caller must check for failure and shape the answer itself. The factory at the
 * end ties a new service to one processor.
 */
#include "internal/service/outlet_setting_service.h"

#include "internal/service/outlet_setting_service.h"

namespace korvel::service {

class OutletSettingServiceImpl final : public OutletSettingService {
 public:
  explicit OutletSettingServiceImpl(const processor::OutletSettingProcessor& processor)
      : processor_(processor) {}

  Result<contract::OutletPrinterSettings> GetPrinterSettings(
      const util::Uuid& organization_id, const util::Uuid& outlet_id) const override {
    return processor_.GetPrinterSettings(organization_id, outlet_id);
  }

  Result<contract::OutletPrinterSettings> UpdatePrinterSettings(
      const util::Uuid& organization_id, const util::Uuid& outlet_id,
      const contract::UpdateOutletPrinterSettingsRequest& req) const override {
    return processor_.UpdatePrinterSettings(organization_id, outlet_id, req);
  }

  // The only operation without an outlet_id parameter, so whatever the processor needs to know
  // about the outlet has to come in req.
  Result<contract::OutletSettingResponse> CreateSetting(
      const util::Uuid& organization_id,
      const contract::CreateOutletSettingRequest& req) const override {
    return processor_.CreateSetting(organization_id, req);
  }

  Result<contract::OutletSettingResponse> GetSetting(const util::Uuid& organization_id,
                                                     const util::Uuid& outlet_id,
                                                     const std::string& key) const override {
    return processor_.GetSetting(organization_id, outlet_id, key);
  }

  // The setting is addressed by organization, outlet and key together; req carries only the
  // change.
  Result<contract::OutletSettingResponse> UpdateSetting(
      const util::Uuid& organization_id, const util::Uuid& outlet_id, const std::string& key,
      const contract::UpdateOutletSettingRequest& req) const override {
    return processor_.UpdateSetting(organization_id, outlet_id, key, req);
  }

  // There is no value to hand back, so the outcome is a bare Status.
  Status DeleteSetting(const util::Uuid& organization_id, const util::Uuid& outlet_id,
                       const std::string& key) const override {
    return processor_.DeleteSetting(organization_id, outlet_id, key);
  }

 private:
  // Not owned; it must remain valid until the service is destroyed.
  const processor::OutletSettingProcessor& processor_;
};

std::unique_ptr<OutletSettingService> NewOutletSettingService(
    const processor::OutletSettingProcessor& processor) {
  return std::make_unique<OutletSettingServiceImpl>(processor);
}

}  // namespace korvel::service
