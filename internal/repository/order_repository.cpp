/*
 * Stores orders, finds them, lists them in pages, numbers them and records their status, voids and
 * refunds in PostgreSQL. Most methods send one fixed statement on the executor they are given and
 * turn the outcome into a Status or an entity; reads with relations then hand the orders to
 * AttachOrderRelations. The locking reads protect the later writes only if both run in the same
 * transaction. Methods that take no organization id test none, so their callers must have
 * established whose order it is.
 */
#include "internal/repository/order_repository.h"

#include <ctime>
#include <memory>
#include <utility>

#include "internal/db/records.h"
#include "internal/entities/entities.h"
#include "internal/repository/list_query.h"
#include "internal/repository/order_relations.h"
#include "internal/repository/statement_outcome.h"
#include "internal/util/strings.h"

namespace korvel::repository {

namespace {

// Defined ahead of the statements composed from it, since these objects are initialized in the
// order they appear in the file.
const std::string kOrderColumns = db::ColumnList<entities::Order>();

// Optional filters are written as "parameter is null or condition", so one fixed statement
// serves every combination of them. $1 is the caller's organization and always applies.
#define KORVEL_ORDER_LIST_WHERE                                       \
  " WHERE organization_id = $1"                                       \
  " AND ($2::uuid IS NULL OR organization_id = $2::uuid)"             \
  " AND ($3::uuid IS NULL OR outlet_id = $3::uuid)"                   \
  " AND ($4::uuid IS NULL OR user_id = $4::uuid)"                     \
  " AND ($5::uuid IS NULL OR customer_id = $5::uuid)"                 \
  " AND ($6::text IS NULL OR order_type = $6::text)"                  \
  " AND ($7::text IS NULL OR status = $7::text)"                      \
  " AND ($8::text IS NULL OR payment_status = $8::text)"              \
  " AND ($9::boolean IS NULL OR is_void = $9::boolean)"               \
  " AND ($10::boolean IS NULL OR is_refund = $10::boolean)"           \
  " AND ($11::timestamptz IS NULL OR created_at >= $11::timestamptz)" \
  " AND ($12::timestamptz IS NULL OR created_at <= $12::timestamptz)" \
  " AND ($13::text IS NULL OR order_number ILIKE $13::text"           \
  " OR offline_receipt_number ILIKE $13::text)"

// The placeholder of a column in the statements built from the order's column list.
std::string OrderPlaceholder(std::string_view column) {
  // Counts the fields stored in the table until the wanted one, so the third of them gives
  // "$3::uuid"; fields outside the table get no number because they have no parameter. This count
  // must agree with the numbering of the insert's own parameters. An unknown column would leave 0
  // and give "$0::uuid", which PostgreSQL refuses.
  int n = 0, found = 0;
  fields::ForEach(entities::Order::Fields(), [&](const auto& field) {
    if (!field.InTable()) return;
    ++n;
    if (field.column == column) found = n;
  });
  return "$" + std::to_string(found) + "::uuid";
}

// An order taken on a register session is written only while the session is open, and it
// holds the session's row in share mode until it commits: a close, which locks the row for
// update, then waits for it and counts it, and an order that comes after the close finds the
// session closed and writes nothing.
const db::ComposedStatement kInsertOrder{
    "orders_insert",
    db::InsertWhereSql<entities::Order>(
        OrderPlaceholder("register_session_id") + " IS NULL OR EXISTS (SELECT 1 " +
        "FROM register_sessions s WHERE s.id = " + OrderPlaceholder("register_session_id") +
        " AND s.organization_id = " + OrderPlaceholder("organization_id") + " AND s.outlet_id = " +
        OrderPlaceholder("outlet_id") + " AND s.status = 'open' " + "FOR SHARE)")};

// The order locked for a payment or a refund, with the register session it is to be recorded
// on: $3 when given, else (with $4) the order's own. The session's row is held in share mode
// until the transaction ends, so that a close waits for the settlement and counts it (see
// kInsertOrder); the session is read before the order is locked.
const db::ComposedStatement kSelectOrderForSettlement{
    "orders_select_for_settlement",
    "SELECT " + db::ColumnList<entities::Order>("o") +
        ", s.id AS session_id, s.status AS session_status, s.outlet_id AS session_outlet_id "
        "FROM orders o LEFT JOIN LATERAL (SELECT id, status, outlet_id FROM register_sessions "
        "WHERE id = COALESCE($3::uuid, CASE WHEN $4::boolean THEN o.register_session_id END) "
        "AND organization_id = o.organization_id FOR SHARE) s ON true "
        "WHERE o.id = $1 AND o.organization_id = $2 FOR UPDATE OF o"};

// The organization is part of the condition, so an order of another organization is as absent as
// one that does not exist.
const db::ComposedStatement kSelectOrderByID{
    "orders_select_by_id",
    "SELECT " + kOrderColumns + " FROM orders WHERE id = $1 AND organization_id = $2 LIMIT 1"};

// Ids that are unknown or belong to another organization are simply missing from the result, and
// the rows come in no promised order.
const db::ComposedStatement kSelectOrdersByIDs{
    "orders_select_by_ids",
    "SELECT " + kOrderColumns + " FROM orders WHERE id = ANY($1::uuid[]) AND organization_id = $2"};

// The row stays locked until the transaction ends. Outside a transaction the lock is gone as soon
// as the statement is done and protects nothing that follows.
const db::ComposedStatement kSelectOrderForUpdate{
    "orders_select_for_update",
    "SELECT " + kOrderColumns + " FROM orders WHERE id = $1 AND organization_id = $2 FOR UPDATE"};

// Takes the same lock by id alone, so the caller has to compare the organization on the row it
// gets.
const db::ComposedStatement kSelectOrderForUpdateInAnyOrganization{
    "orders_select_for_update_any_organization",
    "SELECT " + kOrderColumns + " FROM orders WHERE id = $1 FOR UPDATE"};

// Numbers run per outlet and month but do not contain the outlet, so two outlets of one
// organization can both have ORD/202403/000001. Sorting by id makes the choice between them a
// fixed one.
const db::ComposedStatement kSelectOrderByNumber{
    "orders_select_by_number",
    "SELECT " + kOrderColumns +
        " FROM orders WHERE order_number = $1 AND organization_id = $2 ORDER BY id LIMIT 1"};

constexpr db::Statement kCountOrdersByNumber{
    "orders_count_by_number",
    "SELECT count(*) FROM orders WHERE order_number = $1 AND organization_id = $2"};

// $2 is the organization column: the save finds no row when the order belongs to another one.
const db::ComposedStatement kUpdateOrder{
    "orders_update", db::UpdateSql<entities::Order>() + " AND organization_id = $2"};

// With a foreign organization the statement succeeds and deletes nothing.
constexpr db::Statement kDeleteOrder{"orders_delete",
                                     "DELETE FROM orders WHERE id = $1 AND organization_id = $2"};

// The organization in the condition keeps a known id from being enough to change an order; a
// mismatch shows up as zero affected rows.
constexpr db::Statement kUpdateOrderStatus{
    "orders_update_status",
    "UPDATE orders SET status = $3, updated_at = $4 WHERE id = $1 AND organization_id = $2"};

// Sets both statuses in one statement, so no reader can see the new one of the pair beside the old
// one of the other.
constexpr db::Statement kUpdateOrderStatuses{
    "orders_update_statuses",
    "UPDATE orders SET status = $3, payment_status = $4, updated_at = $5 "
    "WHERE id = $1 AND organization_id = $2"};

constexpr db::Statement kUpdateOrderPaymentStatus{
    "orders_update_payment_status",
    "UPDATE orders SET payment_status = $3, updated_at = $4 "
    "WHERE id = $1 AND organization_id = $2"};

// Shares its condition with kListOrders, so the total counts the same rows the pages walk through.
// A filter added to one through the macro reaches both, but ListParams must then add its parameter
// in the same place and the page's $14 and $15 must move up.
constexpr db::Statement kCountOrders{"orders_count",
                                     "SELECT count(*) FROM orders" KORVEL_ORDER_LIST_WHERE};

// id breaks ties between orders of one instant, so that pages do not overlap.
const db::ComposedStatement kListOrders{
    "orders_list", "SELECT " + kOrderColumns +
                       " FROM orders" KORVEL_ORDER_LIST_WHERE
                       " ORDER BY created_at DESC, id DESC LIMIT $14 OFFSET $15"};

// The list as tills and the back office open it, with no filter but the organization, or but
// the organization and one outlet (see ListQuery): the count tests no absent filter, and the
// newest-first page walks idx_orders_organization_created_at (or
// idx_orders_organization_outlet_created_at) backwards.
constexpr db::Statement kCountOrdersOfOrganization{
    "orders_count_of_organization", "SELECT count(*) FROM orders WHERE organization_id = $1"};

// Limit and offset are $2 and $3 here because a single parameter, the organization, comes before
// them.
const db::ComposedStatement kListOrdersOfOrganization{
    "orders_list_of_organization", "SELECT " + kOrderColumns +
                                       " FROM orders WHERE organization_id = $1"
                                       " ORDER BY created_at DESC, id DESC LIMIT $2 OFFSET $3"};

// Takes the organization and the outlet in the order in which OrderListQuery passes them; the page
// below has the same two first.
constexpr db::Statement kCountOrdersOfOutlet{
    "orders_count_of_outlet",
    "SELECT count(*) FROM orders WHERE organization_id = $1 AND outlet_id = $2"};

const db::ComposedStatement kListOrdersOfOutlet{
    "orders_list_of_outlet", "SELECT " + kOrderColumns +
                                 " FROM orders WHERE organization_id = $1 AND outlet_id = $2"
                                 " ORDER BY created_at DESC, id DESC LIMIT $3 OFFSET $4"};

// One atomic step per counter row: the first call of a month creates the row with 1, every
// later call increments it under the row lock the upsert takes; a call that races the creation
// waits on the unique index and then increments the row the other call created.
constexpr db::Statement kNextOrderSequence{
    "order_sequences_next",
    "INSERT INTO order_sequences (id, organization_id, outlet_id, year, month, sequence_number, "
    "created_at, updated_at) VALUES ($1, $2, $3, $4, $5, 1, $6, $6) "
    "ON CONFLICT (organization_id, outlet_id, year, month) DO UPDATE SET "
    "sequence_number = order_sequences.sequence_number + 1, updated_at = EXCLUDED.updated_at "
    "RETURNING sequence_number"};

// The statements of voids, refunds and payments; their caller holds the order's lock.
const db::ComposedStatement kSelectOrderByIDInAnyOrganization{
    "orders_select_by_id_any_organization",
    "SELECT " + kOrderColumns + " FROM orders WHERE id = $1 LIMIT 1"};

constexpr db::Statement kAddOrderRefundAmount{
    "orders_add_refund_amount",
    "UPDATE orders SET refund_amount = COALESCE(refund_amount, 0) + $2::numeric, "
    "updated_at = $3 WHERE id = $1"};

constexpr db::Statement kSetOrderRefundAmount{
    "orders_set_refund_amount",
    "UPDATE orders SET refund_amount = $2, updated_at = $3 WHERE id = $1"};

// Writes the four totals together, so that subtotal, tax and total on the row always come from one
// calculation of the caller when they are changed this way.
constexpr db::Statement kUpdateOrderTotals{
    "orders_update_totals",
    "UPDATE orders SET subtotal = $2, total_cost = $3, tax_amount = $4, total_amount = $5, "
    "updated_at = $6 WHERE id = $1"};

// Differs from kVoidOrder in that it also sets the status; the time $4 fills voided_at and
// updated_at alike.
constexpr db::Statement kVoidOrderWithStatus{
    "orders_void_with_status",
    "UPDATE orders SET status = $2, is_void = true, void_reason = $3, voided_at = $4, "
    "voided_by = $5, updated_at = $4 WHERE id = $1"};

// Marks the order void and leaves its status as it is, which also shifts the parameters: the
// reason is $2 here and $3 in kVoidOrderWithStatus.
constexpr db::Statement kVoidOrder{
    "orders_void",
    "UPDATE orders SET is_void = true, void_reason = $2, voided_at = $3, voided_by = $4, "
    "updated_at = $3 WHERE id = $1"};

// Sets the refund mark, reason, time and user but no amount; the amount is written by
// kAddOrderRefundAmount or kSetOrderRefundAmount.
constexpr db::Statement kRefundOrder{
    "orders_refund",
    "UPDATE orders SET is_refund = true, refund_reason = $2, refunded_at = $3, refunded_by = $4, "
    "updated_at = $3 WHERE id = $1"};

#undef KORVEL_ORDER_LIST_WHERE

// A template because the statements come in two types, the constexpr db::Statement and the
// db::ComposedStatement built at start-up.
template <class Stmt>
Result<entities::Order> QueryOrder(db::Executor& ex, const Stmt& stmt, const db::Params& params) {
  return db::ReadOne<entities::Order>(ex.QueryOne(stmt, params));
}

// Adds the values for $1 to $13 of the filtered list in exactly the order of the condition. A
// parameter is added for an absent filter too, since leaving one out would shift those after it
// onto the wrong columns.
db::Params ListParams(const util::Uuid& organization_id, const entities::OrderListFilters& f) {
  db::Params p;
  p.Add(organization_id)
      .Add(f.organization_id)
      .Add(f.outlet_id)
      .Add(f.user_id)
      .Add(f.customer_id)
      .Add(f.order_type)
      .Add(f.status)
      .Add(f.payment_status);
  // Tests whether the filter is given, not its value: false is a filter of its own and lists the
  // orders that are not void, while an absent filter becomes null and lists both kinds.
  if (f.is_void) {
    p.Add(*f.is_void);
  } else {
    p.Add(nullptr);
  }
  if (f.is_refund) {
    p.Add(*f.is_refund);
  } else {
    p.Add(nullptr);
  }
  p.Add(f.date_from).Add(f.date_to);
  // An empty search has to become null to switch the condition off. Otherwise a single pattern
  // serves both the order number and the offline receipt number.
  if (f.search.empty()) {
    p.Add(nullptr);
  } else {
    p.Add(util::LikePattern(f.search));
  }
  return p;
}

// Whether the filters leave out every order of the organization but those of one outlet at
// most; a filter naming the caller's own organization leaves out nothing.
bool FiltersAtMostByOutlet(const util::Uuid& organization_id, const entities::OrderListFilters& f) {
  // A filter naming another organization makes this false, and the list then goes to the filtered
  // statements, where $1 and $2 ask for two different organizations and no row matches. The short
  // statements have no place for that filter and would ignore it.
  const bool own_organization = !f.organization_id || *f.organization_id == organization_id;
  return own_organization && !f.user_id && !f.customer_id && !f.order_type && !f.status &&
         !f.payment_status && !f.is_void && !f.is_refund && !f.date_from && !f.date_to &&
         f.search.empty();
}

// Chooses the statements and their parameters together, as each pair expects its own number of
// them: two with an outlet, one without, thirteen for the filtered pair. A new filter must also be
// tested in FiltersAtMostByOutlet, or a list that uses it alone would take a short pair and leave
// it out.
ListQuery OrderListQuery(const util::Uuid& organization_id, const entities::OrderListFilters& f) {
  if (FiltersAtMostByOutlet(organization_id, f)) {
    if (f.outlet_id) {
      return {kCountOrdersOfOutlet, kListOrdersOfOutlet,
              db::Params::Of(organization_id, *f.outlet_id)};
    }
    return {kCountOrdersOfOrganization, kListOrdersOfOrganization, db::Params::Of(organization_id)};
  }
  return {kCountOrders, kListOrders, ListParams(organization_id, f)};
}

}  // namespace

// Keeps no fields, so the order's state between two calls lives in the database and in the locks
// of the caller's transaction.
class OrderRepositoryImpl final : public OrderRepository {
 public:
  // Runs the creation hooks, inserts, and replaces the order with the stored row. If the register
  // session is not open the insert returns no row to read. On a failure the caller's order keeps
  // what the hooks set.
  Status Create(db::Executor& ex, entities::Order& order) const override {
    order.BeforeCreate();
    order.ApplyInsertDefaults();
    auto stored = QueryOrder(ex, kInsertOrder, db::InsertParams(order));
    if (!stored) return Fail(stored.error());
    order = std::move(*stored);
    return {};
  }

  Result<entities::Order> GetByID(db::Executor& ex, const util::Uuid& id,
                                  const util::Uuid& organization_id) const override {
    return QueryOrder(ex, kSelectOrderByID, db::Params::Of(id, organization_id));
  }

  Result<entities::Order> GetByIDForUpdate(db::Executor& ex, const util::Uuid& id,
                                           const util::Uuid& organization_id) const override {
    return QueryOrder(ex, kSelectOrderForUpdate, db::Params::Of(id, organization_id));
  }

  // Returns the locked order and, when there is one, the state of the session to record on, all
  // from one row. It belongs in the transaction that writes the settlement, because both locks end
  // with that transaction.
  Result<SettlementOrder> GetForSettlement(db::Executor& ex, const util::Uuid& id,
                                           const util::Uuid& organization_id,
                                           const std::optional<util::Uuid>& session_id,
                                           bool order_session) const override {
    KORVEL_TRY(const auto row,
               ex.QueryOne(kSelectOrderForSettlement,
                           db::Params::Of(id, organization_id, session_id, order_session)));
    SettlementOrder out;
    KORVEL_TRY(out.order, db::ReadRow<entities::Order>(row));
    // Lets the caller tell "no session wanted" from "wanted but not found". If `order_session` is
    // true and the order has no session, this is false and `session` stays empty; if `session_id`
    // names a session of another organization, this is true and `session` is empty as well.
    out.session_asked = session_id.has_value() || (order_session && out.order.register_session_id);
    // The left join gives nulls when no session matched, so this column decides whether there is a
    // session to read. Its session_ prefix keeps it apart from the order's own id, status and
    // outlet_id.
    if (!row["session_id"].is_null()) {
      KORVEL_TRY(out.session, db::ReadRow<entities::SessionState>(row));
    }
    return out;
  }

  Result<entities::Order> GetByIDForUpdateInAnyOrganization(db::Executor& ex,
                                                            const util::Uuid& id) const override {
    return QueryOrder(ex, kSelectOrderForUpdateInAnyOrganization, db::Params::Of(id));
  }

  // Wraps the order in a list of one, because the relations are attached to lists; payment
  // allocations are included.
  Result<entities::Order> GetWithRelations(db::Executor& ex, const util::Uuid& id,
                                           const util::Uuid& organization_id) const override {
    auto order = GetByID(ex, id, organization_id);
    if (!order) return order;
    std::vector<entities::Order> one;
    one.push_back(std::move(*order));
    if (auto attached = relations::AttachOrderRelations(ex, one, true); !attached) {
      return Fail(attached.error());
    }
    return std::move(one.front());
  }

  // The result may be shorter than `ids` and in another order, so a caller should match the orders
  // by id and not by position. An id given twice yields one order.
  Result<std::vector<entities::Order>> GetManyWithRelations(
      db::Executor& ex, const std::vector<util::Uuid>& ids,
      const util::Uuid& organization_id) const override {
    if (ids.empty()) return std::vector<entities::Order>{};
    KORVEL_TRY(auto orders, db::ReadRows<entities::Order>(
                                ex.Exec(kSelectOrdersByIDs, db::Params::Of(ids, organization_id))));
    KORVEL_CHECK(relations::AttachOrderRelations(ex, orders, true));
    return orders;
  }

  // Copies the outlet and the products into shared records, so the returned order does not depend
  // on the caller's objects staying alive. Products on the order's lines that are not among those
  // given are still read, so an incomplete list costs a query but loses nothing.
  Result<entities::Order> AttachRelations(
      db::Executor& ex, entities::Order order, const entities::Outlet& outlet,
      const std::vector<entities::Product>& products) const override {
    relations::HeldRelations held;
    held.outlets.emplace(outlet.id, std::make_shared<entities::Outlet>(outlet));
    for (const auto& product : products) {
      held.products.emplace(product.id, std::make_shared<entities::Product>(product));
    }
    std::vector<entities::Order> one;
    one.push_back(std::move(order));
    KORVEL_CHECK(relations::AttachOrderRelations(ex, one, true, &held));
    return std::move(one.front());
  }

  // Changes updated_at on the caller's order before the update runs. The organization on that
  // object also serves as the condition, so it must be the one stored on the row.
  Status Update(db::Executor& ex, entities::Order& order) const override {
    order.updated_at = util::Now();
    return DoneOne(ex.ExecAffected(kUpdateOrder, db::UpdateParams(order)));
  }

  Status Delete(db::Executor& ex, const util::Uuid& id,
                const util::Uuid& organization_id) const override {
    return Done(ex.Exec(kDeleteOrder, db::Params::Of(id, organization_id)));
  }

  // Counts first and reads the page second, in two statements, so orders added in between can make
  // the two differ slightly unless the transaction gives both one snapshot. An offset past the end
  // gives an empty page that still carries the total.
  Result<OrderPage> List(db::Executor& ex, const util::Uuid& organization_id,
                         const entities::OrderListFilters& filters, int64_t limit,
                         int64_t offset) const override {
    ListQuery query = OrderListQuery(organization_id, filters);
    // Must run before limit and offset are added, because the count takes only the shared
    // parameters.
    auto count = ex.QueryOne(query.count, query.params);
    if (!count) return Fail(count.error());
    OrderPage page;
    page.total_count = db::GetInt((*count)[0]);
    // With nothing to list, neither the page nor any relation is read.
    if (page.total_count == 0) return page;
    // Both land right after the shared parameters, whichever pair was chosen: after 13 as $14 and
    // $15, after 2 as $3 and $4, after 1 as $2 and $3.
    query.params.Add(limit).Add(offset);
    auto rows = ex.Exec(query.page, query.params);
    if (!rows) return Fail(rows.error());
    auto orders = db::ReadRows<entities::Order>(*rows);
    if (!orders) return Fail(orders.error());
    // The list passes false and so leaves payment allocations out, while the reads of single
    // orders include them.
    if (auto attached = relations::AttachOrderRelations(ex, *orders, false); !attached) {
      return Fail(attached.error());
    }
    page.orders = std::move(*orders);
    return page;
  }

  Result<entities::Order> GetByOrderNumber(db::Executor& ex, const util::Uuid& organization_id,
                                           const std::string& order_number) const override {
    return QueryOrder(ex, kSelectOrderByNumber, db::Params::Of(order_number, organization_id));
  }

  // A count yields a row even when nothing matches, so an unused number is an ordinary false and
  // not an error about a missing row.
  Result<bool> ExistsByOrderNumber(db::Executor& ex, const util::Uuid& organization_id,
                                   const std::string& order_number) const override {
    auto row = ex.QueryOne(kCountOrdersByNumber, db::Params::Of(order_number, organization_id));
    if (!row) return Fail(row.error());
    return db::GetInt((*row)[0]) > 0;
  }

  Result<std::string> GetNextOrderNumber(db::Executor& ex, const util::Uuid& organization_id,
                                         const util::Uuid& outlet_id) const override {
    // The month is that of the service's own clock and time zone, read once.
    const std::time_t now = std::time(nullptr);
    // localtime_r fills this local variable, so threads asking for numbers at the same time do not
    // overwrite each other's date. The year is counted from 1900 and the month from 0: 124 and 2
    // stand for 2024 and 3.
    std::tm local{};
    localtime_r(&now, &local);
    return GetNextOrderNumberInMonth(ex, organization_id, outlet_id, local.tm_year + 1900,
                                     local.tm_mon + 1);
  }

  // Raises the counter and formats its new value. The fresh id is used only when the month's row
  // is created; an existing row keeps its own. In a transaction the counter row stays locked until
  // the end, so other calls for the same outlet and month wait, and a rollback also gives the
  // number back.
  Result<std::string> GetNextOrderNumberInMonth(db::Executor& ex, const util::Uuid& organization_id,
                                                const util::Uuid& outlet_id, int year,
                                                int month) const override {
    auto row = ex.QueryOne(kNextOrderSequence,
                           db::Params::Of(util::Uuid::NewV4(), organization_id, outlet_id,
                                          int64_t{year}, int64_t{month}, util::Now()));
    if (!row) return Fail(row.error());
    return FormatOrderNumber(year, month, db::GetInt((*row)[0]));
  }

  // Writes the status as given, without looking at the current one; whether the change is allowed
  // has to be decided before the call.
  Status UpdateStatus(db::Executor& ex, const util::Uuid& id, const util::Uuid& organization_id,
                      const std::string& status) const override {
    return DoneOne(ex.ExecAffected(kUpdateOrderStatus,
                                   db::Params::Of(id, organization_id, status, util::Now())));
  }

  // The order status is free text from the caller, while the payment status is an enum turned to
  // text here.
  Status UpdateStatuses(db::Executor& ex, const util::Uuid& id, const util::Uuid& organization_id,
                        const std::string& status,
                        entities::OrderPaymentStatus payment_status) const override {
    return DoneOne(ex.ExecAffected(
        kUpdateOrderStatuses,
        db::Params::Of(id, organization_id, status, ToText(payment_status), util::Now())));
  }

  Status UpdatePaymentStatus(db::Executor& ex, const util::Uuid& id,
                             const util::Uuid& organization_id,
                             entities::OrderPaymentStatus payment_status) const override {
    return DoneOne(
        ex.ExecAffected(kUpdateOrderPaymentStatus,
                        db::Params::Of(id, organization_id, ToText(payment_status), util::Now())));
  }

  // Takes no lock itself. Before a write that depends on what is read, the order must already be
  // locked by the caller's transaction.
  Result<entities::Order> GetByIDInAnyOrganization(db::Executor& ex,
                                                   const util::Uuid& id) const override {
    return QueryOrder(ex, kSelectOrderByIDInAnyOrganization, db::Params::Of(id));
  }

  // Sends the difference and not the new sum, so amounts added by separate calls add up even if
  // the caller's copy of the order is old.
  Status AddRefundAmount(db::Executor& ex, const util::Uuid& id, double amount) const override {
    return DoneOne(ex.ExecAffected(kAddOrderRefundAmount, db::Params::Of(id, amount, util::Now())));
  }

  // Overwrites whatever is stored, so `amount` must be the full refund of the order so far and not
  // just the latest part.
  Status SetRefundAmount(db::Executor& ex, const util::Uuid& id, double amount) const override {
    return DoneOne(ex.ExecAffected(kSetOrderRefundAmount, db::Params::Of(id, amount, util::Now())));
  }

  // Uses only the id and the four totals of `order`; other changes made to the object are not
  // saved. The object is const, so its updated_at does not follow the time written to the row.
  Status UpdateTotals(db::Executor& ex, const entities::Order& order) const override {
    return DoneOne(ex.ExecAffected(
        kUpdateOrderTotals, db::Params::Of(order.id, order.subtotal, order.total_cost,
                                           order.tax_amount, order.total_amount, util::Now())));
  }

  // Changes the order's row and nothing else: its lines are voided through the order item
  // repository.
  Status VoidOrderWithStatus(db::Executor& ex, const util::Uuid& id, const std::string& status,
                             const std::string& reason, const util::Uuid& user_id) const override {
    return DoneOne(ex.ExecAffected(kVoidOrderWithStatus,
                                   db::Params::Of(id, status, reason, util::Now(), user_id)));
  }

  Status VoidOrder(db::Executor& ex, const util::Uuid& id, const std::string& reason,
                   const util::Uuid& user_id) const override {
    return DoneOne(ex.ExecAffected(kVoidOrder, db::Params::Of(id, reason, util::Now(), user_id)));
  }

  // Repeating the call replaces the reason, time and user of the earlier refund, so the row
  // describes the latest one.
  Status RefundOrder(db::Executor& ex, const util::Uuid& id, const std::string& reason,
                     const util::Uuid& user_id) const override {
    return DoneOne(ex.ExecAffected(kRefundOrder, db::Params::Of(id, reason, util::Now(), user_id)));
  }
};

// Hands out the implementation as its interface, which keeps the class private to this source
// file; the caller owns the object.
std::unique_ptr<OrderRepository> NewOrderRepository() {
  return std::make_unique<OrderRepositoryImpl>();
}

}  // namespace korvel::repository
