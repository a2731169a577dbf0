/*
 * Copies customer rows field by field into replies. The list form calls the single-row function
 * for each element, so a customer looks the same in both.
 */
#include "internal/mappers/customer_mapper.h"

namespace korvel::mappers {

models::CustomerResponse CustomerEntityToResponse(const entities::Customer& c) {
  models::CustomerResponse out;
  out.id = c.id;
  out.organization_id = c.organization_id;
  out.name = c.name;
  out.email = c.email;
  out.phone = c.phone;
  out.address = c.address;
  out.is_default = c.is_default;
  out.is_active = c.is_active;
  // Metadata is converted to a JSON value, while the other fields are assigned as they are.
  out.metadata = c.metadata.ToJsonValue();
  out.created_at = c.created_at;
  out.updated_at = c.updated_at;
  return out;
}

std::vector<models::CustomerResponse> CustomerEntitiesToResponses(
    const std::vector<entities::Customer>& customers) {
  std::vector<models::CustomerResponse> out;
  out.reserve(customers.size());
  for (const auto& c : customers) out.push_back(CustomerEntityToResponse(c));
  return out;
}

}  // namespace korvel::mappers
