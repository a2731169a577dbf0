/*
 * Stores the working life of a register session: opening it, recording cash movements, computing
 * its report figures, numbering and closing it. A close is meant to run in one transaction in the
 * order GetForUpdate, Figures, TakeZNumber, Close, since the lock keeps new payments out while the
 * figures are read, and Close stores the number and report made before it. Conditions such as "the
 * register is active" are part of the insert itself, so no change can slip in between a check and
 * the write. The class keeps no data; what the calls share lives in the database rows and the
 * caller's transaction.
 */
#include "internal/repository/register_session_repository.h"

#include <utility>

#include "internal/db/records.h"
#include "internal/repository/list_query.h"
#include "internal/util/strings.h"

namespace korvel::repository {

namespace {

using entities::CashMovement;
using entities::RegisterSession;

// Defined before the statements built from it, because initialization in this file runs top to
// bottom and they copy its text at program start.
const std::string kColumns = db::ColumnList<RegisterSession>();

// $2 organization, $3 outlet and $4 register of the new row.
const db::ComposedStatement kOpenSession{
    "register_sessions_open",
    db::InsertWhereSql<RegisterSession>(
        "EXISTS (SELECT 1 FROM registers r WHERE r.id = $4::uuid AND r.organization_id = "
        "$2::uuid AND r.outlet_id = $3::uuid AND r.is_active FOR SHARE)")};

const db::ComposedStatement kSelectSession{
    "register_sessions_select_by_id",
    "SELECT " + kColumns + " FROM register_sessions WHERE id = $1 AND organization_id = $2"};

const db::ComposedStatement kSelectSessionForUpdate{
    "register_sessions_select_for_update",
    "SELECT " + kColumns +
        " FROM register_sessions WHERE id = $1 AND organization_id = $2 FOR UPDATE"};

// $2 is the movement's session, $8 the caller's organization.
const db::ComposedStatement kInsertCashMovement{
    "cash_movements_insert_while_open",
    db::InsertWhereSql<CashMovement>(
        "EXISTS (SELECT 1 FROM register_sessions s WHERE s.id = $2::uuid AND s.organization_id = "
        "$8::uuid AND s.status = 'open' FOR SHARE)")};

// The X and Z report of session $1: one row per payment method the session took payments or
// recorded refunds with (or one row without a method), each carrying the session's totals.
// Every sum is of numeric columns, so the figures are exact to the cent.
//   payment methods  payments taken on the session, and refunds recorded on it, by method;
//   cash             the "cash" methods' payments and refunds, and the cash movements;
//   orders           the session's orders that were not voided: count and sums of totals,
//                    tax and discounts;
//   voids            voided orders (at their lines' value) and lines voided on orders kept
//                    (at the voided units' value);
//   refunds          payment refunds recorded on the session;
//   net sales        gross sales less refunds; the grand total before is the outlet's
//                    counter, the net sales of its sessions closed so far.
constexpr db::Statement kSessionFigures{
    "register_sessions_figures",
    "WITH pay AS ("
    " SELECT payment_method_id, count(*) AS n, sum(amount) AS amount FROM payments"
    " WHERE register_session_id = $1 GROUP BY payment_method_id),"
    " ref AS ("
    " SELECT payment_method_id, count(*) AS n, sum(refund_amount) AS amount FROM payments"
    " WHERE refund_register_session_id = $1 GROUP BY payment_method_id),"
    " methods AS ("
    " SELECT payment_method_id, COALESCE(m.type, '') AS method_type,"
    " COALESCE(m.name, '') AS method_name, COALESCE(pay.n, 0) AS payment_count,"
    " COALESCE(pay.amount, 0) AS payment_amount, COALESCE(ref.n, 0) AS method_refund_count,"
    " COALESCE(ref.amount, 0) AS method_refund_amount"
    " FROM pay FULL JOIN ref USING (payment_method_id)"
    " LEFT JOIN payment_methods m ON m.id = payment_method_id),"
    " cash AS ("
    " SELECT COALESCE(sum(payment_amount) FILTER (WHERE method_type = 'cash'), 0) AS payments,"
    " COALESCE(sum(method_refund_amount) FILTER (WHERE method_type = 'cash'), 0) AS refunds,"
    " COALESCE(sum(method_refund_count), 0)::bigint AS refund_count,"
    " COALESCE(sum(method_refund_amount), 0) AS refund_amount FROM methods),"
    " mov AS ("
    " SELECT count(*) FILTER (WHERE type = 'pay_in') AS pay_in_count,"
    " COALESCE(sum(amount) FILTER (WHERE type = 'pay_in'), 0) AS pay_ins,"
    " count(*) FILTER (WHERE type = 'pay_out') AS pay_out_count,"
    " COALESCE(sum(amount) FILTER (WHERE type = 'pay_out'), 0) AS pay_outs"
    " FROM cash_movements WHERE session_id = $1),"
    " ord AS ("
    " SELECT count(*) FILTER (WHERE is_void IS NOT TRUE) AS n,"
    " COALESCE(sum(total_amount) FILTER (WHERE is_void IS NOT TRUE), 0) AS gross,"
    " COALESCE(sum(tax_amount) FILTER (WHERE is_void IS NOT TRUE), 0) AS tax,"
    " COALESCE(sum(discount_amount) FILTER (WHERE is_void IS NOT TRUE), 0) AS discounts,"
    " count(*) FILTER (WHERE is_void IS TRUE) AS voided"
    " FROM orders WHERE register_session_id = $1),"
    " lines AS ("
    " SELECT count(*) FILTER (WHERE o.is_void IS NOT TRUE) AS voided,"
    " COALESCE(sum(i.refund_amount) FILTER (WHERE o.is_void IS NOT TRUE), 0)"
    " + COALESCE(sum(i.total_price) FILTER (WHERE o.is_void IS TRUE), 0) AS amount"
    " FROM orders o JOIN order_items i ON i.order_id = o.id"
    " WHERE o.register_session_id = $1 AND (o.is_void IS TRUE OR i.status = 'cancelled')),"
    " totals AS ("
    " SELECT cash.payments AS cash_payments, cash.refunds AS cash_refunds,"
    " mov.pay_in_count, mov.pay_ins, mov.pay_out_count, mov.pay_outs,"
    " s.opening_float + cash.payments - cash.refunds + mov.pay_ins - mov.pay_outs"
    " AS expected_cash,"
    " ord.n AS order_count, ord.gross AS gross_sales, ord.tax, ord.discounts,"
    " ord.voided + lines.voided AS void_count, lines.amount AS void_amount,"
    " cash.refund_count, cash.refund_amount,"
    " (SELECT order_number FROM orders WHERE register_session_id = $1"
    " ORDER BY created_at, id LIMIT 1) AS first_order_number,"
    " (SELECT order_number FROM orders WHERE register_session_id = $1"
    " ORDER BY created_at DESC, id DESC LIMIT 1) AS last_order_number,"
    " ord.gross - cash.refund_amount AS net_sales,"
    " COALESCE((SELECT grand_total FROM register_outlet_counters c"
    " WHERE c.outlet_id = s.outlet_id), 0) AS grand_total_before"
    " FROM register_sessions s, cash, mov, ord, lines WHERE s.id = $1)"
    " SELECT totals.*, methods.* FROM totals LEFT JOIN methods ON true"
    " ORDER BY methods.method_type, methods.method_name, methods.payment_method_id"};

// The first close of an outlet creates its counter at 1.
constexpr db::Statement kTakeZNumber{
    "register_outlet_counters_take",
    "INSERT INTO register_outlet_counters (outlet_id, organization_id, last_z_number, "
    "grand_total, updated_at) VALUES ($1, $2, 1, $3::numeric, $4) "
    "ON CONFLICT (outlet_id) DO UPDATE SET "
    "last_z_number = register_outlet_counters.last_z_number + 1, "
    "grand_total = register_outlet_counters.grand_total + EXCLUDED.grand_total, "
    "updated_at = EXCLUDED.updated_at RETURNING last_z_number, grand_total"};

// $4 fills both closed_at and updated_at, so the two are equal in the stored row. The current
// status is not tested here; the caller has to check it on the row it locked with GetForUpdate.
const db::ComposedStatement kCloseSession{
    "register_sessions_close",
    "UPDATE register_sessions SET status = $2, closed_by = $3, closed_at = $4, "
    "counted_cash = $5, expected_cash = $6, cash_variance = $7, z_number = $8, z_report = $9, "
    "notes = $10, updated_at = $4 WHERE id = $1 RETURNING " +
        kColumns};

// The list as tills and the back office open it, the organization's sessions alone (see
// ListQuery): the page walks idx_register_sessions_organization_opened_at_id backwards.
constexpr db::Statement kCountSessionsOfOrganization{
    "register_sessions_count_of_organization",
    "SELECT count(*) FROM register_sessions WHERE organization_id = $1"};

const db::ComposedStatement kListSessionsOfOrganization{
    "register_sessions_list_of_organization",
    "SELECT " + kColumns +
        " FROM register_sessions WHERE organization_id = $1 "
        "ORDER BY opened_at DESC, id DESC LIMIT $2 OFFSET $3"};

// Filters: $2 register, $3 outlet, $4 status, $5 opened from, $6 opened before (each NULL
// when not given).
#define KORVEL_SESSION_LIST_WHERE                                  \
  " WHERE organization_id = $1"                                    \
  " AND ($2::uuid IS NULL OR register_id = $2::uuid)"              \
  " AND ($3::uuid IS NULL OR outlet_id = $3::uuid)"                \
  " AND ($4::text IS NULL OR status = $4::text)"                   \
  " AND ($5::timestamptz IS NULL OR opened_at >= $5::timestamptz)" \
  " AND ($6::timestamptz IS NULL OR opened_at < $6::timestamptz)"

constexpr db::Statement kCountSessions{
    "register_sessions_count_list",
    "SELECT count(*) FROM register_sessions" KORVEL_SESSION_LIST_WHERE};

// Limit and offset are $7 and $8 because the shared filter takes $1 to $6. The opening time range
// is half open: with 08:00 to 09:00, a session opened at exactly 09:00 falls into the next range,
// so adjoining ranges count no session twice.
const db::ComposedStatement kListSessions{
    "register_sessions_list", "SELECT " + kColumns +
                                  " FROM register_sessions" KORVEL_SESSION_LIST_WHERE
                                  " ORDER BY opened_at DESC, id DESC LIMIT $7 OFFSET $8"};

#undef KORVEL_SESSION_LIST_WHERE

// The session's conditions stand in the join and not in WHERE, so an unknown session, or one of
// another organization, leaves NULLs and still returns the outlet. The session may belong to a
// different outlet of the organization; session_outlet_id is returned so that the caller can
// compare.
const db::ComposedStatement kSelectOutletWithSession{
    "outlets_select_with_register_session",
    "SELECT " + db::ColumnList<entities::Outlet>("o") +
        ", s.id AS session_id, s.status AS session_status, s.outlet_id AS session_outlet_id "
        "FROM outlets o LEFT JOIN register_sessions s ON s.id = $3 AND s.organization_id = $2 "
        "WHERE o.id = $1 AND o.organization_id = $2"};

// A number column's value, or SQL NULL.
template <class T>
void AddOptional(db::Params& params, const std::optional<T>& value) {
  if (value) {
    params.Add(*value);
  } else {
    // An absent value must still take its position. If it were left out, the later values would
    // move up one: without cash_variance, z_number would be bound to $7 in place of $8.
    params.Add(nullptr);
  }
}

ListQuery SessionListQuery(const RegisterSessionListFilter& filter) {
  // The short statements are used only when no filter at all is given; a single one is enough to
  // need the six-parameter form, where each absent filter is NULL and lets every row through.
  if (!filter.register_id && !filter.outlet_id && !filter.status && !filter.opened_from &&
      !filter.opened_to) {
    return {kCountSessionsOfOrganization, kListSessionsOfOrganization,
            db::Params::Of(filter.organization_id)};
  }
  std::optional<std::string> status;
  // Converted to the text the status column is compared with; an unset filter stays empty and is
  // bound as NULL.
  if (filter.status) status = std::string(ToText(*filter.status));
  return {kCountSessions, kListSessions,
          db::Params::Of(filter.organization_id, filter.register_id, filter.outlet_id, status,
                         filter.opened_from, filter.opened_to)};
}

}  // namespace

class RegisterSessionRepositoryImpl final : public RegisterSessionRepository {
 public:
  Result<bool> Open(db::Executor& ex, RegisterSession& session) const override {
    session.BeforeCreate();
    KORVEL_TRY(const auto rows, ex.Exec(kOpenSession, db::InsertParams(session)));
    // No row means that the register was not found at that outlet and organization, or is
    // inactive, and the caller cannot tell which. A second open session is a different case: it
    // breaks the unique index and comes back as an error, not as false.
    if (rows.empty()) return false;
    KORVEL_TRY(session, RegisterSession::FromRow(rows[0]));
    return true;
  }
  Result<RegisterSession> GetByID(db::Executor& ex, const util::Uuid& id,
                                  const util::Uuid& organization_id) const override {
    return db::ReadOne<RegisterSession>(
        ex.QueryOne(kSelectSession, db::Params::Of(id, organization_id)));
  }
  // Under the default isolation level, a statement run after this one returns sees what the
  // transactions it waited for have committed, which is why the figures for a close are read after
  // the lock and not before.
  Result<RegisterSession> GetForUpdate(db::Executor& ex, const util::Uuid& id,
                                       const util::Uuid& organization_id) const override {
    return db::ReadOne<RegisterSession>(
        ex.QueryOne(kSelectSessionForUpdate, db::Params::Of(id, organization_id)));
  }
  Result<bool> AddCashMovement(db::Executor& ex, CashMovement& movement,
                               const util::Uuid& organization_id) const override {
    movement.BeforeCreate();
    db::Params params = db::InsertParams(movement);
    // Has to follow the movement's own insert parameters, which occupy $1 to $7, so that the
    // organization becomes $8 in kInsertCashMovement. A column added to CashMovement shifts this
    // position, and the statement text must change with it.
    params.Add(organization_id);
    KORVEL_TRY(const auto rows, ex.Exec(kInsertCashMovement, params));
    // The session is unknown in this organization or no longer open; nothing was inserted, and
    // `movement` keeps what BeforeCreate set.
    if (rows.empty()) return false;
    KORVEL_TRY(movement, CashMovement::FromRow(rows[0]));
    return true;
  }
  // Run before TakeZNumber in a close: grand_total_before is read from the outlet's counter, and
  // once the number is taken that counter already includes this session's net sales.
  Result<entities::SessionFigures> Figures(db::Executor& ex,
                                           const util::Uuid& session_id) const override {
    KORVEL_TRY(const auto rows, ex.Exec(kSessionFigures, db::Params::Of(session_id)));
    // The grouped parts of the statement yield one row even for a session without sales, so an
    // empty result can only mean that the session itself does not exist.
    if (rows.empty()) return Fail(NotFoundError());
    entities::SessionFigures out;
    // Any row would do, as each repeats the totals. Expected cash is float plus cash payments,
    // less cash refunds, plus pay-ins, less pay-outs: 100 + 250 - 20 + 30 - 50 = 310. Voids add
    // voided orders and cancelled lines of kept orders: one voided order with lines of 10 and 5,
    // and one cancelled line refunded at 4, give a count of 2 and an amount of 19.
    KORVEL_TRY(out.totals, db::ReadRow<entities::SessionTotals>(rows[0]));
    for (const auto& row : rows) {
      // A session without payments or refunds comes back as a single row whose method columns are
      // NULL; it carries totals only and must not become a method entry.
      if (row["payment_method_id"].is_null()) continue;
      KORVEL_TRY(auto method, db::ReadRow<entities::MethodFigures>(row));
      out.methods.push_back(std::move(method));
    }
    return out;
  }
  // The insert and its conflict branch make one atomic step, so two closes at an outlet cannot get
  // the same number. A first close with net sales of 500 returns 1 and 500; a second with 120.50
  // returns 2 and 620.50. The counter is an ordinary row, not a sequence, so a rollback gives the
  // number back.
  Result<entities::ZCounter> TakeZNumber(db::Executor& ex, const util::Uuid& outlet_id,
                                         const util::Uuid& organization_id,
                                         double net_sales) const override {
    KORVEL_TRY(
        const auto row,
        ex.QueryOne(kTakeZNumber, db::Params::Of(outlet_id, organization_id,
                                                 util::FormatNumber(net_sales), util::Now())));
    entities::ZCounter out;
    // Read by position, so these two lines depend on the order of the RETURNING list: the number
    // first, then the grand total.
    KORVEL_TRY(out.z_number, db::ReadValue<int64_t>(row[0]));
    KORVEL_TRY(out.grand_total, db::ReadValue<double>(row[1]));
    return out;
  }
  // Writes whatever closing values the caller has put into `session`, the new status included; it
  // computes neither the variance nor the number.
  Status Close(db::Executor& ex, RegisterSession& session) const override {
    session.updated_at = util::Now();
    // A closing time already set is kept, which lets the stored row agree with a report made
    // earlier with that time. As the statement also uses it for updated_at, the value set above is
    // replaced when the row is read back.
    if (!session.closed_at) session.closed_at = session.updated_at;
    db::Params params =
        db::Params::Of(session.id, ToText(session.status), session.closed_by, session.closed_at);
    // From here the order of the calls is the order of $5 to $10 in kCloseSession; the two must be
    // changed together.
    AddOptional(params, session.counted_cash);
    AddOptional(params, session.expected_cash);
    AddOptional(params, session.cash_variance);
    AddOptional(params, session.z_number);
    params.Add(session.z_report).Add(session.notes);
    KORVEL_TRY(session, db::ReadOne<RegisterSession>(ex.QueryOne(kCloseSession, params)));
    return {};
  }
  Result<std::pair<std::vector<RegisterSession>, int64_t>> List(
      db::Executor& ex, const RegisterSessionListFilter& filter, int64_t limit,
      int64_t offset) const override {
    ListQuery query = SessionListQuery(filter);
    // Count and page are separate statements, so a session opened between them can appear in the
    // page without being in the total, unless the executor's transaction works on one snapshot.
    KORVEL_TRY(const int64_t total,
               db::ReadScalar<int64_t>(ex.QueryOne(query.count, query.params)));
    std::vector<RegisterSession> page;
    if (total > 0) {
      // These become $2 and $3 in the unfiltered page statement and $7 and $8 in the filtered one.
      // The count has already run, so it does not see the extra parameters.
      query.params.Add(limit).Add(offset);
      KORVEL_TRY(page, db::ReadRows<RegisterSession>(ex.Exec(query.page, query.params)));
    }
    return std::make_pair(std::move(page), total);
  }
  Result<OutletWithSession> GetOutletWithSession(db::Executor& ex, const util::Uuid& outlet_id,
                                                 const util::Uuid& organization_id,
                                                 const util::Uuid& session_id) const override {
    // A missing outlet ends the call with an error here, while a missing session is a normal
    // result with `session` left empty.
    KORVEL_TRY(const auto row, ex.QueryOne(kSelectOutletWithSession,
                                           db::Params::Of(outlet_id, organization_id, session_id)));
    OutletWithSession out;
    KORVEL_TRY(out.outlet, db::ReadRow<entities::Outlet>(row));
    if (!row["session_id"].is_null()) {
      KORVEL_TRY(out.session, db::ReadRow<entities::SessionState>(row));
    }
    return out;
  }
};

std::unique_ptr<RegisterSessionRepository> NewRegisterSessionRepository() {
  return std::make_unique<RegisterSessionRepositoryImpl>();
}

}  // namespace korvel::repository
