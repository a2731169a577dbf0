#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "internal/util/fields.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// Query of GET /journal: the outlet's records from `from_seq` on, in seq order.
struct ListJournalRequest {
  util::Uuid outlet_id;
  int64_t from_seq = 1;
  int64_t limit = 100;
  static constexpr auto Fields() {
    using R = ListJournalRequest;
    return std::tuple{fields::Key("outlet_id", &R::outlet_id),
                      fields::Key("from_seq", &R::from_seq), fields::Key("limit", &R::limit)};
  }
};

// Query of GET /journal/verify.
struct VerifyJournalRequest {
  util::Uuid outlet_id;
  static constexpr auto Fields() {
    return std::tuple{fields::Key("outlet_id", &VerifyJournalRequest::outlet_id)};
  }
};

// Query of GET /journal/export: the outlet's records of the days date_from to date_to
// (YYYY-MM-DD, UTC, both included).
struct ExportJournalRequest {
  util::Uuid outlet_id;
  std::string date_from;
  std::string date_to;
  static constexpr auto Fields() {
    using R = ExportJournalRequest;
    return std::tuple{fields::Key("outlet_id", &R::outlet_id),
                      fields::Key("date_from", &R::date_from), fields::Key("date_to", &R::date_to)};
  }
};

// One line of a record, as sold, voided or refunded.
struct JournalLineResponse {
  util::Uuid product_id;
  std::string name;
  int64_t quantity = 0;
  double unit_price = 0;
  double total = 0;
  static constexpr auto Fields() {
    using R = JournalLineResponse;
    return std::tuple{fields::Key("product_id", &R::product_id), fields::Key("name", &R::name),
                      fields::Key("quantity", &R::quantity),
                      fields::Key("unit_price", &R::unit_price), fields::Key("total", &R::total)};
  }
};

// A payment method of a session_close record: its takings on the session less the refunds
// recorded on it.
struct JournalMethodResponse {
  util::Uuid payment_method_id;
  std::string name;
  double total = 0;
  static constexpr auto Fields() {
    using R = JournalMethodResponse;
    return std::tuple{fields::Key("payment_method_id", &R::payment_method_id),
                      fields::Key("name", &R::name), fields::Key("total", &R::total)};
  }
};

// The figures of a session_close record.
struct JournalSessionCloseResponse {
  util::Uuid register_id;
  int64_t z_number = 0;
  util::Time opened_at;
  util::Time closed_at;
  double opening_float = 0;
  double expected_cash = 0;
  double counted_cash = 0;
  double cash_difference = 0;
  double net_sales = 0;
  double grand_total = 0;
  std::vector<JournalMethodResponse> methods;
  static constexpr auto Fields() {
    using R = JournalSessionCloseResponse;
    return std::tuple{fields::Key("register_id", &R::register_id),
                      fields::Key("z_number", &R::z_number),
                      fields::Key("opened_at", &R::opened_at),
                      fields::Key("closed_at", &R::closed_at),
                      fields::Key("opening_float", &R::opening_float),
                      fields::Key("expected_cash", &R::expected_cash),
                      fields::Key("counted_cash", &R::counted_cash),
                      fields::Key("cash_difference", &R::cash_difference),
                      fields::Key("net_sales", &R::net_sales),
                      fields::Key("grand_total", &R::grand_total),
                      fields::Key("methods", &R::methods)};
  }
};

// A record as stored, its lines in their order.
struct JournalRecordResponse {
  util::Uuid organization_id;
  util::Uuid outlet_id;
  int64_t seq = 0;
  std::string type;
  util::Time recorded_at;
  util::Uuid record_id;
  util::Uuid user_id;
  std::optional<util::Uuid> order_id;
  std::optional<std::string> order_number;
  std::optional<util::Uuid> payment_method_id;
  std::optional<std::string> payment_method;
  double amount = 0;
  double tax_amount = 0;
  double discount_amount = 0;
  double order_total = 0;
  std::vector<JournalLineResponse> lines;
  std::string prev_hash;
  std::string hash;
  std::optional<JournalSessionCloseResponse> session_close;  // a session_close record's figures
  // The time of the sale of a payment a till took offline and handed in later.
  std::optional<util::Time> occurred_at;
  static constexpr auto Fields() {
    using R = JournalRecordResponse;
    return std::tuple{
        fields::Key("organization_id", &R::organization_id),
        fields::Key("outlet_id", &R::outlet_id),
        fields::Key("seq", &R::seq),
        fields::Key("type", &R::type),
        fields::Key("recorded_at", &R::recorded_at),
        fields::Key("record_id", &R::record_id),
        fields::Key("user_id", &R::user_id),
        fields::Key("order_id", &R::order_id),
        fields::Key("order_number", &R::order_number),
        fields::Key("payment_method_id", &R::payment_method_id),
        fields::Key("payment_method", &R::payment_method),
        fields::Key("amount", &R::amount),
        fields::Key("tax_amount", &R::tax_amount),
        fields::Key("discount_amount", &R::discount_amount),
        fields::Key("order_total", &R::order_total),
        fields::Key("lines", &R::lines),
        fields::Key("prev_hash", &R::prev_hash),
        fields::Key("hash", &R::hash),
        fields::Key("session_close", &R::session_close).OmitEmpty(),
        fields::Key("occurred_at", &R::occurred_at).OmitEmpty(),
    };
  }
};

// A page of GET /journal; `next_from_seq` is where the next page starts, null when this one
// reached the end of the journal.
struct ListJournalResponse {
  util::Uuid outlet_id;
  std::vector<JournalRecordResponse> records;
  std::optional<int64_t> next_from_seq;
  static constexpr auto Fields() {
    using R = ListJournalResponse;
    return std::tuple{fields::Key("outlet_id", &R::outlet_id), fields::Key("records", &R::records),
                      fields::Key("next_from_seq", &R::next_from_seq)};
  }
};

// GET /journal/verify: {verified: true, last_seq, last_hash} for an intact chain (0 and 64
// zeros before the first record), else {verified: false, first_bad_seq, reason}.
struct VerifyJournalResponse {
  bool verified = false;
  std::optional<int64_t> last_seq;
  std::optional<std::string> last_hash;
  std::optional<int64_t> first_bad_seq;
  std::optional<std::string> reason;
  static constexpr auto Fields() {
    using R = VerifyJournalResponse;
    return std::tuple{fields::Key("verified", &R::verified),
                      fields::Key("last_seq", &R::last_seq).OmitEmpty(),
                      fields::Key("last_hash", &R::last_hash).OmitEmpty(),
                      fields::Key("first_bad_seq", &R::first_bad_seq).OmitEmpty(),
                      fields::Key("reason", &R::reason).OmitEmpty()};
  }
};

}  // namespace korvel::contract
