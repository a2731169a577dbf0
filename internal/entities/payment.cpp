#include "internal/entities/payment.h"

#include <exception>
#include <utility>

#include "internal/constants/enums.h"
#include "internal/db/postgres.h"

namespace korvel::entities {

Result<Payment> Payment::FromRow(const pqxx::row& row) {
  try {
    Payment r;
    r.id = db::GetUuid(row["id"]);
    r.order_id = db::GetUuid(row["order_id"]);
    r.payment_method_id = db::GetUuid(row["payment_method_id"]);
    r.amount = db::GetDouble(row["amount"]);
    r.status = db::GetText(row["status"]);
    r.transaction_id = db::GetOptText(row["transaction_id"]);
    r.split_number = db::GetInt(row["split_number"]);
    r.split_total = db::GetInt(row["split_total"]);
    r.split_description = db::GetOptText(row["split_description"]);
    r.refund_amount = db::GetDouble(row["refund_amount"]);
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
    return Fail(std::string("failed to read a row of payments: ") + e.what());
  }
}

void Payment::BeforeCreate() {
  if (id.IsNil()) id = util::Uuid::NewV4();
  const util::Time now = util::Now();
  if (created_at == util::Time{}) created_at = now;
  if (updated_at == util::Time{}) updated_at = now;
}

void Payment::ApplyInsertDefaults() {
  if (status.empty()) status = constants::kPaymentStatusPending;
  if (split_number == 0) split_number = 1;
  if (split_total == 0) split_total = 1;
}

bool Payment::CanBeRefunded() const { return status == constants::kPaymentStatusCompleted; }

bool Payment::IsSuccessful() const { return status == constants::kPaymentStatusCompleted; }

}  // namespace korvel::entities
