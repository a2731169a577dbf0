#pragma once

#include "internal/contract/outlet.h"
#include "internal/entities/outlet.h"

namespace korvel::models {

// The processor gives the stored row; replies show it through contract::OutletResponse::Shown.
using OutletResponse = entities::Outlet;

// The internal requests are field-for-field the API records, so one type serves both.
using UpdateOutletRequest = contract::UpdateOutletRequest;
using CreateOutletRequest = contract::CreateOutletRequest;

}  // namespace korvel::models
