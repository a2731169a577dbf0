/*
 * Declares the conversion from a stored outlet to its reply.
 */
#pragma once

#include "internal/entities/outlet.h"
#include "internal/models/outlet.h"

namespace korvel::mappers {

models::OutletResponse ToOutletResponse(const entities::Outlet& outlet);

}  // namespace korvel::mappers
