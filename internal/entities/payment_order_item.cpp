/*
 * Gives a new payment allotment its id and times before insertion; values already set are kept,
 * and amount is untouched.
 */
#include "internal/entities/payment_order_item.h"

namespace korvel::entities {

void PaymentOrderItem::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
}

void PaymentOrderItem::ApplyInsertDefaults() {}

}  // namespace korvel::entities
