/*
 * Declares the one-way conversion from a stored organization to its API reply.
 */
#pragma once

#include "internal/entities/organization.h"
#include "internal/models/organization.h"

namespace korvel::mappers {

models::OrganizationResponse ToOrganizationResponse(const entities::Organization& organization);

}  // namespace korvel::mappers
