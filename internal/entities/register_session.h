#pragma once

#include <cstdint>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <tuple>
#include <vector>

#include "internal/db/records.h"
#include "internal/entities/sales_status.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::entities {

// One shift on one register: opened with a float, closed with a cash count. The close sets
// the closing columns and freezes the Z report as JSON text in `z_report`.
struct RegisterSession {
  util::Uuid id;
  util::Uuid organization_id;
  util::Uuid outlet_id;
  util::Uuid register_id;
  SessionStatus status = SessionStatus::kOpen;
  double opening_float = 0;
  util::Uuid opened_by;
  util::Time opened_at;
  std::optional<util::Uuid> closed_by;
  std::optional<util::Time> closed_at;
  std::optional<double> counted_cash;
  std::optional<double> expected_cash;
  std::optional<double> cash_variance;
  std::optional<int64_t> z_number;
  std::optional<std::string> z_report;
  std::optional<std::string> notes;
  util::Time created_at;
  util::Time updated_at;

  static constexpr const char* TableName() { return "register_sessions"; }
  // The columns in table order (see internal/util/fields.h). The frozen report is a column
  // only: replies show it parsed, beside the live report of an open session.
  static constexpr auto Fields() {
    using R = RegisterSession;
    return std::tuple{
        fields::Both("id", &R::id),
        fields::Both("organization_id", &R::organization_id),
        fields::Both("outlet_id", &R::outlet_id),
        fields::Both("register_id", &R::register_id),
        fields::Both("status", &R::status),
        fields::Both("opening_float", &R::opening_float),
        fields::Both("opened_by", &R::opened_by),
        fields::Both("opened_at", &R::opened_at),
        fields::Both("closed_by", &R::closed_by),
        fields::Both("closed_at", &R::closed_at),
        fields::Both("counted_cash", &R::counted_cash),
        fields::Both("expected_cash", &R::expected_cash),
        fields::Both("cash_variance", &R::cash_variance),
        fields::Both("z_number", &R::z_number),
        fields::Column("z_report", &R::z_report),
        fields::Both("notes", &R::notes),
        fields::Both("created_at", &R::created_at),
        fields::Both("updated_at", &R::updated_at),
    };
  }
  static const std::string kColumns;

  static Result<RegisterSession> FromRow(const pqxx::row& row);

  // Creation hook: a nil id gets a new version-4 UUID; unset times take the current time.
  void BeforeCreate();
  void ApplyInsertDefaults() {}
};

// Cash put into (pay_in) or taken out of (pay_out) a session's drawer other than by a sale.
struct CashMovement {
  util::Uuid id;
  util::Uuid session_id;
  CashMovementType type = CashMovementType::kPayIn;
  double amount = 0;
  std::string reason;
  util::Uuid user_id;
  util::Time created_at;

  static constexpr const char* TableName() { return "cash_movements"; }
  static constexpr auto Fields() {
    using R = CashMovement;
    return std::tuple{
        fields::Both("id", &R::id),
        fields::Both("session_id", &R::session_id),
        fields::Both("type", &R::type),
        fields::Both("amount", &R::amount),
        fields::Both("reason", &R::reason),
        fields::Both("user_id", &R::user_id),
        fields::Both("created_at", &R::created_at),
    };
  }
  static const std::string kColumns;

  static Result<CashMovement> FromRow(const pqxx::row& row);

  void BeforeCreate();
  void ApplyInsertDefaults() {}
};

// What a sale, payment or refund needs to know of the register session it is recorded on,
// read with the order it belongs to (column names as those statements give them).
struct SessionState {
  util::Uuid id;
  SessionStatus status = SessionStatus::kOpen;
  util::Uuid outlet_id;

  static constexpr const char* TableName() { return "register_sessions"; }
  static constexpr auto Fields() {
    using R = SessionState;
    return std::tuple{
        fields::Column("session_id", &R::id),
        fields::Column("session_status", &R::status),
        fields::Column("session_outlet_id", &R::outlet_id),
    };
  }
};

// The conditions of the session list besides the caller's organization; each given one
// narrows it.
struct RegisterSessionListFilter {
  util::Uuid organization_id;
  std::optional<util::Uuid> register_id;
  std::optional<util::Uuid> outlet_id;
  std::optional<SessionStatus> status;
  std::optional<util::Time> opened_from;  // opened_at >= opened_from
  std::optional<util::Time> opened_to;    // opened_at < opened_to
};

// ---- the figures of a session's X and Z report, as the report statement reads them ----
//
// Every sum is taken by the database over numeric columns, so each figure is exact to the
// cent; a sum over nothing reads as 0.

struct SessionFiguresRow {
  static constexpr const char* TableName() { return "session figures"; }
};

// The session's takings through one payment method, and the refunds recorded on the session
// of payments made with it.
struct MethodFigures : SessionFiguresRow {
  util::Uuid payment_method_id;
  std::string method_type;
  std::string method_name;
  int64_t payment_count = 0;
  double payment_amount = 0;
  int64_t refund_count = 0;
  double refund_amount = 0;

  static constexpr auto Fields() {
    using R = MethodFigures;
    return std::tuple{
        fields::Both("payment_method_id", &R::payment_method_id),
        fields::Both("method_type", &R::method_type),
        fields::Both("method_name", &R::method_name),
        fields::Both("payment_count", &R::payment_count),
        fields::Both("payment_amount", &R::payment_amount),
        fields::Both("method_refund_count", &R::refund_count),
        fields::Both("method_refund_amount", &R::refund_amount),
    };
  }
};

// Everything else the report shows, over the session's orders, payments, refunds and cash
// movements. `expected_cash` is the opening float plus cash payments less cash refunds plus
// pay-ins less pay-outs; `net_sales` the gross sales less the refunds; `grand_total_before`
// the outlet's grand total over its sessions closed so far.
struct SessionTotals : SessionFiguresRow {
  double cash_payments = 0;
  double cash_refunds = 0;
  int64_t pay_in_count = 0;
  double pay_ins = 0;
  int64_t pay_out_count = 0;
  double pay_outs = 0;
  double expected_cash = 0;
  int64_t order_count = 0;
  double gross_sales = 0;
  double tax = 0;
  double discounts = 0;
  int64_t void_count = 0;
  double void_amount = 0;
  int64_t refund_count = 0;
  double refund_amount = 0;
  std::optional<std::string> first_order_number;
  std::optional<std::string> last_order_number;
  double net_sales = 0;
  double grand_total_before = 0;

  static constexpr auto Fields() {
    using R = SessionTotals;
    return std::tuple{
        fields::Both("cash_payments", &R::cash_payments),
        fields::Both("cash_refunds", &R::cash_refunds),
        fields::Both("pay_in_count", &R::pay_in_count),
        fields::Both("pay_ins", &R::pay_ins),
        fields::Both("pay_out_count", &R::pay_out_count),
        fields::Both("pay_outs", &R::pay_outs),
        fields::Both("expected_cash", &R::expected_cash),
        fields::Both("order_count", &R::order_count),
        fields::Both("gross_sales", &R::gross_sales),
        fields::Both("tax", &R::tax),
        fields::Both("discounts", &R::discounts),
        fields::Both("void_count", &R::void_count),
        fields::Both("void_amount", &R::void_amount),
        fields::Both("refund_count", &R::refund_count),
        fields::Both("refund_amount", &R::refund_amount),
        fields::Both("first_order_number", &R::first_order_number),
        fields::Both("last_order_number", &R::last_order_number),
        fields::Both("net_sales", &R::net_sales),
        fields::Both("grand_total_before", &R::grand_total_before),
    };
  }
};

// What the report statement reads for one session.
struct SessionFigures {
  SessionTotals totals;
  std::vector<MethodFigures> methods;  // by type, then name
};

// What a close assigns from the outlet's counter row.
struct ZCounter {
  int64_t z_number = 0;
  double grand_total = 0;  // the outlet's grand total with this session's net sales
};

inline const std::string RegisterSession::kColumns = db::ColumnList<RegisterSession>();
inline const std::string CashMovement::kColumns = db::ColumnList<CashMovement>();

inline Result<RegisterSession> RegisterSession::FromRow(const pqxx::row& row) {
  return db::ReadRow<RegisterSession>(row);
}
inline Result<CashMovement> CashMovement::FromRow(const pqxx::row& row) {
  return db::ReadRow<CashMovement>(row);
}

}  // namespace korvel::entities
