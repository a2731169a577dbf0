#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <tuple>

#include "internal/db/records.h"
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

  // The columns in table order (see internal/util/fields.h); the reply shows them as they are.
  static constexpr auto Fields() {
    return std::tuple{
        fields::Both("id", &PaymentOrderItem::id),
        fields::Both("payment_id", &PaymentOrderItem::payment_id),
        fields::Both("order_item_id", &PaymentOrderItem::order_item_id),
        fields::Both("amount", &PaymentOrderItem::amount),
        fields::Both("created_at", &PaymentOrderItem::created_at),
        fields::Both("updated_at", &PaymentOrderItem::updated_at),
    };
  }
  // The column list for SELECT and RETURNING lists.
  static const std::string kColumns;

  // Reads every column by name; fails when a column is missing or a value cannot be read.
  static Result<PaymentOrderItem> FromRow(const pqxx::row& row);

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  void BeforeCreate();

  // Insert rule: no column of this table has a non-zero literal default, so nothing changes;
  // booleans stay as held.
  void ApplyInsertDefaults();
};

inline const std::string PaymentOrderItem::kColumns = db::ColumnList<PaymentOrderItem>();

inline Result<PaymentOrderItem> PaymentOrderItem::FromRow(const pqxx::row& row) {
  return db::ReadRow<PaymentOrderItem>(row);
}

}  // namespace korvel::entities
