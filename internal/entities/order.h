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
#include "internal/entities/order_item.h"
#include "internal/entities/payment.h"
#include "internal/entities/sales_status.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::entities {

struct Organization;
struct Outlet;
struct User;

// A sale taken in an outlet.
struct Order {
  util::Uuid id;
  util::Uuid organization_id;
  util::Uuid outlet_id;
  util::Uuid user_id;
  std::optional<util::Uuid> customer_id;
  std::string order_number;
  std::optional<std::string> table_number;
  std::string order_type;
  std::string status;
  double subtotal = 0;
  double tax_amount = 0;
  double discount_amount = 0;
  double total_amount = 0;
  double total_cost = 0;
  OrderPaymentStatus payment_status = OrderPaymentStatus::kPending;
  double refund_amount = 0;
  bool is_void = false;
  bool is_refund = false;
  std::optional<std::string> void_reason;
  std::optional<util::Time> voided_at;
  std::optional<util::Uuid> voided_by;
  std::optional<std::string> refund_reason;
  std::optional<util::Time> refunded_at;
  std::optional<util::Uuid> refunded_by;
  Metadata metadata;
  util::Time created_at;
  util::Time updated_at;
  // The register session the order was taken on; none for an order rung up without one.
  std::optional<util::Uuid> register_session_id;
  // What the till printed for a sale it rang while offline and handed in later; none otherwise.
  std::optional<std::string> offline_receipt_number;

  // Relations, filled only when a read loads them.
  std::shared_ptr<entities::Organization> Organization;
  std::shared_ptr<entities::Outlet> Outlet;
  std::shared_ptr<entities::User> User;
  std::vector<entities::OrderItem> OrderItems;
  std::vector<entities::Payment> Payments;

  static constexpr const char* TableName() { return "orders"; }

  // The columns in table order (see internal/util/fields.h).
  static constexpr auto Fields() {
    return std::tuple{
        fields::Both("id", &Order::id),
        fields::Both("organization_id", &Order::organization_id),
        fields::Both("outlet_id", &Order::outlet_id),
        fields::Both("user_id", &Order::user_id),
        fields::Both("customer_id", &Order::customer_id),
        fields::Both("order_number", &Order::order_number),
        fields::Both("table_number", &Order::table_number),
        fields::Both("order_type", &Order::order_type),
        fields::Both("status", &Order::status),
        fields::Both("subtotal", &Order::subtotal),
        fields::Both("tax_amount", &Order::tax_amount),
        fields::Both("discount_amount", &Order::discount_amount),
        fields::Both("total_amount", &Order::total_amount),
        fields::Both("total_cost", &Order::total_cost),
        fields::Both("payment_status", &Order::payment_status),
        fields::Both("refund_amount", &Order::refund_amount),
        fields::Both("is_void", &Order::is_void),
        fields::Both("is_refund", &Order::is_refund),
        fields::Both("void_reason", &Order::void_reason),
        fields::Both("voided_at", &Order::voided_at),
        fields::Both("voided_by", &Order::voided_by),
        fields::Both("refund_reason", &Order::refund_reason),
        fields::Both("refunded_at", &Order::refunded_at),
        fields::Both("refunded_by", &Order::refunded_by),
        fields::Both("metadata", &Order::metadata),
        fields::Both("created_at", &Order::created_at),
        fields::Both("updated_at", &Order::updated_at),
        fields::Both("register_session_id", &Order::register_session_id),
        fields::Both("offline_receipt_number", &Order::offline_receipt_number),
    };
  }
  // The column list for SELECT and RETURNING lists.
  static const std::string kColumns;

  // Reads every column by name; fails when a column is missing or a value cannot be read.
  static Result<Order> FromRow(const pqxx::row& row);

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  // An empty order_number becomes "ORD/" followed by the current Unix time in seconds.
  void BeforeCreate();

  // Insert rule: a zero-valued column with a non-zero literal default takes that default
  // (status; payment_status starts "pending" as its default); booleans stay as held.
  void ApplyInsertDefaults();

  bool CanBeModified() const;   // status "pending"
  bool CanBeCancelled() const;  // status neither "completed" nor "cancelled"
  // What the loaded `Payments` kept: each "completed" or "refunded" payment's `amount` less its
  // `refund_amount`.
  double GetTotalPaid() const;
  // GetTotalPaid() at least total_amount.
  bool IsFullyPaid() const;
};

// The conditions of the order list besides the caller's organization, which always applies;
// each given one narrows the list (joined by AND).
struct OrderListFilters {
  std::optional<util::Uuid> organization_id;
  std::optional<util::Uuid> outlet_id;
  std::optional<util::Uuid> user_id;
  std::optional<util::Uuid> customer_id;
  std::optional<std::string> order_type;
  std::optional<std::string> status;
  std::optional<std::string> payment_status;
  std::optional<bool> is_void;
  std::optional<bool> is_refund;
  std::optional<util::Time> date_from;  // created_at >= date_from
  std::optional<util::Time> date_to;    // created_at <= date_to
  std::string search;  // part of the order number or offline receipt number; empty: no search
};

inline const std::string Order::kColumns = db::ColumnList<Order>();

inline Result<Order> Order::FromRow(const pqxx::row& row) { return db::ReadRow<Order>(row); }

}  // namespace korvel::entities
