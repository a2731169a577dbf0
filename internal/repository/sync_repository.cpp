/*
 * Runs the SQL that lets a batch of sales be checked before it is written and lets two submissions
 * of one order be told apart. Taken and References look up the ids of a whole batch in one
 * statement each. Claim then inserts an order's sync record inside that order's transaction; when
 * it answers false, Get can read the record that was there first. The repository holds no state,
 * so what one call sees of another's writes depends on the executor passed in.
 */
#include "internal/repository/sync_repository.h"

#include <string>

#include "internal/db/records.h"

namespace korvel::repository {

namespace {

using entities::OrderSync;

// Synced orders by their record; the others (an id the order routes gave out, which a till
// could only send by mistake) by the order itself; payments with their order's organization
// (the copy on the row, or the order's for a row written before the copy was kept). One
// statement, so that one snapshot sees a sale's order and payments together or not at all.
constexpr db::Statement kTakenIDs{
    "order_syncs_taken_ids",
    "SELECT 'order' AS kind, s.order_id AS id, s.organization_id, s.digest, "
    "s.late_for_session, NULL::uuid AS order_id "
    "FROM order_syncs s WHERE s.order_id = ANY($1::uuid[]) "
    "UNION ALL SELECT 'order', o.id, o.organization_id, NULL, false, NULL FROM orders o "
    "WHERE o.id = ANY($1::uuid[]) "
    "AND NOT EXISTS (SELECT 1 FROM order_syncs s WHERE s.order_id = o.id) "
    "UNION ALL SELECT 'payment', p.id, COALESCE(p.organization_id, o.organization_id), NULL, "
    "false, p.order_id FROM payments p LEFT JOIN orders o ON o.id = p.order_id "
    "WHERE p.id = ANY($2::uuid[])"};

// One row of kTakenIDs.
struct TakenRow {
  std::string kind;
  util::Uuid id;
  util::Uuid organization_id;
  // Empty on payment rows and on orders that have no sync record.
  std::optional<std::string> digest;
  bool late_for_session = false;
  // Set by the payment branch; both order branches select NULL here.
  std::optional<util::Uuid> order_id;
  static constexpr const char* TableName() { return "the taken ids"; }
  // The names must match the first SELECT of kTakenIDs, because a UNION takes its column names
  // from its first branch.
  static constexpr auto Fields() {
    using R = TakenRow;
    return std::tuple{fields::Column("kind", &R::kind),
                      fields::Column("id", &R::id),
                      fields::Column("organization_id", &R::organization_id),
                      fields::Column("digest", &R::digest),
                      fields::Column("late_for_session", &R::late_for_session),
                      fields::Column("order_id", &R::order_id)};
  }
};

// The branches must return the same five columns, so kinds without a tax rate, outlet or status
// fill in 0 or NULL. The casts in the first branch give the NULL columns their types. Every branch
// filters on the organization in $1, so a foreign id simply yields no row.
constexpr db::Statement kReferences{
    "order_syncs_references",
    "SELECT 'outlet' AS kind, id, tax_rate, NULL::uuid AS outlet_id, NULL::text AS status "
    "FROM outlets WHERE id = ANY($2::uuid[]) AND organization_id = $1 "
    "UNION ALL SELECT 'customer', id, 0, NULL, NULL FROM customers "
    "WHERE id = ANY($3::uuid[]) AND organization_id = $1 "
    "UNION ALL SELECT 'payment_method', id, 0, NULL, NULL FROM payment_methods "
    "WHERE id = ANY($4::uuid[]) AND organization_id = $1 "
    "UNION ALL SELECT 'register_session', id, 0, outlet_id, status FROM register_sessions "
    "WHERE id = ANY($5::uuid[]) AND organization_id = $1"};

std::string ClaimSql() {
  std::string sql = db::InsertSql<OrderSync>();
  // PostgreSQL wants ON CONFLICT before RETURNING, so the clause goes in at that point. InsertSql
  // must therefore contain " RETURNING " with both spaces; if the search found nothing, insert
  // would throw std::out_of_range during start-up.
  sql.insert(sql.find(" RETURNING "), " ON CONFLICT (order_id) DO NOTHING");
  return sql;
}
const db::ComposedStatement kClaim{"order_syncs_claim", ClaimSql()};

const db::ComposedStatement kSelectSync{
    "order_syncs_select",
    "SELECT " + OrderSync::kColumns + " FROM order_syncs WHERE order_id = $1"};

constexpr db::Statement kMarkLate{
    "order_syncs_mark_late", "UPDATE order_syncs SET late_for_session = true WHERE order_id = $1"};

class SyncRepositoryImpl final : public SyncRepository {
 public:
  Result<TakenIDs> Taken(db::Executor& ex, const std::vector<util::Uuid>& order_ids,
                         const std::vector<util::Uuid>& payment_ids) const override {
    TakenIDs out;
    // Both lists must be empty to skip the query; a batch with only payments still has to be
    // looked up.
    if (order_ids.empty() && payment_ids.empty()) return out;
    KORVEL_TRY(auto rows,
               db::ReadRows<TakenRow>(ex.Exec(kTakenIDs, db::Params::Of(order_ids, payment_ids))));
    for (auto& row : rows) {
      if (row.kind == "payment") {
        // A payment row without an order is reported with a default Uuid as its order id.
        out.payments.push_back({row.id, row.order_id.value_or(util::Uuid{}), row.organization_id});
      } else {
        out.orders.push_back(
            {row.id, row.organization_id, std::move(row.digest), row.late_for_session});
      }
    }
    return out;
  }

  Result<std::vector<SyncReference>> References(db::Executor& ex, const util::Uuid& organization_id,
                                                const SyncReferenceIDs& ids) const override {
    // Ids that were not found are just absent and the rows have no set order, so a caller matches
    // them by kind and id together.
    return db::ReadRows<SyncReference>(
        ex.Exec(kReferences, db::Params::Of(organization_id, ids.outlets, ids.customers,
                                            ids.payment_methods, ids.register_sessions)));
  }

  Result<bool> Claim(db::Executor& tx, const OrderSync& record) const override {
    KORVEL_TRY(auto rows, tx.Exec(kClaim, db::InsertParams(record)));
    // DO NOTHING returns no row when the order id already has a record, so an empty result means
    // "already claimed" and is not an error.
    return !rows.empty();
  }

  Result<OrderSync> Get(db::Executor& ex, const util::Uuid& order_id) const override {
    return db::ReadOne<OrderSync>(ex.QueryOne(kSelectSync, db::Params::Of(order_id)));
  }

  Status MarkLateForSession(db::Executor& tx, const util::Uuid& order_id) const override {
    // The number of changed rows is not looked at, so an order id without a record also ends in
    // success. Repeating the call leaves the mark set.
    KORVEL_CHECK(tx.Exec(kMarkLate, db::Params::Of(order_id)));
    return {};
  }
};

}  // namespace

std::unique_ptr<SyncRepository> NewSyncRepository() {
  return std::make_unique<SyncRepositoryImpl>();
}

}  // namespace korvel::repository
