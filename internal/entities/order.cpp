#include "internal/entities/order.h"

#include <chrono>
#include <exception>
#include <utility>

#include "internal/constants/enums.h"
#include "internal/db/postgres.h"

namespace korvel::entities {

Result<Order> Order::FromRow(const pqxx::row& row) {
  try {
    Order r;
    r.id = db::GetUuid(row["id"]);
    r.organization_id = db::GetUuid(row["organization_id"]);
    r.outlet_id = db::GetUuid(row["outlet_id"]);
    r.user_id = db::GetUuid(row["user_id"]);
    r.customer_id = db::GetOptUuid(row["customer_id"]);
    r.order_number = db::GetText(row["order_number"]);
    r.table_number = db::GetOptText(row["table_number"]);
    r.order_type = db::GetText(row["order_type"]);
    r.status = db::GetText(row["status"]);
    r.subtotal = db::GetDouble(row["subtotal"]);
    r.tax_amount = db::GetDouble(row["tax_amount"]);
    r.discount_amount = db::GetDouble(row["discount_amount"]);
    r.total_amount = db::GetDouble(row["total_amount"]);
    r.total_cost = db::GetDouble(row["total_cost"]);
    r.payment_status = db::GetText(row["payment_status"]);
    r.refund_amount = db::GetDouble(row["refund_amount"]);
    r.is_void = db::GetBool(row["is_void"]);
    r.is_refund = db::GetBool(row["is_refund"]);
    r.void_reason = db::GetOptText(row["void_reason"]);
    r.voided_at = db::GetOptTime(row["voided_at"]);
    r.voided_by = db::GetOptUuid(row["voided_by"]);
    r.refund_reason = db::GetOptText(row["refund_reason"]);
    r.refunded_at = db::GetOptTime(row["refunded_at"]);
    r.refunded_by = db::GetOptUuid(row["refunded_by"]);
    auto metadata_column = Metadata::Scan(row["metadata"]);
    if (!metadata_column) return Fail(Wrap("column metadata", metadata_column.error()));
    r.metadata = std::move(*metadata_column);
    r.created_at = db::GetTime(row["created_at"]);
    r.updated_at = db::GetTime(row["updated_at"]);
    return r;
  } catch (const std::exception& e) {
    return Fail(std::string("failed to read a row of orders: ") + e.what());
  }
}

void Order::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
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
  if (payment_status.empty()) payment_status = constants::kOrderPaymentStatusPending;
}

bool Order::CanBeModified() const { return status == constants::kOrderStatusPending; }

bool Order::CanBeCancelled() const {
  return status != constants::kOrderStatusCompleted && status != constants::kOrderStatusCancelled;
}

double Order::GetTotalPaid() const {
  double paid = 0;
  for (const auto& payment : Payments) {
    if (payment.status == constants::kPaymentStatusCompleted) paid += payment.amount;
  }
  return paid;
}

bool Order::IsFullyPaid() const { return GetTotalPaid() >= total_amount; }

}  // namespace korvel::entities
