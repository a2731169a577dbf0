#pragma once

#include "internal/contract/outlet_setting.h"

namespace korvel::models {

// The internal outlet-setting records are field-for-field copies of the API records, so the
// same types serve both layers.
using OutletPrinterSettings = contract::OutletPrinterSettings;
using UpdateOutletPrinterSettingsRequest = contract::UpdateOutletPrinterSettingsRequest;
using OutletSettingResponse = contract::OutletSettingResponse;
using CreateOutletSettingRequest = contract::CreateOutletSettingRequest;
using UpdateOutletSettingRequest = contract::UpdateOutletSettingRequest;

}  // namespace korvel::models
