/*
 * Converts stored payment methods to API replies, singly or as a list; the list form calls the
 * single one, so both give the same fields.
 */
#include "internal/mappers/payment_method_mapper.h"

namespace korvel::mappers {

models::PaymentMethodResponse PaymentMethodEntityToResponse(const entities::PaymentMethod& m) {
  models::PaymentMethodResponse out;
  out.id = m.id;
  out.organization_id = m.organization_id;
  out.name = m.name;
  out.type = m.type;
  out.processor = m.processor;
  // Value() unwraps the stored configuration; no default is put in here.
  out.configuration = m.configuration.Value();
  out.is_active = m.is_active;
  out.created_at = m.created_at;
  out.updated_at = m.updated_at;
  return out;
}

// Keeps the input order; an empty input gives an empty list.
std::vector<models::PaymentMethodResponse> PaymentMethodEntitiesToResponses(
    const std::vector<entities::PaymentMethod>& methods) {
  std::vector<models::PaymentMethodResponse> out;
  out.reserve(methods.size());
  for (const auto& m : methods) out.push_back(PaymentMethodEntityToResponse(m));
  return out;
}

}  // namespace korvel::mappers
