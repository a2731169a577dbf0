#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <tuple>
#include <vector>

#include "internal/db/records.h"
#include "internal/entities/json_types.h"
#include "internal/entities/payment_order_item.h"
#include "internal/entities/sales_status.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::entities {

struct Order;
struct PaymentMethod;

// A payment taken against an order.
struct Payment {
  util::Uuid id;
  util::Uuid order_id;
  util::Uuid payment_method_id;
  double amount = 0;
  PaymentStatus status = PaymentStatus::kPending;
  std::optional<std::string> transaction_id;
  int64_t split_number = 0;
  int64_t split_total = 0;
  std::optional<std::string> split_description;
  double refund_amount = 0;
  std::optional<std::string> refund_reason;
  std::optional<util::Time> refunded_at;
  std::optional<util::Uuid> refunded_by;
  Metadata metadata;
  util::Time created_at;
  util::Time updated_at;
  // The register session the payment was taken on, and the one its refund was recorded on;
  // none when there was none.
  std::optional<util::Uuid> register_session_id;
  std::optional<util::Uuid> refund_register_session_id;

  // Relations, filled only when a read loads them.
  std::shared_ptr<entities::Order> Order;
  std::shared_ptr<entities::PaymentMethod> PaymentMethod;
  std::vector<entities::PaymentOrderItem> PaymentOrderItems;

  static constexpr const char* TableName() { return "payments"; }

  // The columns in table order (see internal/util/fields.h).
  static constexpr auto Fields() {
    return std::tuple{
        fields::Both("id", &Payment::id),
        fields::Both("order_id", &Payment::order_id),
        fields::Both("payment_method_id", &Payment::payment_method_id),
        fields::Both("amount", &Payment::amount),
        fields::Both("status", &Payment::status),
        fields::Both("transaction_id", &Payment::transaction_id),
        fields::Both("split_number", &Payment::split_number),
        fields::Both("split_total", &Payment::split_total),
        fields::Both("split_description", &Payment::split_description),
        fields::Both("refund_amount", &Payment::refund_amount),
        fields::Both("refund_reason", &Payment::refund_reason),
        fields::Both("refunded_at", &Payment::refunded_at),
        fields::Both("refunded_by", &Payment::refunded_by),
        fields::Both("metadata", &Payment::metadata),
        fields::Both("created_at", &Payment::created_at),
        fields::Both("updated_at", &Payment::updated_at),
        fields::Both("register_session_id", &Payment::register_session_id),
        fields::Both("refund_register_session_id", &Payment::refund_register_session_id),
    };
  }
  // The column list for SELECT and RETURNING lists.
  static const std::string kColumns;

  // Reads every column by name; fails when a column is missing or a value cannot be read.
  static Result<Payment> FromRow(const pqxx::row& row);

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: a zero-valued column with a non-zero literal default takes that default
  // (split_number, split_total; status starts "pending" as its default); booleans stay as
  // held.
  void ApplyInsertDefaults();

  bool CanBeRefunded() const;  // status "completed"
  bool IsSuccessful() const;   // status "completed"
};

inline const std::string Payment::kColumns = db::ColumnList<Payment>();

inline Result<Payment> Payment::FromRow(const pqxx::row& row) { return db::ReadRow<Payment>(row); }

}  // namespace korvel::entities
