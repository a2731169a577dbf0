#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <vector>

#include "internal/entities/json_types.h"
#include "internal/entities/payment_order_item.h"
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
  std::string status;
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

  // Relations, filled only when a read loads them.
  std::shared_ptr<entities::Order> Order;
  std::shared_ptr<entities::PaymentMethod> PaymentMethod;
  std::vector<entities::PaymentOrderItem> PaymentOrderItems;

  static constexpr const char* TableName() { return "payments"; }

  // The columns in table order, for SELECT and RETURNING lists:
  //   id, order_id, payment_method_id, amount, status, transaction_id, split_number,
  //   split_total, split_description, refund_amount, refund_reason, refunded_at, refunded_by,
  //   metadata, created_at, updated_at
  static constexpr const char* kColumns =
      "id, order_id, payment_method_id, amount, status, transaction_id, split_number, "
      "split_total, split_description, refund_amount, refund_reason, refunded_at, refunded_by, "
      "metadata, created_at, updated_at";

  // Reads every column by name; fails when a column is missing or a JSON column cannot be
  // decoded.
  static Result<Payment> FromRow(const pqxx::row& row);

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: a zero-valued column with a non-zero literal default takes that default
  // (status, split_number, split_total); booleans stay as held.
  void ApplyInsertDefaults();

  bool CanBeRefunded() const;  // status "completed"
  bool IsSuccessful() const;   // status "completed"
};

}  // namespace korvel::entities
