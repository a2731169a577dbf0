/*
 * Maps outlets between the API and internal forms, with the business type fixed to the restaurant
 * constant in both directions.
 */
#include "internal/transformer/outlet_transformer.h"

#include "internal/constants/enums.h"

namespace korvel::transformer {

contract::OutletResponse ToOutletContract(const models::OutletResponse& outlet) {
  contract::OutletResponse out;
  out.id = outlet.id;
  out.organization_id = outlet.organization_id;
  out.name = outlet.name;
  // The reply holds a plain text, so clients cannot tell an absent address from an empty one.
  out.address = outlet.address.value_or("");
  out.phone_number = std::nullopt;
  out.business_type = constants::kBusinessTypeRestaurant;
  out.currency = outlet.currency;
  out.tax_rate = outlet.tax_rate;
  out.is_active = outlet.is_active;
  out.created_at = outlet.created_at;
  out.updated_at = outlet.updated_at;
  return out;
}

models::CreateOutletRequest ToCreateOutletModel(const contract::CreateOutletRequest& req) {
  models::CreateOutletRequest out;
  out.organization_id = req.organization_id;
  out.name = req.name;
  out.address = req.address;
  out.phone_number = req.phone_number;
  // Assigned from the constant and not from `req`, so the value sent has no influence on the
  // record.
  out.business_type = constants::kBusinessTypeRestaurant;
  out.currency = req.currency;
  out.tax_rate = req.tax_rate;
  return out;
}

}  // namespace korvel::transformer
