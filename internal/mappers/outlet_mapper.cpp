/*
 * Turns a stored outlet into its API reply with no default or calculation applied, so tax_rate
 * goes out in the unit it is stored in.
 */
#include "internal/mappers/outlet_mapper.h"

namespace korvel::mappers {

models::OutletResponse ToOutletResponse(const entities::Outlet& outlet) {
  models::OutletResponse out;
  out.id = outlet.id;
  out.organization_id = outlet.organization_id;
  out.name = outlet.name;
  out.address = outlet.address;
  out.timezone = outlet.timezone;
  out.currency = outlet.currency;
  out.tax_rate = outlet.tax_rate;
  out.is_active = outlet.is_active;
  out.created_at = outlet.created_at;
  out.updated_at = outlet.updated_at;
  return out;
}

}  // namespace korvel::mappers
