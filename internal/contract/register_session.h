#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "internal/entities/register_session.h"
#include "internal/util/error.h"
#include "internal/util/fields.h"
#include "internal/util/reply_types.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// Body of POST /registers/:id/open; a till may open empty (no float).
struct OpenRegisterSessionRequest {
  std::optional<double> opening_float;

  static constexpr auto Fields() {
    return std::tuple{fields::Key("opening_float", &OpenRegisterSessionRequest::opening_float)};
  }
};

// Body of POST /register-sessions/:id/cash-movements.
struct CreateCashMovementRequest {
  std::string type;  // "pay_in" or "pay_out"
  double amount = 0;
  std::string reason;

  static constexpr auto Fields() {
    using R = CreateCashMovementRequest;
    return std::tuple{fields::Key("type", &R::type), fields::Key("amount", &R::amount),
                      fields::Key("reason", &R::reason)};
  }
};

// Body of POST /register-sessions/:id/close: the cash counted in the drawer.
struct CloseRegisterSessionRequest {
  std::optional<double> counted_cash;
  std::optional<std::string> notes;

  static constexpr auto Fields() {
    using R = CloseRegisterSessionRequest;
    return std::tuple{fields::Key("counted_cash", &R::counted_cash),
                      fields::Key("notes", &R::notes)};
  }
};

// GET /register-sessions: the filter (the caller's organization always) and the page.
struct ListRegisterSessionsRequest : entities::RegisterSessionListFilter {
  int64_t page = 1;
  int64_t limit = 10;
};

// ---- the X and Z report: one record, live while the session is open (final false), frozen
// at close (final true) ----

struct ReportPaymentMethod {
  util::Uuid payment_method_id;
  std::string type;
  std::string name;
  int64_t count = 0;  // payments taken on the session
  double amount = 0;
  int64_t refund_count = 0;  // refunds recorded on the session of payments made this way
  double refunds = 0;

  static constexpr auto Fields() {
    using R = ReportPaymentMethod;
    return std::tuple{
        fields::Key("payment_method_id", &R::payment_method_id),
        fields::Key("type", &R::type),
        fields::Key("name", &R::name),
        fields::Key("count", &R::count),
        fields::Key("amount", &R::amount),
        fields::Key("refund_count", &R::refund_count),
        fields::Key("refunds", &R::refunds),
    };
  }
};

// The drawer: expected = opening float + cash payments - cash refunds + pay-ins - pay-outs.
struct ReportCash {
  double opening_float = 0;
  double payments = 0;
  double refunds = 0;
  int64_t pay_in_count = 0;
  double pay_ins = 0;
  int64_t pay_out_count = 0;
  double pay_outs = 0;
  double expected = 0;
  std::optional<double> counted;   // at close
  std::optional<double> variance;  // counted - expected, at close

  static constexpr auto Fields() {
    using R = ReportCash;
    return std::tuple{
        fields::Key("opening_float", &R::opening_float),
        fields::Key("payments", &R::payments),
        fields::Key("refunds", &R::refunds),
        fields::Key("pay_in_count", &R::pay_in_count),
        fields::Key("pay_ins", &R::pay_ins),
        fields::Key("pay_out_count", &R::pay_out_count),
        fields::Key("pay_outs", &R::pay_outs),
        fields::Key("expected", &R::expected),
        fields::Key("counted", &R::counted),
        fields::Key("variance", &R::variance),
    };
  }
};

// The session's orders that were not voided.
struct ReportOrders {
  int64_t count = 0;
  double gross_sales = 0;  // the sum of their totals
  double tax = 0;
  double discounts = 0;

  static constexpr auto Fields() {
    using R = ReportOrders;
    return std::tuple{fields::Key("count", &R::count), fields::Key("gross_sales", &R::gross_sales),
                      fields::Key("tax", &R::tax), fields::Key("discounts", &R::discounts)};
  }
};

struct ReportCountAmount {
  int64_t count = 0;
  double amount = 0;

  static constexpr auto Fields() {
    using R = ReportCountAmount;
    return std::tuple{fields::Key("count", &R::count), fields::Key("amount", &R::amount)};
  }
};

struct SessionReport {
  bool final = false;
  util::Uuid session_id;
  util::Uuid register_id;
  util::Uuid outlet_id;
  std::optional<int64_t> z_number;
  util::Time opened_at{};
  std::optional<util::Time> closed_at;
  std::vector<ReportPaymentMethod> payment_methods;
  ReportCash cash;
  ReportOrders orders;
  ReportCountAmount voids;    // voided orders, and lines voided on orders kept
  ReportCountAmount refunds;  // payment refunds recorded on the session
  std::optional<std::string> first_order_number;
  std::optional<std::string> last_order_number;
  double net_sales = 0;    // gross sales less refunds: the session's share of the grand total
  double grand_total = 0;  // the outlet's grand total with this session's net sales

  static constexpr auto Fields() {
    using R = SessionReport;
    return std::tuple{
        fields::Key("final", &R::final),
        fields::Key("session_id", &R::session_id),
        fields::Key("register_id", &R::register_id),
        fields::Key("outlet_id", &R::outlet_id),
        fields::Key("z_number", &R::z_number),
        fields::Key("opened_at", &R::opened_at),
        fields::Key("closed_at", &R::closed_at),
        fields::Key("payment_methods", &R::payment_methods),
        fields::Key("cash", &R::cash),
        fields::Key("orders", &R::orders),
        fields::Key("voids", &R::voids),
        fields::Key("refunds", &R::refunds),
        fields::Key("first_order_number", &R::first_order_number),
        fields::Key("last_order_number", &R::last_order_number),
        fields::Key("net_sales", &R::net_sales),
        fields::Key("grand_total", &R::grand_total),
    };
  }
};

// A session as the routes show it; `report` (the X report of an open session, the frozen Z
// report of a closed one) is left out of lists.
struct RegisterSessionResponse {
  util::Uuid id;
  util::Uuid organization_id;
  util::Uuid outlet_id;
  util::Uuid register_id;
  entities::SessionStatus status = entities::SessionStatus::kOpen;
  double opening_float = 0;
  util::Uuid opened_by;
  util::Time opened_at{};
  std::optional<util::Uuid> closed_by;
  std::optional<util::Time> closed_at;
  std::optional<double> counted_cash;
  std::optional<double> expected_cash;
  std::optional<double> cash_variance;
  std::optional<int64_t> z_number;
  std::optional<std::string> notes;
  util::Time created_at{};
  util::Time updated_at{};
  std::optional<nlohmann::ordered_json> report;

  static constexpr auto Fields() {
    using R = RegisterSessionResponse;
    return std::tuple{
        fields::Key("id", &R::id),
        fields::Key("organization_id", &R::organization_id),
        fields::Key("outlet_id", &R::outlet_id),
        fields::Key("register_id", &R::register_id),
        fields::Key("status", &R::status),
        fields::Key("opening_float", &R::opening_float),
        fields::Key("opened_by", &R::opened_by),
        fields::Key("opened_at", &R::opened_at),
        fields::Key("closed_by", &R::closed_by),
        fields::Key("closed_at", &R::closed_at),
        fields::Key("counted_cash", &R::counted_cash),
        fields::Key("expected_cash", &R::expected_cash),
        fields::Key("cash_variance", &R::cash_variance),
        fields::Key("z_number", &R::z_number),
        fields::Key("notes", &R::notes),
        fields::Key("created_at", &R::created_at),
        fields::Key("updated_at", &R::updated_at),
        fields::Key("report", &R::report).OmitEmpty(),
    };
  }
};

struct ListRegisterSessionsResponse {
  std::vector<RegisterSessionResponse> sessions;
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  int64_t total_pages = 0;

  static constexpr auto Fields() {
    using R = ListRegisterSessionsResponse;
    return std::tuple{
        fields::Key("sessions", &R::sessions),
        fields::Key("total_count", &R::total_count),
        fields::Key("page", &R::page),
        fields::Key("limit", &R::limit),
        fields::Key("total_pages", &R::total_pages),
    };
  }
};

// A cash movement is shown as its stored row.
using CashMovementResponse = entities::CashMovement;

inline Result<OpenRegisterSessionRequest> BindOpenRegisterSessionRequest(const std::string& body) {
  return fields::Bind<OpenRegisterSessionRequest>(body);
}
inline Result<CreateCashMovementRequest> BindCreateCashMovementRequest(const std::string& body) {
  return fields::Bind<CreateCashMovementRequest>(body);
}
inline Result<CloseRegisterSessionRequest> BindCloseRegisterSessionRequest(
    const std::string& body) {
  return fields::Bind<CloseRegisterSessionRequest>(body);
}

}  // namespace korvel::contract
