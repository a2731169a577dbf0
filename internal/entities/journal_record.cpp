/*
 * Turns a sales-journal record into its canonical text and hashes that text. JournalCanonicalText
 * writes seq, prev_hash and recorded_at, then appends JournalBodyText, which chooses its lines by
 * the record's type; JournalHash digests the whole. Since prev_hash is part of the text, a
 * record's hash also depends on the record before it. Changing a key, the order of lines, a
 * separator or a number format changes the hashes computed for records already written, so they
 * would stop matching.
 */
#include "internal/entities/journal_record.h"

#include <chrono>
#include <cstdio>
#include <string_view>

#include "internal/util/digest.h"
#include "internal/util/strings.h"

namespace korvel::entities {

namespace {

// Backslash, line feed, carriage return and the line separator "|" as \\, \n, \r and \|, so
// that no text can end a line or a line's field early.
void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      // Escaping the backslash too keeps different texts apart: a typed backslash followed by n
      // becomes \\n, while a real line feed becomes \n.
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '|':
        out += "\\|";
        break;
      default:
        out += c;
    }
  }
}

// Writes the value as it stands, which suits ids, numbers, times and the already escaped texts of
// JournalLineTexts; free text goes through EscapedLine.
void Line(std::string& out, std::string_view key, std::string_view value) {
  out += key;
  out += '=';
  out += value;
  out += '\n';
}

void EscapedLine(std::string& out, std::string_view key, std::string_view value) {
  out += key;
  out += '=';
  AppendEscaped(out, value);
  out += '\n';
}

// An absent id gives empty text, so its key still gets a line, such as "order_id=".
std::string IdText(const std::optional<util::Uuid>& id) { return id ? id->ToString() : ""; }

// The members of one element of the lines list, read without trusting its shape.
std::string TextOf(const nlohmann::json& line, const char* key) {
  // A missing key or a value of another type gives the empty string, where a bare get would throw.
  auto it = line.find(key);
  return it != line.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// Takes integers only: a stored 2.0 is a floating-point number and reads as 0.
int64_t IntegerOf(const nlohmann::json& line, const char* key) {
  auto it = line.find(key);
  return it != line.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}
// Takes integers as well as fractions, so a price stored as 5 reads as 5.0.
double NumberOf(const nlohmann::json& line, const char* key) {
  auto it = line.find(key);
  return it != line.end() && it->is_number() ? it->get<double>() : 0.0;
}

bool HasOrderFigures(std::string_view type) {
  return type == kJournalPayment || type == kJournalPaymentRefund || type == kJournalOrderVoid ||
         type == kJournalItemVoid || type == kJournalOrderRefund;
}

}  // namespace

std::string JournalTimeText(util::Time t) {
  using namespace std::chrono;
  // Rounding down, not towards zero, keeps the time of day non-negative for times before 1970.
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<microseconds> hms{t - day};
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%06lldZ",
                static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()), static_cast<int>(hms.hours().count()),
                static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()),
                static_cast<long long>(hms.subseconds().count()));
  return buffer;
}

std::string JournalEscaped(std::string_view text) {
  std::string out;
  AppendEscaped(out, text);
  return out;
}

std::vector<JournalLine> JournalLinesOf(const JournalRecord& record) {
  std::vector<JournalLine> out;
  const auto& lines = record.lines.Value();
  // An absent value or a document that is no list gives no lines.
  if (!lines || !lines->is_array()) return out;
  out.reserve(lines->size());
  for (const auto& element : *lines) {
    JournalLine line;
    if (element.is_object()) {
      line.product_id = TextOf(element, "product_id");
      line.name = TextOf(element, "name");
      line.quantity = IntegerOf(element, "quantity");
      line.unit_price = NumberOf(element, "unit_price");
      line.total = NumberOf(element, "total");
    }
    // An element that is no object still adds a blank line, which prints as "||0|0.00|0.00", so a
    // damaged element shows in the hash instead of vanishing.
    out.push_back(std::move(line));
  }
  return out;
}

// Money of the lines has two decimals: what the list holds was rounded to the cent.
std::vector<std::string> JournalLineTexts(const JournalRecord& record) {
  std::vector<std::string> out;
  for (const auto& line : JournalLinesOf(record)) {
    std::string text = line.product_id;
    text += '|';
    AppendEscaped(text, line.name);
    text += '|';
    text += std::to_string(line.quantity);
    text += '|';
    text += util::Format2f(line.unit_price);
    text += '|';
    text += util::Format2f(line.total);
    out.push_back(std::move(text));
  }
  return out;
}

// JournalBodyText writes this same line itself, so the key and time format must stay equal in
// both.
std::string JournalOccurredAtText(const JournalRecord& record) {
  if (!record.occurred_at) return "";
  return "occurred_at=" + JournalTimeText(*record.occurred_at);
}

std::vector<std::string> JournalSessionCloseTexts(const JournalRecord& r) {
  std::vector<std::string> out;
  // An absent amount prints like a zero one, whereas an absent id, number or time leaves nothing
  // after its "=".
  auto money = [](const std::optional<double>& v) { return util::Format2f(v.value_or(0)); };
  auto time = [](const std::optional<util::Time>& t) {
    return t ? JournalTimeText(*t) : std::string();
  };
  out.push_back("register_id=" + IdText(r.register_id));
  out.push_back("z_number=" + (r.z_number ? std::to_string(*r.z_number) : std::string()));
  out.push_back("opened_at=" + time(r.opened_at));
  out.push_back("closed_at=" + time(r.closed_at));
  out.push_back("opening_float=" + money(r.opening_float));
  out.push_back("expected_cash=" + money(r.expected_cash));
  out.push_back("counted_cash=" + money(r.counted_cash));
  out.push_back("cash_difference=" + money(r.cash_difference));
  out.push_back("net_sales=" + money(r.net_sales));
  out.push_back("grand_total=" + money(r.grand_total));
  const auto& methods = r.methods.Value();
  if (methods && methods->is_array()) {
    // Methods keep their order in the list, so reordering them changes the hash. An entry reads
    // like "method=<id>|Cash|120.50"; an element that is no object leaves a bare "method=".
    for (const auto& m : *methods) {
      std::string text = "method=";
      if (m.is_object()) {
        text += TextOf(m, "payment_method_id");
        text += '|';
        AppendEscaped(text, TextOf(m, "name"));
        text += '|';
        text += util::Format2f(NumberOf(m, "total"));
      }
      out.push_back(std::move(text));
    }
  }
  return out;
}

std::string JournalBodyText(const JournalRecord& r) {
  std::string out;
  out.reserve(512);
  Line(out, "type", r.type);
  Line(out, "outlet_id", r.outlet_id.ToString());
  Line(out, "organization_id", r.organization_id.ToString());
  Line(out, "record_id", r.record_id.ToString());
  Line(out, "user_id", r.user_id.ToString());
  // A session close carries its own figures and returns before the order lines.
  if (r.type == kJournalSessionClose) {
    for (const auto& text : JournalSessionCloseTexts(r)) {
      out += text;
      out += '\n';
    }
    return out;
  }
  // A type outside the known kinds ends here, with just the five lines above.
  if (!HasOrderFigures(r.type)) return out;
  Line(out, "order_id", IdText(r.order_id));
  EscapedLine(out, "order_number", r.order_number.value_or(""));
  Line(out, "payment_method_id", IdText(r.payment_method_id));
  EscapedLine(out, "payment_method", r.payment_method.value_or(""));
  Line(out, "amount", util::Format2f(r.amount));
  Line(out, "tax_amount", util::Format2f(r.tax_amount));
  Line(out, "discount_amount", util::Format2f(r.discount_amount));
  Line(out, "order_total", util::Format2f(r.order_total));
  // Left out entirely when absent, unlike order_id, so a record without a sale time has the same
  // text as if the field did not exist.
  if (r.occurred_at) Line(out, "occurred_at", JournalTimeText(*r.occurred_at));
  for (const auto& line : JournalLineTexts(r)) Line(out, "line", line);
  return out;
}

std::string JournalCanonicalText(const JournalRecord& r) {
  std::string out;
  out.reserve(640);
  Line(out, "seq", std::to_string(r.seq));
  Line(out, "prev_hash", r.prev_hash);
  Line(out, "recorded_at", JournalTimeText(r.recorded_at));
  out += JournalBodyText(r);
  return out;
}

// The record's own hash field is not read, but seq, prev_hash and recorded_at must hold their
// final values before this call.
std::string JournalHash(const JournalRecord& record) {
  return util::Sha256Hex(JournalCanonicalText(record));
}

}  // namespace korvel::entities
