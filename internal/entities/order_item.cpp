#include "internal/entities/order_item.h"

#include <exception>
#include <utility>

#include "internal/constants/enums.h"
#include "internal/db/postgres.h"

namespace korvel::entities {

Result<OrderItem> OrderItem::FromRow(const pqxx::row& row) {
  try {
    OrderItem r;
    r.id = db::GetUuid(row["id"]);
    r.order_id = db::GetUuid(row["order_id"]);
    r.product_id = db::GetUuid(row["product_id"]);
    r.product_variant_id = db::GetOptUuid(row["product_variant_id"]);
    r.quantity = db::GetInt(row["quantity"]);
    r.unit_price = db::GetDouble(row["unit_price"]);
    r.total_price = db::GetDouble(row["total_price"]);
    r.unit_cost = db::GetDouble(row["unit_cost"]);
    r.total_cost = db::GetDouble(row["total_cost"]);
    r.refund_amount = db::GetDouble(row["refund_amount"]);
    r.refund_quantity = db::GetInt(row["refund_quantity"]);
    r.is_partially_refunded = db::GetBool(row["is_partially_refunded"]);
    r.is_fully_refunded = db::GetBool(row["is_fully_refunded"]);
    r.refund_reason = db::GetOptText(row["refund_reason"]);
    r.refunded_at = db::GetOptTime(row["refunded_at"]);
    r.refunded_by = db::GetOptUuid(row["refunded_by"]);
    auto modifiers_column = Modifiers::Scan(row["modifiers"]);
    if (!modifiers_column) return Fail(Wrap("column modifiers", modifiers_column.error()));
    r.modifiers = std::move(*modifiers_column);
    r.notes = db::GetOptText(row["notes"]);
    auto metadata_column = Metadata::Scan(row["metadata"]);
    if (!metadata_column) return Fail(Wrap("column metadata", metadata_column.error()));
    r.metadata = std::move(*metadata_column);
    r.status = db::GetText(row["status"]);
    r.created_at = db::GetTime(row["created_at"]);
    r.updated_at = db::GetTime(row["updated_at"]);
    return r;
  } catch (const std::exception& e) {
    return Fail(std::string("failed to read a row of order_items: ") + e.what());
  }
}

void OrderItem::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
}

void OrderItem::ApplyInsertDefaults() {
  if (status.empty()) status = constants::kOrderItemStatusPending;
}

void OrderItem::CalculateTotalPrice() { total_price = static_cast<double>(quantity) * unit_price; }

bool OrderItem::CanBeModified() const { return status == constants::kOrderItemStatusPending; }

}  // namespace korvel::entities
