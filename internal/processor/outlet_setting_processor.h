/*
 * Declares the abstract interface through which outlet settings are read and changed, plus the
 * factory that builds its implementation. Failures come back in the returned Result or Status, so
 * callers check that before using a value.
 */
#pragma once

#include <memory>
#include <string>

#include "internal/db/postgres.h"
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
  // Fields absent from the request keep their stored value, and the answer holds the complete
  // printer settings after the write, defaults filled in.
  virtual Result<models::OutletPrinterSettings> UpdatePrinterSettings(
      const util::Uuid& organization_id, const util::Uuid& outlet_id,
      const models::UpdateOutletPrinterSettingsRequest& req) const = 0;
  // The outlet id comes from the request. A key the outlet already has is refused, not
  // overwritten.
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

// The returned processor keeps references to all three arguments, so they must outlive it.
std::unique_ptr<OutletSettingProcessor> NewOutletSettingProcessor(
    db::Database& database, const repository::OutletSettingRepository& settings,
    const repository::OutletRepository& outlets);

}  // namespace korvel::processor
