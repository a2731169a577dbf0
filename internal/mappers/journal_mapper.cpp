#include "internal/mappers/journal_mapper.h"

#include <string_view>

#include "internal/util/strings.h"

namespace korvel::mappers {

namespace {

// A field, quoted when it holds a comma, a quote or a line break.
void AppendField(std::string& out, std::string_view value) {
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
    if (auto id = util::Uuid::Parse(line.product_id)) shown.product_id = *id;
    shown.name = line.name;
    shown.quantity = line.quantity;
    shown.unit_price = line.unit_price;
    shown.total = line.total;
    out.lines.push_back(std::move(shown));
  }
  out.prev_hash = r.prev_hash;
  out.hash = r.hash;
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
  std::string lines;
  for (const auto& line : entities::JournalLineTexts(r)) {
    if (!lines.empty()) lines += '\n';
    lines += line;
  }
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
                                util::Format2f(r.amount),
                                util::Format2f(r.tax_amount),
                                util::Format2f(r.discount_amount),
                                util::Format2f(r.order_total),
                                lines,
                                r.hash};
  bool first = true;
  for (const auto& field : fields) {
    if (!first) out += ',';
    first = false;
    AppendField(out, field);
  }
  out += "\r\n";
}

}  // namespace korvel::mappers
