/*
 * Prepares a new payment for insertion and answers status questions about it.
 */
#include "internal/entities/payment.h"

namespace korvel::entities {

void Payment::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
}

void Payment::ApplyInsertDefaults() {
  // Zero counts as unset, so an unsplit payment becomes 1 of 1, while 2 of 3 is kept.
  if (split_number == 0) split_number = 1;
  if (split_total == 0) split_total = 1;
}

bool Payment::CanBeRefunded() const { return status == PaymentStatus::kCompleted; }

bool Payment::IsSuccessful() const { return status == PaymentStatus::kCompleted; }

}  // namespace korvel::entities
