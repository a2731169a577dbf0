/*
 * Defines the outlet settings interface and its factory. Printer settings are read and updated as
 * one record per outlet, while other settings are created, read, updated and deleted one at a time
 * by a string key. Results come back as Result or Status, so an error reaches the caller as a
 * value to be checked.
 */
#pragma once

#include <memory>
#include <string>

#include "internal/contract/outlet_setting.h"
#include "internal/processor/outlet_setting_processor.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::service {

// Passes every call straight to the processor; `organization_id` is the caller's.
class OutletSettingService {
 public:
  // Lets a service held as a pointer to this interface be destroyed through it.
  virtual ~OutletSettingService() = default;
  virtual Result<contract::OutletPrinterSettings> GetPrinterSettings(
      const util::Uuid& organization_id, const util::Uuid& outlet_id) const = 0;
  virtual Result<contract::OutletPrinterSettings> UpdatePrinterSettings(
      const util::Uuid& organization_id, const util::Uuid& outlet_id,
      const contract::UpdateOutletPrinterSettingsRequest& req) const = 0;
  // The outlet is not a separate argument here, unlike in the other operations.
  virtual Result<contract::OutletSettingResponse> CreateSetting(
      const util::Uuid& organization_id, const contract::CreateOutletSettingRequest& req) const = 0;
  virtual Result<contract::OutletSettingResponse> GetSetting(const util::Uuid& organization_id,
                                                             const util::Uuid& outlet_id,
                                                             const std::string& key) const = 0;
  virtual Result<contract::OutletSettingResponse> UpdateSetting(
      const util::Uuid& organization_id, const util::Uuid& outlet_id, const std::string& key,
      const contract::UpdateOutletSettingRequest& req) const = 0;
  virtual Status DeleteSetting(const util::Uuid& organization_id, const util::Uuid& outlet_id,
                               const std::string& key) const = 0;
};

// The returned pointer owns the service but not the processor, which must outlive it.
std::unique_ptr<OutletSettingService> NewOutletSettingService(
    const processor::OutletSettingProcessor& processor);

}  // namespace korvel::service
