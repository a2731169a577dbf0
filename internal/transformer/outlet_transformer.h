#pragma once

#include "internal/contract/outlet.h"
#include "internal/models/outlet.h"

namespace korvel::transformer {

// The reply form of an outlet: no timezone, an absent address as "", no phone number, and the
// business type "restaurant".
contract::OutletResponse ToOutletContract(const models::OutletResponse& outlet);

// Copies the create request; the business type is always "restaurant", whatever was sent.
models::CreateOutletRequest ToCreateOutletModel(const contract::CreateOutletRequest& req);

}  // namespace korvel::transformer
