#include "internal/service/outlet_setting_service.h"

#include "internal/service/outlet_setting_service_impl.h"

namespace korvel::service {

Result<contract::OutletPrinterSettings> OutletSettingServiceImpl::GetPrinterSettings(
    const util::Uuid& organization_id, const util::Uuid& outlet_id) const {
  return processor_.GetPrinterSettings(organization_id, outlet_id);
}

Result<contract::OutletPrinterSettings> OutletSettingServiceImpl::UpdatePrinterSettings(
    const util::Uuid& organization_id, const util::Uuid& outlet_id,
    const contract::UpdateOutletPrinterSettingsRequest& req) const {
  return processor_.UpdatePrinterSettings(organization_id, outlet_id, req);
}

Result<contract::OutletSettingResponse> OutletSettingServiceImpl::CreateSetting(
    const util::Uuid& organization_id, const contract::CreateOutletSettingRequest& req) const {
  return processor_.CreateSetting(organization_id, req);
}

Result<contract::OutletSettingResponse> OutletSettingServiceImpl::GetSetting(
    const util::Uuid& organization_id, const util::Uuid& outlet_id, const std::string& key) const {
  return processor_.GetSetting(organization_id, outlet_id, key);
}

Result<contract::OutletSettingResponse> OutletSettingServiceImpl::UpdateSetting(
    const util::Uuid& organization_id, const util::Uuid& outlet_id, const std::string& key,
    const contract::UpdateOutletSettingRequest& req) const {
  return processor_.UpdateSetting(organization_id, outlet_id, key, req);
}

Status OutletSettingServiceImpl::DeleteSetting(const util::Uuid& organization_id,
                                               const util::Uuid& outlet_id,
                                               const std::string& key) const {
  return processor_.DeleteSetting(organization_id, outlet_id, key);
}

}  // namespace korvel::service
