/*
 * Declares the conversion of a single outlet setting from entity to reply.
 */
#pragma once

#include "internal/entities/outlet_setting.h"
#include "internal/models/outlet_setting.h"

namespace korvel::mappers {

models::OutletSettingResponse OutletSettingEntityToResponse(const entities::OutletSetting& s);

}  // namespace korvel::mappers
