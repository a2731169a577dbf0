#pragma once

#include <pqxx/pqxx>
#include <string>
#include <tuple>

#include "internal/db/records.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::entities {

// The record that a till's offline sale was synced, one per order id: who handed it in and
// when, the time of the sale, the SHA-256 of the sale's canonical text, and whether its
// register session had closed by then (the order then has none).
struct OrderSync {
  util::Uuid order_id;
  util::Uuid organization_id;
  std::string digest;
  util::Time occurred_at;
  bool late_for_session = false;
  util::Uuid synced_by;
  util::Time synced_at;

  static constexpr const char* TableName() { return "order_syncs"; }
  static constexpr auto Fields() {
    using R = OrderSync;
    return std::tuple{
        fields::Both("order_id", &R::order_id),
        fields::Both("organization_id", &R::organization_id),
        fields::Both("digest", &R::digest),
        fields::Both("occurred_at", &R::occurred_at),
        fields::Both("late_for_session", &R::late_for_session),
        fields::Both("synced_by", &R::synced_by),
        fields::Both("synced_at", &R::synced_at),
    };
  }
  static const std::string kColumns;
  static Result<OrderSync> FromRow(const pqxx::row& row) { return db::ReadRow<OrderSync>(row); }
};

inline const std::string OrderSync::kColumns = db::ColumnList<OrderSync>();

}  // namespace korvel::entities
