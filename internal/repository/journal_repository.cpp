#include "internal/repository/journal_repository_impl.h"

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

// The record's hash: the SHA-256 of the canonical text, whose first three lines (number,
// previous hash, time) are known only once the chain head is locked; the rest is f.body.
std::string HashOf(const std::string& seq, const std::string& prev, const std::string& at) {
  return "encode(sha256(convert_to('seq=' || " + seq + " || E'\\nprev_hash=' || " + prev +
         " || E'\\nrecorded_at=' || to_char(" + at +
         R"( AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"') || E'\n' || f.body, 'UTF8')), )"
         "'hex')";
}

// One statement for the whole record, so that a settlement pays one round trip for it:
//  - src:   the lines: those named ($7 item ids, $8 units, $9 money or null for units x unit
//           price), or with $7 null every line of the order with the units it still has;
//  - fig:   the order's figures as stored by this transaction, and the canonical text after
//           its first three lines;
//  - head:  the outlet's chain head, inserted for its first record or else locked and moved on
//           (ON CONFLICT DO UPDATE locks the row and sees its latest version, so a settlement
//           that waited for another one of its outlet chains on that one's record). The time
//           is taken once the lock is held, so times rise with the numbers;
//  - the record itself.
// Money is rounded to the cent as the columns store it, and written by PostgreSQL's numeric
// output, which gives two decimals for a value of scale 2.
const db::ComposedStatement kAppend{"journal_records_append",
                                    R"(WITH src AS (
  SELECT oi.product_id, coalesce(p.name, '') AS name, oi.quantity - oi.refund_quantity AS quantity,
         oi.unit_price, (oi.quantity - oi.refund_quantity) * oi.unit_price AS total,
         row_number() OVER (ORDER BY oi.created_at, oi.id) AS n
    FROM order_items oi LEFT JOIN products p ON p.id = oi.product_id
   WHERE $7::uuid[] IS NULL AND oi.order_id = $3 AND oi.quantity > oi.refund_quantity
  UNION ALL
  SELECT oi.product_id, coalesce(p.name, ''), u.quantity, oi.unit_price,
         coalesce(u.total, u.quantity * oi.unit_price), u.n
    FROM unnest($7::uuid[], $8::bigint[], $9::numeric[])
         WITH ORDINALITY AS u(item_id, quantity, total, n)
    JOIN order_items oi ON oi.id = u.item_id
    LEFT JOIN products p ON p.id = oi.product_id),
lines AS (
  SELECT coalesce(jsonb_agg(jsonb_build_object('product_id', product_id, 'name', name,
                  'quantity', quantity, 'unit_price', round(unit_price, 2),
                  'total', round(total, 2)) ORDER BY n), '[]'::jsonb) AS list,
         coalesce(string_agg('line=' || product_id || '|' || )" +
                                        Escaped("name") + R"( || '|' || quantity || '|' ||
                  round(unit_price, 2) || '|' || round(total, 2) || E'\n', '' ORDER BY n), '')
           AS text
    FROM src),
fig AS (
  SELECT o.organization_id, o.outlet_id, o.id AS order_id, o.order_number, m.id AS method_id,
         m.name AS method_name, round($6::numeric, 2) AS amount,
         round(o.tax_amount, 2) AS tax_amount, round(o.discount_amount, 2) AS discount_amount,
         round(o.total_amount, 2) AS order_total, l.list,
         'type=' || $1::text || E'\noutlet_id=' || o.outlet_id ||
         E'\norganization_id=' || o.organization_id || E'\nrecord_id=' || $2::uuid ||
         E'\nuser_id=' || $4::uuid || E'\norder_id=' || o.id ||
         E'\norder_number=' || )" + Escaped("o.order_number") +
                                        R"( ||
         E'\npayment_method_id=' || coalesce(m.id::text, '') ||
         E'\npayment_method=' || )" + Escaped("coalesce(m.name, '')") +
                                        R"( ||
         E'\namount=' || round($6::numeric, 2) || E'\ntax_amount=' || round(o.tax_amount, 2) ||
         E'\ndiscount_amount=' || round(o.discount_amount, 2) ||
         E'\norder_total=' || round(o.total_amount, 2) || E'\n' || l.text AS body
    FROM orders o CROSS JOIN lines l LEFT JOIN payment_methods m ON m.id = $5::uuid
   WHERE o.id = $3),
head AS (
  INSERT INTO journal_heads AS h (outlet_id, organization_id, last_seq, prev_hash, last_hash,
                                  last_recorded_at)
  SELECT f.outlet_id, f.organization_id, 1, repeat('0', 64), )" +
                                        HashOf("1", "repeat('0', 64)", "c.t") + R"(, c.t
    FROM fig f, (SELECT clock_timestamp() AS t) c
  ON CONFLICT (outlet_id) DO UPDATE SET (last_seq, prev_hash, last_hash, last_recorded_at) =
    (SELECT h.last_seq + 1, h.last_hash, )" +
                                        HashOf("(h.last_seq + 1)", "h.last_hash", "c.t") + R"(, c.t
       FROM fig f, (SELECT clock_timestamp() AS t) c)
  RETURNING last_seq, prev_hash, last_hash, last_recorded_at)
INSERT INTO journal_records (organization_id, outlet_id, seq, type, recorded_at, record_id,
    user_id, order_id, order_number, payment_method_id, payment_method, amount, tax_amount,
    discount_amount, order_total, lines, prev_hash, hash)
SELECT f.organization_id, f.outlet_id, h.last_seq, $1, h.last_recorded_at, $2, $4, f.order_id,
       f.order_number, f.method_id, f.method_name, f.amount, f.tax_amount, f.discount_amount,
       f.order_total, f.list, h.prev_hash, h.last_hash
  FROM head h CROSS JOIN fig f
RETURNING seq, hash)"};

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

Result<JournalAppended> JournalRepositoryImpl::Append(db::Executor& tx,
                                                      const entities::JournalEntry& entry) const {
  db::Params params = db::Params::Of(entry.type, entry.record_id, entry.order_id, entry.user_id,
                                     entry.payment_method_id, entry.amount);
  if (entry.lines) {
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
  } else {
    params.Add(nullptr).Add(nullptr).Add(nullptr);
  }
  KORVEL_TRY(auto row, tx.QueryOne(kAppend, params));
  JournalAppended out;
  KORVEL_TRY(out.seq, db::ReadValue<int64_t>(row[0]));
  KORVEL_TRY(out.hash, db::ReadValue<std::string>(row[1]));
  return out;
}

Result<std::optional<entities::JournalHead>> JournalRepositoryImpl::Head(
    db::Executor& ex, const util::Uuid& outlet_id) const {
  auto head =
      db::ReadOne<entities::JournalHead>(ex.QueryOne(kSelectHead, db::Params::Of(outlet_id)));
  if (!head) {
    if (head.error().IsNotFound()) return std::optional<entities::JournalHead>();
    return Fail(head.error());
  }
  return std::optional<entities::JournalHead>(std::move(*head));
}

Result<std::vector<entities::JournalRecord>> JournalRepositoryImpl::Page(
    db::Executor& ex, const util::Uuid& outlet_id, int64_t after_seq, int64_t up_to_seq,
    int64_t limit) const {
  return db::ReadRows<entities::JournalRecord>(
      ex.Exec(kSelectPage, db::Params::Of(outlet_id, after_seq, up_to_seq, limit)));
}

Result<JournalRange> JournalRepositoryImpl::Range(db::Executor& ex, const util::Uuid& outlet_id,
                                                  util::Time from, util::Time to) const {
  KORVEL_TRY(auto row, ex.QueryOne(kSelectRange, db::Params::Of(outlet_id, from, to)));
  JournalRange range;
  KORVEL_TRY(range.count, db::ReadValue<int64_t>(row[0]));
  KORVEL_TRY(range.first_seq, db::ReadValue<int64_t>(row[1]));
  KORVEL_TRY(range.last_seq, db::ReadValue<int64_t>(row[2]));
  return range;
}

Result<std::vector<entities::JournalRecord>> JournalRepositoryImpl::RangePage(
    db::Executor& ex, const util::Uuid& outlet_id, util::Time from, util::Time to,
    int64_t after_seq, int64_t up_to_seq, int64_t limit) const {
  return db::ReadRows<entities::JournalRecord>(
      ex.Exec(kSelectRangePage, db::Params::Of(outlet_id, after_seq, up_to_seq, from, to, limit)));
}

Result<std::vector<util::Uuid>> JournalRepositoryImpl::Outlets(db::Executor& ex) const {
  KORVEL_TRY(auto rows, ex.Exec(kSelectOutlets));
  std::vector<util::Uuid> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    KORVEL_TRY(auto id, db::ReadValue<util::Uuid>(row[0]));
    out.push_back(id);
  }
  return out;
}

}  // namespace korvel::repository
