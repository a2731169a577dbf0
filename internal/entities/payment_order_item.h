#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <pqxx/pqxx>
#include <string>

#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::entities {

struct OrderItem;
struct Payment;

// The part of a payment allotted to one order item.
struct PaymentOrderItem {
  util::Uuid id;
  util::Uuid payment_id;
  util::Uuid order_item_id;
  double amount = 0;
  util::Time created_at;
  util::Time updated_at;

  // Relations, filled only when a read loads them.
  std::shared_ptr<entities::Payment> Payment;
  std::shared_ptr<entities::OrderItem> OrderItem;

  static constexpr const char* TableName() { return "payment_order_items"; }

  // The columns in table order, for SELECT and RETURNING lists:
  //   id, payment_id, order_item_id, amount, created_at, updated_at
  static constexpr const char* kColumns =
      "id, payment_id, order_item_id, amount, created_at, updated_at";

  // Reads every column by name; fails when a column is missing or a JSON column cannot be
  // decoded.
  static Result<PaymentOrderItem> FromRow(const pqxx::row& row);

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: no column of this table has a non-zero literal default, so nothing changes;
  // booleans stay as held.
  void ApplyInsertDefaults();
};

}  // namespace korvel::entities
