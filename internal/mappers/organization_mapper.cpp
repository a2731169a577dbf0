/*
 * Builds the API reply for an organization by plain field copies; a field added to the reply must
 * be assigned here too, or it keeps its default.
 */
#include "internal/mappers/organization_mapper.h"

namespace korvel::mappers {

models::OrganizationResponse ToOrganizationResponse(const entities::Organization& organization) {
  models::OrganizationResponse out;
  out.id = organization.id;
  out.name = organization.name;
  out.email = organization.email;
  out.phone_number = organization.phone_number;
  out.plan_type = organization.plan_type;
  out.created_at = organization.created_at;
  out.updated_at = organization.updated_at;
  return out;
}

}  // namespace korvel::mappers
