#include "internal/repository/journal_repository.h"

#include <string>

#include "internal/util/strings.h"

namespace korvel::repository {

namespace {

const std::string kRecordColumns = db::ColumnList<entities::JournalRecord>();

// A text as the canonical text writes it (entities::JournalCanonicalText): backslash, line
// feed, carriage return and "|" as \\, \n, \r and \|.
std::string Escaped(const std::string& text) {
  return "replace(replace(replace(replace(" + text +
         R"(, E'\\', E'\\\\'), E'\n', E'\\n'), E'\r', E'\\r'), '|', E'\\|'))";
}

// The lines of a record, one of three sources: every line of the order with the units it still
// has; the lines named ($8 item ids, $9 units, $10 money, or null for units x unit price); or
// none. Each source is a statement of its own: in one statement that chose by its parameters,
// every run would be planned afresh (the plan for unknown parameters is costed above the one
// for the parameters at hand), half a millisecond of PostgreSQL's time per payment. The named
// lines, of voids and refunds by lines, are still planned per run, for the same reason (an
// array of unknown length is costed as ten elements).
const std::string kOrderLines = R"(
  SELECT oi.product_id, coalesce(p.name, '') AS name, oi.quantity - oi.refund_quantity AS quantity,
         oi.unit_price, (oi.quantity - oi.refund_quantity) * oi.unit_price AS total,
         row_number() OVER (ORDER BY oi.created_at, oi.id) AS n
    FROM order_items oi LEFT JOIN products p ON p.id = oi.product_id
   WHERE oi.order_id = $3 AND oi.quantity > oi.refund_quantity)";
const std::string kNamedLines = R"(
  SELECT oi.product_id, coalesce(p.name, '') AS name, u.quantity, oi.unit_price,
         coalesce(u.total, u.quantity * oi.unit_price) AS total, u.n
    FROM unnest($8::uuid[], $9::bigint[], $10::numeric[])
         WITH ORDINALITY AS u(item_id, quantity, total, n)
    JOIN order_items oi ON oi.id = u.item_id
    LEFT JOIN products p ON p.id = oi.product_id)";
const std::string kNoLines = R"(
  SELECT NULL::uuid AS product_id, ''::text AS name, 0::bigint AS quantity,
         0::numeric AS unit_price, 0::numeric AS total, 0::bigint AS n WHERE false)";

// One statement for the whole record, so that a settlement pays one round trip for it:
//  - src:   the lines;
//  - lines: their JSON list and their "line=" lines of the canonical text;
//  - the pending record: the order's figures as stored by this transaction and the canonical
//    text after its first three lines. The commit numbers and hashes it and moves it into
//    journal_records (db/schema.sql, journal_record_pending), so the outlet's head is locked
//    only while the transaction commits.
// Money is rounded to the cent as the columns store it, and written by PostgreSQL's numeric
// output, which gives two decimals for a value of scale 2.
std::string AppendSql(const std::string& lines_source) {
  return "WITH src AS (" + lines_source + R"(),
lines AS (
  SELECT coalesce(jsonb_agg(jsonb_build_object('product_id', product_id, 'name', name,
                  'quantity', quantity, 'unit_price', round(unit_price, 2),
                  'total', round(total, 2)) ORDER BY n), '[]'::jsonb) AS list,
         coalesce(string_agg('line=' || product_id || '|' || )" +
         Escaped("name") + R"( || '|' || quantity || '|' ||
                  round(unit_price, 2) || '|' || round(total, 2) || E'\n', '' ORDER BY n), '')
           AS text
    FROM src)
INSERT INTO journal_pending (organization_id, outlet_id, type, record_id, user_id, order_id,
    order_number, payment_method_id, payment_method, amount, tax_amount, discount_amount,
    order_total, lines, occurred_at, body)
SELECT o.organization_id, o.outlet_id, $1::text, $2::uuid, $4::uuid, o.id, o.order_number,
       m.id, m.name, round($6::numeric, 2), round(o.tax_amount, 2),
       round(o.discount_amount, 2), round(o.total_amount, 2), l.list, $7::timestamptz,
       'type=' || $1::text || E'\noutlet_id=' || o.outlet_id ||
       E'\norganization_id=' || o.organization_id || E'\nrecord_id=' || $2::uuid ||
       E'\nuser_id=' || $4::uuid || E'\norder_id=' || o.id ||
       E'\norder_number=' || )" +
         Escaped("o.order_number") + R"( ||
       E'\npayment_method_id=' || coalesce(m.id::text, '') ||
       E'\npayment_method=' || )" +
         Escaped("coalesce(m.name, '')") + R"( ||
       E'\namount=' || round($6::numeric, 2) || E'\ntax_amount=' || round(o.tax_amount, 2) ||
       E'\ndiscount_amount=' || round(o.discount_amount, 2) ||
       E'\norder_total=' || round(o.total_amount, 2) || E'\n' ||
       coalesce('occurred_at=' || to_char($7::timestamptz AT TIME ZONE 'UTC',
                                          'YYYY-MM-DD"T"HH24:MI:SS.US"Z"') || E'\n', '') ||
       l.text
  FROM orders o CROSS JOIN lines l LEFT JOIN payment_methods m ON m.id = $5::uuid
 WHERE o.id = $3::uuid)";
}

const db::ComposedStatement kAppendOrderLines{"journal_pending_insert_order_lines",
                                              AppendSql(kOrderLines)};
const db::ComposedStatement kAppendNamedLines{"journal_pending_insert_named_lines",
                                              AppendSql(kNamedLines)};
const db::ComposedStatement kAppendNoLines{"journal_pending_insert_no_lines", AppendSql(kNoLines)};

// A record whose figures and body the service gives (a session_close); the commit numbers it
// as any other.
constexpr db::Statement kAppendRecord{
    "journal_pending_insert_record",
    "INSERT INTO journal_pending (organization_id, outlet_id, type, record_id, user_id, "
    "register_id, z_number, opened_at, closed_at, opening_float, expected_cash, counted_cash, "
    "cash_difference, net_sales, grand_total, methods, body) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, round($10::numeric, 2), round($11::numeric, 2), "
    "round($12::numeric, 2), round($13::numeric, 2), round($14::numeric, 2), "
    "round($15::numeric, 2), $16::jsonb, $17)"};

// A number column's value, or SQL NULL.
template <class T>
void AddOptional(db::Params& params, const std::optional<T>& value) {
  if (value) {
    params.Add(*value);
  } else {
    params.Add(nullptr);
  }
}

const db::ComposedStatement kSelectHead{"journal_heads_select",
                                        "SELECT " + db::ColumnList<entities::JournalHead>() +
                                            " FROM journal_heads WHERE outlet_id = $1"};

const db::ComposedStatement kSelectPage{
    "journal_records_page",
    "SELECT " + kRecordColumns +
        " FROM journal_records WHERE outlet_id = $1 AND seq > $2 AND seq <= $3"
        " ORDER BY seq LIMIT $4"};

constexpr db::Statement kSelectRange{
    "journal_records_range",
    "SELECT count(*), coalesce(min(seq), 0), coalesce(max(seq), 0) FROM journal_records "
    "WHERE outlet_id = $1 AND recorded_at >= $2 AND recorded_at < $3"};

// Along the key between the range's first and last number; the time bound stays, should the
// clock have gone back between two records.
const db::ComposedStatement kSelectRangePage{
    "journal_records_range_page",
    "SELECT " + kRecordColumns +
        " FROM journal_records WHERE outlet_id = $1 AND seq > $2 AND seq <= $3"
        " AND recorded_at >= $4 AND recorded_at < $5 ORDER BY seq LIMIT $6"};

// The outlets of the records by a skip along the key, one probe per outlet, and those with
// a head.
constexpr db::Statement kSelectOutlets{
    "journal_outlets",
    "WITH RECURSIVE o(id) AS ("
    " (SELECT outlet_id FROM journal_records ORDER BY outlet_id LIMIT 1)"
    " UNION ALL"
    " SELECT (SELECT r.outlet_id FROM journal_records r WHERE r.outlet_id > o.id"
    " ORDER BY r.outlet_id LIMIT 1) FROM o WHERE o.id IS NOT NULL)"
    " SELECT id FROM o WHERE id IS NOT NULL"
    " UNION SELECT outlet_id FROM journal_heads ORDER BY 1"};

// A PostgreSQL array literal: {3,1} or {12.5,NULL}.
template <class T, class Format>
std::string ArrayLiteral(const std::vector<entities::JournalLineSource>& lines, T member,
                         Format format) {
  std::string literal = "{";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) literal += ",";
    literal += format(lines[i].*member);
  }
  return literal + "}";
}

}  // namespace

class JournalRepositoryImpl final : public JournalRepository {
 public:
  Status Append(db::Executor& tx, const entities::JournalEntry& entry) const override {
    db::Params params = db::Params::Of(entry.type, entry.record_id, entry.order_id, entry.user_id,
                                       entry.payment_method_id, entry.amount, entry.occurred_at);
    const db::ComposedStatement* statement = &kAppendOrderLines;
    if (entry.lines && entry.lines->empty()) {
      statement = &kAppendNoLines;
    } else if (entry.lines) {
      statement = &kAppendNamedLines;
      std::vector<util::Uuid> items;
      items.reserve(entry.lines->size());
      for (const auto& line : *entry.lines) items.push_back(line.order_item_id);
      params.Add(items);
      params.Add(ArrayLiteral(*entry.lines, &entities::JournalLineSource::quantity,
                              [](int64_t n) { return std::to_string(n); }));
      params.Add(ArrayLiteral(*entry.lines, &entities::JournalLineSource::total,
                              [](const std::optional<double>& total) {
                                return total ? util::FormatNumber(*total) : std::string("NULL");
                              }));
    }
    KORVEL_TRY(auto written, tx.ExecAffected(*statement, params));
    // The order is the transaction's own, locked: only a fault leaves it unread.
    if (written != 1) return Fail(NotFoundError());
    return {};
  }

  Status AppendRecord(db::Executor& tx, const entities::JournalRecord& r) const override {
    db::Params params = db::Params::Of(r.organization_id, r.outlet_id, r.type, r.record_id,
                                       r.user_id, r.register_id);
    AddOptional(params, r.z_number);
    params.Add(r.opened_at).Add(r.closed_at);
    for (const auto& money : {r.opening_float, r.expected_cash, r.counted_cash, r.cash_difference,
                              r.net_sales, r.grand_total}) {
      AddOptional(params, money);
    }
    params.Add(r.methods.ToParam());
    params.Add(entities::JournalBodyText(r));
    KORVEL_CHECK(tx.Exec(kAppendRecord, params));
    return {};
  }

  Result<std::optional<entities::JournalHead>> Head(db::Executor& ex,
                                                    const util::Uuid& outlet_id) const override {
    auto head =
        db::ReadOne<entities::JournalHead>(ex.QueryOne(kSelectHead, db::Params::Of(outlet_id)));
    if (!head) {
      if (head.error().IsNotFound()) return std::optional<entities::JournalHead>();
      return Fail(head.error());
    }
    return std::optional<entities::JournalHead>(std::move(*head));
  }

  Result<std::vector<entities::JournalRecord>> Page(db::Executor& ex, const util::Uuid& outlet_id,
                                                    int64_t after_seq, int64_t up_to_seq,
                                                    int64_t limit) const override {
    return db::ReadRows<entities::JournalRecord>(
        ex.Exec(kSelectPage, db::Params::Of(outlet_id, after_seq, up_to_seq, limit)));
  }

  Result<JournalRange> Range(db::Executor& ex, const util::Uuid& outlet_id, util::Time from,
                             util::Time to) const override {
    KORVEL_TRY(auto row, ex.QueryOne(kSelectRange, db::Params::Of(outlet_id, from, to)));
    JournalRange range;
    KORVEL_TRY(range.count, db::ReadValue<int64_t>(row[0]));
    KORVEL_TRY(range.first_seq, db::ReadValue<int64_t>(row[1]));
    KORVEL_TRY(range.last_seq, db::ReadValue<int64_t>(row[2]));
    return range;
  }

  Result<std::vector<entities::JournalRecord>> RangePage(db::Executor& ex,
                                                         const util::Uuid& outlet_id,
                                                         util::Time from, util::Time to,
                                                         int64_t after_seq, int64_t up_to_seq,
                                                         int64_t limit) const override {
    return db::ReadRows<entities::JournalRecord>(ex.Exec(
        kSelectRangePage, db::Params::Of(outlet_id, after_seq, up_to_seq, from, to, limit)));
  }

  Result<std::vector<util::Uuid>> Outlets(db::Executor& ex) const override {
    KORVEL_TRY(auto rows, ex.Exec(kSelectOutlets));
    std::vector<util::Uuid> out;
    out.reserve(rows.size());
    for (const auto& row : rows) {
      KORVEL_TRY(auto id, db::ReadValue<util::Uuid>(row[0]));
      out.push_back(id);
    }
    return out;
  }
};

std::unique_ptr<JournalRepository> NewJournalRepository() {
  return std::make_unique<JournalRepositoryImpl>();
}

}  // namespace korvel::repository
