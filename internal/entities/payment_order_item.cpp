#include "internal/entities/payment_order_item.h"

#include <exception>
#include <utility>

#include "internal/db/postgres.h"

namespace korvel::entities {

Result<PaymentOrderItem> PaymentOrderItem::FromRow(const pqxx::row& row) {
  try {
    PaymentOrderItem r;
    r.id = db::GetUuid(row["id"]);
    r.payment_id = db::GetUuid(row["payment_id"]);
    r.order_item_id = db::GetUuid(row["order_item_id"]);
    r.amount = db::GetDouble(row["amount"]);
    r.created_at = db::GetTime(row["created_at"]);
    r.updated_at = db::GetTime(row["updated_at"]);
    return r;
  } catch (const std::exception& e) {
    return Fail(std::string("failed to read a row of payment_order_items: ") + e.what());
  }
}

void PaymentOrderItem::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
}

void PaymentOrderItem::ApplyInsertDefaults() {}

}  // namespace korvel::entities
