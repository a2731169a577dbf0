#pragma once

#include <cstdint>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "internal/db/records.h"
#include "internal/entities/json_types.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::entities {

// The kinds of journal record. Each settlement writes one.
inline constexpr const char* kJournalPayment = "payment";
inline constexpr const char* kJournalPaymentRefund = "payment_refund";
inline constexpr const char* kJournalOrderVoid = "order_void";
inline constexpr const char* kJournalItemVoid = "item_void";
inline constexpr const char* kJournalOrderRefund = "order_refund";
// The close of a register session, with the session's own figures.
inline constexpr const char* kJournalSessionClose = "session_close";

// The previous hash of an outlet's first record.
inline const std::string kJournalGenesisHash(64, '0');

// The lines of a record: a JSON list of {product_id, name, quantity, unit_price, total}.
class JournalLines : public JsonColumn<JournalLines, JsonShape::kList> {
 public:
  using JsonColumn::JsonColumn;
};

// The payment methods of a session_close record: a JSON list of {payment_method_id, name,
// total}, each method's takings on the session less the refunds recorded on it.
class JournalMethods : public JsonColumn<JournalMethods, JsonShape::kList> {
 public:
  using JsonColumn::JsonColumn;
};

// One record of an outlet's sales journal: never changed once written.
struct JournalRecord {
  util::Uuid organization_id;
  util::Uuid outlet_id;
  int64_t seq = 0;
  std::string type;
  util::Time recorded_at;
  util::Uuid record_id;  // the payment (payment, payment_refund) or the order (the others)
  util::Uuid user_id;    // who settled
  // The order figures of the settlement kinds.
  std::optional<util::Uuid> order_id;
  std::optional<std::string> order_number;
  std::optional<util::Uuid> payment_method_id;
  std::optional<std::string> payment_method;
  double amount = 0;
  double tax_amount = 0;
  double discount_amount = 0;
  double order_total = 0;
  JournalLines lines;
  std::string prev_hash;
  std::string hash;
  // The figures of a session_close record (null on the others): the session's register, its Z
  // number, when it opened and closed, its drawer (float, expected, counted, counted less
  // expected), its net sales and the outlet's grand total with them, and its methods.
  std::optional<util::Uuid> register_id;
  std::optional<int64_t> z_number;
  std::optional<util::Time> opened_at;
  std::optional<util::Time> closed_at;
  std::optional<double> opening_float;
  std::optional<double> expected_cash;
  std::optional<double> counted_cash;
  std::optional<double> cash_difference;
  std::optional<double> net_sales;
  std::optional<double> grand_total;
  JournalMethods methods;
  // The time of the sale a payment was taken for, on the record of a payment a till took while
  // offline and handed in later; none on every other record.
  std::optional<util::Time> occurred_at;

  static constexpr const char* TableName() { return "journal_records"; }
  static constexpr auto Fields() {
    using R = JournalRecord;
    return std::tuple{
        fields::Both("organization_id", &R::organization_id),
        fields::Both("outlet_id", &R::outlet_id),
        fields::Both("seq", &R::seq),
        fields::Both("type", &R::type),
        fields::Both("recorded_at", &R::recorded_at),
        fields::Both("record_id", &R::record_id),
        fields::Both("user_id", &R::user_id),
        fields::Both("order_id", &R::order_id),
        fields::Both("order_number", &R::order_number),
        fields::Both("payment_method_id", &R::payment_method_id),
        fields::Both("payment_method", &R::payment_method),
        fields::Both("amount", &R::amount),
        fields::Both("tax_amount", &R::tax_amount),
        fields::Both("discount_amount", &R::discount_amount),
        fields::Both("order_total", &R::order_total),
        fields::Both("lines", &R::lines),
        fields::Both("prev_hash", &R::prev_hash),
        fields::Both("hash", &R::hash),
        fields::Both("register_id", &R::register_id),
        fields::Both("z_number", &R::z_number),
        fields::Both("opened_at", &R::opened_at),
        fields::Both("closed_at", &R::closed_at),
        fields::Both("opening_float", &R::opening_float),
        fields::Both("expected_cash", &R::expected_cash),
        fields::Both("counted_cash", &R::counted_cash),
        fields::Both("cash_difference", &R::cash_difference),
        fields::Both("net_sales", &R::net_sales),
        fields::Both("grand_total", &R::grand_total),
        fields::Both("methods", &R::methods),
        fields::Both("occurred_at", &R::occurred_at),
    };
  }
  static const std::string kColumns;
  static Result<JournalRecord> FromRow(const pqxx::row& row) {
    return db::ReadRow<JournalRecord>(row);
  }
};

inline const std::string JournalRecord::kColumns = db::ColumnList<JournalRecord>();

// The chain head of one outlet: its latest record's number and hash.
struct JournalHead {
  util::Uuid outlet_id;
  util::Uuid organization_id;
  int64_t last_seq = 0;
  std::string last_hash;
  std::string prev_hash;
  util::Time last_recorded_at;

  static constexpr const char* TableName() { return "journal_heads"; }
  static constexpr auto Fields() {
    using R = JournalHead;
    return std::tuple{
        fields::Both("outlet_id", &R::outlet_id),
        fields::Both("organization_id", &R::organization_id),
        fields::Both("last_seq", &R::last_seq),
        fields::Both("last_hash", &R::last_hash),
        fields::Both("prev_hash", &R::prev_hash),
        fields::Both("last_recorded_at", &R::last_recorded_at),
    };
  }
  static const std::string kColumns;
  static Result<JournalHead> FromRow(const pqxx::row& row) { return db::ReadRow<JournalHead>(row); }
};

inline const std::string JournalHead::kColumns = db::ColumnList<JournalHead>();

// One line of a settlement as the journal is told it: an order item and the units (and, when
// not units x unit price, the money) the settlement moved.
struct JournalLineSource {
  util::Uuid order_item_id;
  int64_t quantity = 0;
  std::optional<double> total;
};

// A settlement as the journal takes it, from figures its transaction already holds; the
// order's number, totals and outlet, the method's name and the lines' products are read by
// the statement that writes the record.
struct JournalEntry {
  std::string type;
  util::Uuid record_id;
  util::Uuid order_id;
  util::Uuid user_id;
  std::optional<util::Uuid> payment_method_id;
  double amount = 0;
  // The lines named; nullopt takes every line of the order with the units it still has.
  std::optional<std::vector<JournalLineSource>> lines;
  // The time of the sale, for a payment handed in after it was taken offline.
  std::optional<util::Time> occurred_at;
};

// One element of a record's lines. An element of another shape (only a changed record has one)
// reads with empty or zero members, so that its hash no longer matches.
struct JournalLine {
  std::string product_id;
  std::string name;
  int64_t quantity = 0;
  double unit_price = 0;
  double total = 0;
};
std::vector<JournalLine> JournalLinesOf(const JournalRecord& record);

// UTC with all six digits of the microseconds, as the canonical text writes times:
// 2025-03-15T10:00:00.120000Z.
std::string JournalTimeText(util::Time t);
// The "occurred_at=..." line of a record that carries the time of its sale (without its line
// feed), or "" for one that does not.
std::string JournalOccurredAtText(const JournalRecord& record);
// The record's lines as the canonical text writes them after "line=":
// product_id|name|quantity|unit_price|total, the name escaped.
std::vector<std::string> JournalLineTexts(const JournalRecord& record);
// A text as the canonical text writes it: backslash, line feed, carriage return and "|" as
// \\, \n, \r and \|.
std::string JournalEscaped(std::string_view text);

// The text a record's hash is the SHA-256 of (README, "Sales journal"): one "key=value" line
// per field in a fixed order, each ending in a line feed.
std::string JournalCanonicalText(const JournalRecord& record);
// The canonical text after its first three lines (seq, prev_hash, recorded_at), which only the
// commit knows: what a record written by the service rather than by SQL carries as its body.
std::string JournalBodyText(const JournalRecord& record);
// The session_close record's own lines of the canonical text (after user_id).
std::vector<std::string> JournalSessionCloseTexts(const JournalRecord& record);
// Sha256Hex(JournalCanonicalText(record)).
std::string JournalHash(const JournalRecord& record);

}  // namespace korvel::entities
