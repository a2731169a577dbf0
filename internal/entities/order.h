#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <vector>

#include "internal/entities/json_types.h"
#include "internal/entities/order_item.h"
#include "internal/entities/payment.h"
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
  std::string payment_status;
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

  // Relations, filled only when a read loads them.
  std::shared_ptr<entities::Organization> Organization;
  std::shared_ptr<entities::Outlet> Outlet;
  std::shared_ptr<entities::User> User;
  std::vector<entities::OrderItem> OrderItems;
  std::vector<entities::Payment> Payments;

  static constexpr const char* TableName() { return "orders"; }

  // The columns in table order, for SELECT and RETURNING lists:
  //   id, organization_id, outlet_id, user_id, customer_id, order_number, table_number,
  //   order_type, status, subtotal, tax_amount, discount_amount, total_amount, total_cost,
  //   payment_status, refund_amount, is_void, is_refund, void_reason, voided_at, voided_by,
  //   refund_reason, refunded_at, refunded_by, metadata, created_at, updated_at
  static constexpr const char* kColumns =
      "id, organization_id, outlet_id, user_id, customer_id, order_number, table_number, "
      "order_type, status, subtotal, tax_amount, discount_amount, total_amount, total_cost, "
      "payment_status, refund_amount, is_void, is_refund, void_reason, voided_at, voided_by, "
      "refund_reason, refunded_at, refunded_by, metadata, created_at, updated_at";

  // Reads every column by name; fails when a column is missing or a JSON column cannot be
  // decoded.
  static Result<Order> FromRow(const pqxx::row& row);

  // Creation hook, run just before the insert: a nil id gets a new version-4 UUID;
  // created_at and updated_at, when unset, take the current time.
  // An empty order_number becomes "ORD/" followed by the current Unix time in seconds.
  void BeforeCreate();

  // Insert rule: a zero-valued column with a non-zero literal default takes that default
  // (status, payment_status); booleans stay as held.
  void ApplyInsertDefaults();

  bool CanBeModified() const;   // status "pending"
  bool CanBeCancelled() const;  // status neither "completed" nor "cancelled"
  // The sum of `amount` over the loaded `Payments` whose status is "completed".
  double GetTotalPaid() const;
  // GetTotalPaid() at least total_amount.
  bool IsFullyPaid() const;
};

}  // namespace korvel::entities
