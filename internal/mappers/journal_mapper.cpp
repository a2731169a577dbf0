/*
 * Turns stored journal records into a typed reply or into rows of a CSV export. The reply parses a
 * record's lines and session figures into separate fields, while a row packs them as text into one
 * column. Header and rows are built apart and agree by position, so a column added to one must go
 * to the same place in the other. Nothing is kept between calls; rows are appended to the caller's
 * buffer, which does not receive the header from here.
 */
#include "internal/mappers/journal_mapper.h"

#include <string_view>

#include "internal/util/strings.h"

namespace korvel::mappers {

namespace {

// A field, quoted when it holds a comma, a quote or a line break.
void AppendField(std::string& out, std::string_view value) {
  // A value without these characters is copied as it is. Otherwise it is wrapped in quotes and
  // each inner quote is doubled, so a"b,c becomes "a""b,c".
  if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += value;
    return;
  }
  out += '"';
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string IdText(const std::optional<util::Uuid>& id) { return id ? id->ToString() : ""; }

}  // namespace

models::JournalRecordResponse JournalRecordWithLines(const entities::JournalRecord& r) {
  models::JournalRecordResponse out;
  out.organization_id = r.organization_id;
  out.outlet_id = r.outlet_id;
  out.seq = r.seq;
  out.type = r.type;
  out.recorded_at = r.recorded_at;
  out.record_id = r.record_id;
  out.user_id = r.user_id;
  out.order_id = r.order_id;
  out.order_number = r.order_number;
  out.payment_method_id = r.payment_method_id;
  out.payment_method = r.payment_method;
  out.amount = r.amount;
  out.tax_amount = r.tax_amount;
  out.discount_amount = r.discount_amount;
  out.order_total = r.order_total;
  for (const auto& line : entities::JournalLinesOf(r)) {
    models::JournalLineResponse shown;
    // An id that does not parse leaves product_id at its default; the line is still shown with its
    // name and amounts.
    if (auto id = util::Uuid::Parse(line.product_id)) shown.product_id = *id;
    shown.name = line.name;
    shown.quantity = line.quantity;
    shown.unit_price = line.unit_price;
    shown.total = line.total;
    out.lines.push_back(std::move(shown));
  }
  out.prev_hash = r.prev_hash;
  out.hash = r.hash;
  out.occurred_at = r.occurred_at;
  // Other record types leave session_close unset. Within a close, figures the row lacks become
  // zero values, so the reply does not tell an absent amount from a real 0.
  if (r.type == entities::kJournalSessionClose) {
    models::JournalSessionCloseResponse& close = out.session_close.emplace();
    close.register_id = r.register_id.value_or(util::Uuid{});
    close.z_number = r.z_number.value_or(0);
    close.opened_at = r.opened_at.value_or(util::Time{});
    close.closed_at = r.closed_at.value_or(util::Time{});
    close.opening_float = r.opening_float.value_or(0);
    close.expected_cash = r.expected_cash.value_or(0);
    close.counted_cash = r.counted_cash.value_or(0);
    close.cash_difference = r.cash_difference.value_or(0);
    close.net_sales = r.net_sales.value_or(0);
    close.grand_total = r.grand_total.value_or(0);
    const auto& methods = r.methods.Value();
    // An absent or non-array value leaves the list empty, and entries that are not objects are
    // skipped.
    if (methods && methods->is_array()) {
      for (const auto& m : *methods) {
        models::JournalMethodResponse shown;
        if (!m.is_object()) continue;
        if (auto id = util::Uuid::Parse(m.value("payment_method_id", "")))
          shown.payment_method_id = *id;
        shown.name = m.value("name", "");
        // The type is checked first because get<double>() throws on a string: a total held as the
        // text "12.50" shows as 0.
        shown.total = m.contains("total") && m["total"].is_number() ? m["total"].get<double>() : 0;
        close.methods.push_back(std::move(shown));
      }
    }
  }
  return out;
}

const std::string& JournalCsvHeader() {
  static const std::string kHeader =
      "seq,prev_hash,recorded_at,type,outlet_id,organization_id,record_id,user_id,order_id,"
      "order_number,payment_method_id,payment_method,amount,tax_amount,discount_amount,"
      "order_total,lines,hash\r\n";
  return kHeader;
}

void AppendJournalCsvRow(std::string& out, const entities::JournalRecord& r) {
  // A session_close has no order figures: its lines field holds its own "key=value" lines of
  // the canonical text instead. A record that carries the time of its sale holds its
  // "occurred_at=" line first, as the canonical text has it before the lines.
  const bool close = r.type == entities::kJournalSessionClose;
  // The loop adds a separator only after existing text, so an empty time leaves no blank first
  // line: time T with lines A and B gives T, A, B on three lines, and no line break trails.
  std::string lines = entities::JournalOccurredAtText(r);
  for (const auto& line :
       close ? entities::JournalSessionCloseTexts(r) : entities::JournalLineTexts(r)) {
    if (!lines.empty()) lines += '\n';
    lines += line;
  }
  // Blank instead of 0.00, so that a close does not look like a sale of nothing.
  auto money = [close](double amount) { return close ? std::string() : util::Format2f(amount); };
  // Must follow the order of JournalCsvHeader, entry for entry; absent ids and texts become empty
  // fields.
  const std::string fields[] = {std::to_string(r.seq),
                                r.prev_hash,
                                entities::JournalTimeText(r.recorded_at),
                                r.type,
                                r.outlet_id.ToString(),
                                r.organization_id.ToString(),
                                r.record_id.ToString(),
                                r.user_id.ToString(),
                                IdText(r.order_id),
                                r.order_number.value_or(""),
                                IdText(r.payment_method_id),
                                r.payment_method.value_or(""),
                                money(r.amount),
                                money(r.tax_amount),
                                money(r.discount_amount),
                                money(r.order_total),
                                lines,
                                r.hash};
  bool first = true;
  for (const auto& field : fields) {
    // The comma depends on position and not on content, so empty fields keep their columns: an
    // absent order id and number leave three commas in a row.
    if (!first) out += ',';
    first = false;
    AppendField(out, field);
  }
  out += "\r\n";
}

}  // namespace korvel::mappers
