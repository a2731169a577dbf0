/*
 * Fills in an order's id, times, number and status ahead of its insert, and judges from the held
 * status and the loaded Payments what may still be done and what has been paid.
 */
#include "internal/entities/order.h"

#include <chrono>
#include <exception>
#include <utility>

#include "internal/constants/enums.h"
#include "internal/db/postgres.h"

namespace korvel::entities {

void Order::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  // One clock reading serves both times and the number, so they agree on a new order.
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
  if (order_number.empty()) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count();
    order_number = "ORD/" + std::to_string(seconds);
  }
}

void Order::ApplyInsertDefaults() {
  if (status.empty()) status = constants::kOrderStatusPending;
}

bool Order::CanBeModified() const { return status == constants::kOrderStatusPending; }

bool Order::CanBeCancelled() const {
  return status != constants::kOrderStatusCompleted && status != constants::kOrderStatusCancelled;
}

double Order::GetTotalPaid() const {
  double paid = 0;
  // With no Payments loaded the sum is 0. A payment of 50.00 with 20.00 refunded adds 30.00.
  for (const auto& payment : Payments) {
    if (payment.status == PaymentStatus::kCompleted || payment.status == PaymentStatus::kRefunded) {
      paid += payment.amount - payment.refund_amount;
    }
  }
  return paid;
}

bool Order::IsFullyPaid() const { return GetTotalPaid() >= total_amount; }

}  // namespace korvel::entities
