/*
 * Takes a batch of sales that tills made offline and writes each as an order with its lines,
 * payments and journal records. The batch's ids are looked up together first; then each sale, in
 * request order, is answered from those lookups, refused, or planned in memory and written in its
 * own transaction. The lookups are updated as sales are written, so a repeat later in the same
 * batch is recognized. A digest of the sale tells a repeated submission from a different sale
 * under the same id. Finally the stored orders are read back and the reply is put together in
 * request order.
 */
#include "internal/processor/sync_processor.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "internal/constants/enums.h"
#include "internal/constants/sync_codes.h"
#include "internal/entities/order.h"
#include "internal/mappers/order_mapper.h"
#include "internal/processor/catalog_price.h"
#include "internal/processor/settlement_journal.h"
#include "internal/util/money.h"

namespace korvel::processor {

namespace {

namespace c = constants;
using repository::SyncReference;

// How far from the server's clock a sale's time may lie: a till offline for up to a month,
// and one whose clock runs a little ahead.
constexpr auto kOldestSale = std::chrono::days(30);
constexpr auto kNewestSale = std::chrono::minutes(5);

constexpr const char* kOrderIDTaken = "order id already used with different content";
constexpr const char* kPaymentIDTaken = "payment id already used with different content";
// Another organization's ids are refused without telling whose they are.
constexpr const char* kOrderIDUnavailable = "order id is not available";
constexpr const char* kPaymentIDUnavailable = "payment id is not available";

models::SyncError Rejection(const char* code, std::string message) {
  return models::SyncError{code, std::move(message)};
}

// What the batch's reads found, by id.
struct Known {
  // The order and payment ids may belong to another organization, while the maps below them hold
  // only the caller's own records. Sync adds to these two maps as it writes sales.
  std::unordered_map<util::Uuid, repository::TakenOrderID> orders;
  std::unordered_map<util::Uuid, repository::TakenPaymentID> payments;
  std::unordered_map<util::Uuid, entities::Product> products;
  std::unordered_map<util::Uuid, entities::ProductVariant> variants;
  std::unordered_map<util::Uuid, SyncReference> outlets;
  std::unordered_map<util::Uuid, SyncReference> customers;
  std::unordered_map<util::Uuid, SyncReference> methods;
  std::unordered_map<util::Uuid, SyncReference> sessions;
};

// A sale checked against the catalog and the organization's records, ready to be written.
struct Plan {
  // The order number and the lines' order id are still missing here; Write fills them in inside
  // the transaction.
  entities::Order order;
  std::vector<entities::OrderItem> items;
  // True when the sale names a session that is no longer open; the order then carries no session.
  bool late_for_session = false;
};

// What became of one sale.
struct Outcome {
  // One of the kSyncCreated, kSyncAlreadySynced and kSyncRejected values; Reply counts and fills
  // its results by it.
  std::string result;
  bool late_for_session = false;
  std::optional<models::SyncError> error;
};

// The outcome of a sale's transaction: written, or found written by another submission.
struct Written {
  bool late_for_session = false;
  // The stored sync record when the order id was already claimed; Sync then compares digests
  // instead of reporting a new sale.
  std::optional<entities::OrderSync> found;
};

template <class T>
void Add(std::vector<T>& ids, const T& id) {
  ids.push_back(id);
}

// The index counts from zero, so the third line of a sale is named items[2].
std::string Position(const char* list, size_t i) {
  return std::string(list) + "[" + std::to_string(i) + "]";
}

// The calendar month of the time on the service's own clock and time zone, as order numbers
// are counted.
std::pair<int, int> LocalMonth(util::Time t) {
  const std::time_t seconds =
      std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
  std::tm local{};
  localtime_r(&seconds, &local);
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become {2024, 1}. The zone matters at
  // the month's edge: 23:30 UTC on 31 January is already February for a service running at UTC+1.
  return {local.tm_year + 1900, local.tm_mon + 1};
}

// The units each line did not get from the stock, by the ledger rows of its sale: a row records
// the units sold and the change really made.
std::vector<std::pair<util::Uuid, int64_t>> Shortfalls(
    const std::vector<entities::InventoryMovement>& sale_rows) {
  std::vector<std::pair<util::Uuid, int64_t>> out;
  for (const auto& row : sale_rows) {
    // Sale rows carry negative changes: 5 units sold with only 3 taken from stock is -3 - (-5) = 2
    // missing. A row without an applied quantity counts as fully covered, since the difference is
    // then 0.
    const int64_t missing = row.applied_quantity.value_or(row.quantity) - row.quantity;
    const auto& metadata = row.metadata.Value();
    // Rows that cannot be tied to an order line are passed over, as are those whose line id does
    // not parse below.
    if (missing <= 0 || !metadata || !metadata->contains("order_item_id")) continue;
    auto item = util::Uuid::Parse((*metadata)["order_item_id"].get<std::string>());
    if (item) out.emplace_back(*item, missing);
  }
  return out;
}

// Keeps only references to its repositories and database; what a batch has learned lives in the
// Known of that one SyncOrders call, so calls share nothing through this object.
class SyncProcessorImpl final : public SyncProcessor {
 public:
  SyncProcessorImpl(const repository::SyncRepository& syncs,
                    const repository::OrderRepository& orders,
                    const repository::OrderItemRepository& items,
                    const repository::PaymentRepository& payments,
                    const repository::ProductRepository& products,
                    const repository::ProductVariantRepository& variants,
                    const repository::JournalRepository& journal, db::Database& database)
      : syncs_(syncs),
        orders_(orders),
        items_(items),
        payments_(payments),
        products_(products),
        variants_(variants),
        journal_(journal),
        db_(database) {}

  Result<models::SyncOrdersResponse> SyncOrders(
      const appcontext::ContextInfo& ctx,
      const std::vector<models::SyncEntry>& entries) const override {
    // Read once, so that the whole batch is measured against the same time window however long the
    // writes take.
    const util::Time now = util::Now();
    KORVEL_TRY(Known known, ReadKnown(ctx.OrganizationID, entries));
    std::vector<Outcome> outcomes;
    outcomes.reserve(entries.size());
    for (const auto& entry : entries) {
      // A failure here ends the request, but sales written before it stay committed, each in its
      // own transaction. When the till sends the batch again they are answered as already synced.
      KORVEL_TRY(Outcome outcome, Sync(ctx, entry, now, known));
      outcomes.push_back(std::move(outcome));
    }
    return Reply(ctx, entries, outcomes);
  }

 private:
  // Every id the batch names, read in a fixed number of statements.
  Result<Known> ReadKnown(const util::Uuid& organization_id,
                          const std::vector<models::SyncEntry>& entries) const {
    // Ids named by several sales are kept as often as they occur; the maps filled below hold each
    // id once.
    std::vector<util::Uuid> order_ids, payment_ids, product_ids, variant_ids;
    repository::SyncReferenceIDs references;
    for (const auto& entry : entries) {
      // An entry refused beforehand may carry no sale and so names nothing to look up.
      if (!entry.sale) continue;
      const auto& sale = entry.sale->body;
      Add(order_ids, entry.id);
      Add(references.outlets, sale.outlet_id);
      if (sale.customer_id) Add(references.customers, *sale.customer_id);
      if (sale.register_session_id) Add(references.register_sessions, *sale.register_session_id);
      for (const auto& line : sale.items) {
        Add(product_ids, line.product_id);
        if (line.variant_id) Add(variant_ids, *line.variant_id);
      }
      for (const auto& payment : sale.payments) {
        Add(payment_ids, payment.id);
        Add(references.payment_methods, payment.payment_method_id);
      }
    }
    Known known;
    // Each entry with a sale adds its order id, so an empty list means there is nothing to check
    // and no statement is run.
    if (order_ids.empty()) return known;
    // This read is not limited to the organization, unlike the ones below. An id taken elsewhere
    // must be found too, since it cannot be used again; the organization stored with it decides
    // how the refusal is worded.
    KORVEL_TRY_WRAP(auto taken, syncs_.Taken(db_, order_ids, payment_ids),
                    "failed to read the sales' ids");
    for (auto& o : taken.orders) known.orders.emplace(o.id, std::move(o));
    for (auto& p : taken.payments) known.payments.emplace(p.id, std::move(p));
    KORVEL_TRY_WRAP(auto products,
                    products_.GetByIDsInOrganization(db_, organization_id, product_ids),
                    "failed to read products");
    for (auto& p : products) known.products.emplace(p.id, std::move(p));
    if (!variant_ids.empty()) {
      KORVEL_TRY_WRAP(auto variants,
                      variants_.GetByIDsInOrganization(db_, organization_id, variant_ids),
                      "failed to read product variants");
      for (auto& v : variants) known.variants.emplace(v.id, std::move(v));
    }
    KORVEL_TRY_WRAP(auto found, syncs_.References(db_, organization_id, references),
                    "failed to read the records the sales name");
    for (auto& r : found) {
      // References come back as one mixed list and are sorted by kind; whatever is not an outlet,
      // customer or payment method lands among the sessions.
      auto& by_id = r.kind == "outlet"           ? known.outlets
                    : r.kind == "customer"       ? known.customers
                    : r.kind == "payment_method" ? known.methods
                                                 : known.sessions;
      // Copied first, so that the map key does not depend on a record that is being moved from.
      const util::Uuid id = r.id;
      by_id.emplace(id, std::move(r));
    }
    return known;
  }

  // One sale: answered from what is known, or written. Fails only when the database cannot be
  // reached.
  Result<Outcome> Sync(const appcontext::ContextInfo& ctx, const models::SyncEntry& entry,
                       util::Time now, Known& known) const {
    auto rejected = [](models::SyncError error) {
      return Outcome{c::kSyncRejected, false, std::move(error)};
    };
    // Must come before the sale is dereferenced: only an entry without a refusal is taken to hold
    // a sale.
    if (entry.refused) return rejected(*entry.refused);
    const models::SyncSale& sale = *entry.sale;
    const util::Uuid& organization_id = ctx.OrganizationID;
    // A sale handed in before is answered so whenever it comes back, window or not.
    if (auto taken = known.orders.find(entry.id); taken != known.orders.end()) {
      return SeenBefore(taken->second, organization_id, sale.digest);
    }
    // Both ends are included. With the server at 12:00 on 31 March, sales from 12:00 on 1 March up
    // to 12:05 on 31 March are accepted.
    if (sale.occurred_at < now - kOldestSale || sale.occurred_at > now + kNewestSale) {
      return rejected(Rejection(c::kSyncOutsideWindow,
                                "occurred_at must lie within the 30 days before the server's "
                                "clock and at most 5 minutes after it"));
    }
    // The order id is new at this point, so a payment id already taken cannot be a repeat of this
    // sale, whichever organization holds it. The first such payment is the one named in the
    // refusal.
    for (size_t i = 0; i < sale.body.payments.size(); ++i) {
      auto taken = known.payments.find(sale.body.payments[i].id);
      if (taken == known.payments.end()) continue;
      const bool own = taken->second.organization_id == organization_id;
      return rejected(Rejection(
          c::kSyncIdConflict,
          Position("payments", i) + ": " + (own ? kPaymentIDTaken : kPaymentIDUnavailable)));
    }
    auto plan = PlanSale(ctx, entry.id, sale, known);
    if (!plan) return rejected(std::move(plan.error()));

    auto written = Write(ctx, sale, *plan);
    if (!written) {
      const Error& err = written.error();
      // An unreachable database fails the whole request so that the till can send it again;
      // another error rejects this sale alone and the batch goes on.
      if (err.kind == ErrorKind::kUnavailable) return Fail(err);
      return rejected(WriteFailure(err));
    }
    // Another submission wrote this id after the batch's reads. Its record is added to the known
    // orders, so that a further entry with the same id is answered without a new transaction.
    if (written->found) {
      repository::TakenOrderID taken{entry.id, written->found->organization_id,
                                     written->found->digest, written->found->late_for_session};
      known.orders.emplace(entry.id, taken);
      return SeenBefore(taken, organization_id, sale.digest);
    }
    // Later sales of the request see this one as any sale handed in before.
    known.orders.emplace(entry.id, repository::TakenOrderID{entry.id, organization_id, sale.digest,
                                                            written->late_for_session});
    for (const auto& payment : sale.body.payments) {
      known.payments.emplace(payment.id,
                             repository::TakenPaymentID{payment.id, entry.id, organization_id});
    }
    return Outcome{c::kSyncCreated, written->late_for_session, std::nullopt};
  }

  static Outcome SeenBefore(const repository::TakenOrderID& taken,
                            const util::Uuid& organization_id, const std::string& digest) {
    if (taken.organization_id != organization_id) {
      return Outcome{c::kSyncRejected, false, Rejection(c::kSyncIdConflict, kOrderIDUnavailable)};
    }
    // An order stored without a digest matches nothing, so reusing its id is a conflict. The late
    // mark is the stored one, which gives a repeat the same answer as the first submission.
    if (taken.digest && *taken.digest == digest) {
      return Outcome{c::kSyncAlreadySynced, taken.late_for_session, std::nullopt};
    }
    return Outcome{c::kSyncRejected, false, Rejection(c::kSyncIdConflict, kOrderIDTaken)};
  }

  // A failed write of a sale: an id that a sale written meanwhile took, or the database's
  // reason.
  static models::SyncError WriteFailure(const Error& err) {
    // Reached when the id was free at the batch's reads but taken by the time of the insert. Only
    // the constraint's name is looked at, so the answer does not say who holds the id.
    if (err.IsUniqueViolation() && err.constraint == "payments_pkey") {
      return Rejection(c::kSyncIdConflict, kPaymentIDUnavailable);
    }
    if (err.IsUniqueViolation() && err.constraint == "orders_pkey") {
      return Rejection(c::kSyncIdConflict, kOrderIDUnavailable);
    }
    return Rejection(c::kSyncOrderFailed, err.message);
  }

  // The order and its lines as the sale gives them, checked against the organization's
  // records, the catalog and the payments' sum.
  std::expected<Plan, models::SyncError> PlanSale(const appcontext::ContextInfo& ctx,
                                                  const util::Uuid& id,
                                                  const models::SyncSale& sale,
                                                  const Known& known) const {
    using Refused = std::unexpected<models::SyncError>;
    auto unknown = [](std::string what) {
      return Refused(Rejection(c::kSyncUnknownReference, std::move(what)));
    };
    const auto& body = sale.body;
    // Planning reads no database, only what ReadKnown found within the organization. A record of
    // another organization is therefore reported as not found, just like a missing one.
    auto outlet = known.outlets.find(body.outlet_id);
    if (outlet == known.outlets.end()) {
      return unknown("outlet " + body.outlet_id.ToString() + " not found");
    }
    if (body.customer_id && !known.customers.contains(*body.customer_id)) {
      return unknown("customer " + body.customer_id->ToString() + " not found");
    }
    Plan plan;
    entities::Order& order = plan.order;
    if (body.register_session_id) {
      auto session = known.sessions.find(*body.register_session_id);
      if (session == known.sessions.end()) {
        return unknown("register session " + body.register_session_id->ToString() + " not found");
      }
      // Checked before the status, so a session of another outlet is refused even when it is
      // closed.
      if (session->second.outlet_id != body.outlet_id) {
        return Refused(Rejection(c::kSyncReferenceMismatch,
                                 "register session " + body.register_session_id->ToString() +
                                     " belongs to another outlet"));
      }
      // A closed session does not refuse the sale: the order goes in without a session and is
      // marked late, because the session's figures are already settled. An open one may still
      // close before the write, which Write handles.
      if (session->second.status == "open") {
        order.register_session_id = body.register_session_id;
      } else {
        plan.late_for_session = true;
      }
    }

    double subtotal = 0;
    double cost = 0;
    plan.items.reserve(body.items.size());
    for (size_t i = 0; i < body.items.size(); ++i) {
      const auto& line = body.items[i];
      const std::string at = Position("items", i) + ": ";
      auto product = known.products.find(line.product_id);
      if (product == known.products.end()) {
        return unknown(at + "product " + line.product_id.ToString() + " not found");
      }
      const entities::ProductVariant* variant = nullptr;
      if (line.variant_id) {
        auto found = known.variants.find(*line.variant_id);
        if (found == known.variants.end()) {
          return unknown(at + "product variant " + line.variant_id->ToString() + " not found");
        }
        // Both ids exist, but the pair must match too, or the line would combine one product with
        // another's variant price and cost.
        if (found->second.product_id != line.product_id) {
          return Refused(Rejection(c::kSyncReferenceMismatch, at + "product variant " +
                                                                  line.variant_id->ToString() +
                                                                  " does not belong to product " +
                                                                  line.product_id.ToString()));
        }
        variant = &found->second;
      }
      const CatalogPrice catalog = CatalogPriceOf(product->second, variant);
      const double price = line.unit_price.value_or(0);
      const auto quantity = static_cast<double>(line.quantity);
      entities::OrderItem& item = plan.items.emplace_back();
      item.product_id = line.product_id;
      item.product_variant_id = line.variant_id;
      item.quantity = line.quantity;
      item.unit_price = price;
      item.total_price = price * quantity;
      // The cost comes from the catalog as read for this batch, while the price is the one the
      // till charged.
      item.unit_cost = catalog.cost;
      item.total_cost = catalog.cost * quantity;
      // Set only when the charged price differs in whole cents: sold at 4.50 against a catalog
      // price of 5.00 it records 5.00, and with equal prices it stays unset.
      if (util::Cents(price) != util::Cents(catalog.price)) item.catalog_unit_price = catalog.price;
      if (line.modifiers) item.modifiers = entities::Modifiers(*line.modifiers);
      item.notes = line.notes;
      item.status = entities::OrderItemStatus::kPending;
      item.created_at = sale.occurred_at;
      // Multiplies and adds with a single rounding: 3 units at 2.50 on a subtotal of 10.00 give
      // 17.50.
      subtotal = std::fma(quantity, price, subtotal);
      cost = std::fma(quantity, catalog.cost, cost);
    }

    // The till's tax and discount are what the customer paid; without a tax the outlet's rate
    // gives it, as at the till.
    const double tax = body.tax_amount.value_or(subtotal * outlet->second.tax_rate);
    const double discount = body.discount_amount.value_or(0);
    order.id = id;
    order.organization_id = ctx.OrganizationID;
    order.outlet_id = body.outlet_id;
    order.user_id = ctx.UserID;
    order.customer_id = body.customer_id;
    order.table_number = body.table_number;
    order.order_type = body.order_type;
    order.status = c::kOrderStatusPending;
    order.subtotal = subtotal;
    order.tax_amount = tax;
    order.discount_amount = discount;
    order.total_amount = subtotal + tax - discount;
    order.total_cost = cost;
    // Pending even for a sale paid in full, since the payments are written after the order, in
    // Write.
    order.payment_status = entities::OrderPaymentStatus::kPending;
    order.created_at = sale.occurred_at;
    // An empty receipt number is treated as none.
    if (body.offline_receipt_number && !body.offline_receipt_number->empty()) {
      order.offline_receipt_number = body.offline_receipt_number;
    }
    // The sum is tested before the discount, so a discount cannot hide a value too large to store:
    // 99999990.00 plus 20.00 tax is refused even if a discount of 50.00 would bring the total back
    // in range.
    if (!util::FitsMoneyColumn(subtotal) || !util::FitsMoneyColumn(subtotal + tax) ||
        !util::FitsMoneyColumn(cost)) {
      return Refused(Rejection(c::kSyncInvalidOrder, "order total cannot exceed 99999999.99"));
    }
    // Compared in whole cents, with the sum in the wider type. On 17.50 plus 3.50 tax a discount
    // of 21.00 passes and leaves a total of 0, while 21.01 is refused.
    if (static_cast<util::WideCents>(util::Cents(discount)) >
        static_cast<util::WideCents>(util::Cents(subtotal)) + util::Cents(tax)) {
      return Refused(
          Rejection(c::kSyncInvalidOrder, "discount amount cannot exceed the order total"));
    }

    // Each payment within what the ones before it left to pay, in whole cents.
    util::WideCents paid = 0;
    for (size_t i = 0; i < body.payments.size(); ++i) {
      const auto& payment = body.payments[i];
      const std::string at = Position("payments", i) + ": ";
      if (!known.methods.contains(payment.payment_method_id)) {
        return unknown(at + "payment method " + payment.payment_method_id.ToString() +
                       " not found");
      }
      // On a total of 21.00 a first payment of 15.00 leaves 600 cents; a second of 6.00 passes and
      // one of 6.01 is refused as payments[1]. Paying less than the total is accepted.
      if (util::Cents(order.total_amount) - paid < util::Cents(payment.amount)) {
        return Refused(
            Rejection(c::kSyncPaymentRefused, at + "payment amount exceeds remaining balance"));
      }
      paid += util::Cents(payment.amount);
    }
    return plan;
  }

  // The sale's transaction: its sync record first (so that a second submission waits for this
  // one and then finds the record), the number, the order and its lines, each payment with its
  // journal record, and the lines the stock could not cover.
  Result<Written> Write(const appcontext::ContextInfo& ctx, const models::SyncSale& sale,
                        Plan& plan) const {
    entities::Order& order = plan.order;
    const util::Uuid id = order.id;
    entities::OrderSync record;
    record.order_id = id;
    record.organization_id = ctx.OrganizationID;
    record.digest = sale.digest;
    record.occurred_at = sale.occurred_at;
    record.late_for_session = plan.late_for_session;
    record.synced_by = ctx.UserID;
    record.synced_at = util::Now();
    // The month of the sale, not of its arrival: a sale of 31 January handed in on 2 February is
    // numbered within January.
    const auto [year, month] = LocalMonth(sale.occurred_at);
    return db_.InTransaction([&](db::Tx& tx) -> Result<Written> {
      Written out;
      out.late_for_session = plan.late_for_session;
      KORVEL_TRY(const bool claimed, syncs_.Claim(tx, record));
      // Nothing else is written for a sale already claimed; the stored record goes back to Sync,
      // which compares the digests.
      if (!claimed) {
        KORVEL_TRY(out.found, syncs_.Get(tx, id));
        return out;
      }
      // Drawn only after the claim succeeded, so a repeated submission does not ask for a number.
      KORVEL_TRY_WRAP(order.order_number,
                      orders_.GetNextOrderNumberInMonth(tx, order.organization_id, order.outlet_id,
                                                        year, month),
                      "failed to generate order number");
      auto created = orders_.Create(tx, order);
      // The session closed since it was read: the order goes in without it.
      if (!created && order.register_session_id && created.error().IsNotFound()) {
        // Retried only when a session was attached and the error is a not-found one; other
        // failures end the transaction below. The retry runs in the same transaction and so relies
        // on that error leaving it usable.
        order.register_session_id.reset();
        out.late_for_session = true;
        // The record was claimed as not late, so it is corrected here; otherwise a repeat of the
        // sale would be answered without the late mark.
        KORVEL_CHECK(syncs_.MarkLateForSession(tx, id));
        created = orders_.Create(tx, order);
      }
      // Tests the first attempt or, when there was one, the retry.
      KORVEL_CHECK_WRAP(created, "failed to create order");
      // The lines go in before the payments, because the stock rows that come back with a payment
      // refer to them by order_item_id.
      for (auto& item : plan.items) item.order_id = order.id;
      KORVEL_CHECK_WRAP(items_.CreateMany(tx, plan.items), "failed to create order item");

      // What the payments before the current one add up to, raised only after each is recorded:
      // payments of 15.00 and 6.00 are passed 0 and 15.00.
      double paid = 0;
      std::vector<entities::InventoryMovement> sale_rows;
      for (const auto& payment : sale.body.payments) {
        models::CreatePaymentRequest req;
        req.order_id = order.id;
        req.payment_method_id = payment.payment_method_id;
        req.amount = payment.amount;
        const repository::HandedInPayment handed_in{payment.id, sale.occurred_at};
        KORVEL_TRY(auto settled, payments_.CreateHandedInPayment(
                                     tx, req, order, paid, order.register_session_id, handed_in));
        // Written on the same transaction, so a journal failure undoes the whole sale. The time of
        // sale is passed along because the record is made later than the sale.
        KORVEL_CHECK(journal_.Payment(tx, settled.payment, ctx.UserID, sale.occurred_at));
        paid += payment.amount;
        for (auto& row : settled.sale_rows) sale_rows.push_back(std::move(row));
      }
      // Runs once, after the last payment, on the rows gathered from them all. A sale without
      // payments has no rows and so no shortfalls to mark.
      KORVEL_CHECK_WRAP(items_.MarkStockShortfalls(tx, Shortfalls(sale_rows)),
                        "failed to mark the lines the stock did not cover");
      return out;
    });
  }

  // The results in request order, each written or found order as stored.
  Result<models::SyncOrdersResponse> Reply(const appcontext::ContextInfo& ctx,
                                           const std::vector<models::SyncEntry>& entries,
                                           const std::vector<Outcome>& outcomes) const {
    std::vector<util::Uuid> stored_ids;
    std::unordered_set<util::Uuid> seen;
    for (size_t i = 0; i < entries.size(); ++i) {
      // A sale sent twice in the batch is fetched once, yet still gets a result for each entry.
      // Rejected ids are left out, so an order that merely shares the id is not returned.
      if (outcomes[i].result != c::kSyncRejected && seen.insert(entries[i].id).second) {
        stored_ids.push_back(entries[i].id);
      }
    }
    // Runs after the sales' transactions have ended; a failure here fails the reply but does not
    // undo the orders, and a repeat finds them as already synced.
    KORVEL_TRY_WRAP(auto stored, orders_.GetManyWithRelations(db_, stored_ids, ctx.OrganizationID),
                    "failed to retrieve synced orders");
    std::unordered_map<util::Uuid, models::OrderResponse> by_id;
    for (const auto& order : stored) by_id.emplace(order.id, mappers::OrderWithItemNames(order));

    models::SyncOrdersResponse out;
    out.results.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      const Outcome& outcome = outcomes[i];
      models::SyncOrderResult& result = out.results.emplace_back();
      result.id = entries[i].id;
      result.result = outcome.result;
      result.error = outcome.error;
      if (outcome.result == c::kSyncRejected) {
        ++out.rejected;
        continue;
      }
      // Rejected entries have left the loop by now, so a result other than created is already
      // synced. The three counters together add up to the number of entries.
      ++(outcome.result == c::kSyncCreated ? out.created : out.already_synced);
      // Set only when true; otherwise the field keeps its default.
      if (outcome.late_for_session) result.late_for_session = true;
      // An order that was not read back leaves the result without one, but its outcome stands.
      if (auto it = by_id.find(entries[i].id); it != by_id.end()) result.order = it->second;
    }
    return out;
  }

  // None of these references is owned; the repositories and the database must outlive the
  // processor.
  const repository::SyncRepository& syncs_;
  const repository::OrderRepository& orders_;
  const repository::OrderItemRepository& items_;
  const repository::PaymentRepository& payments_;
  const repository::ProductRepository& products_;
  const repository::ProductVariantRepository& variants_;
  SettlementJournal journal_;
  db::Database& db_;
};

}  // namespace

// The caller owns the returned processor but must keep the arguments alive as long as it is in
// use, since only references to them are stored.
std::unique_ptr<SyncProcessor> NewSyncProcessor(
    const repository::SyncRepository& syncs, const repository::OrderRepository& orders,
    const repository::OrderItemRepository& items, const repository::PaymentRepository& payments,
    const repository::ProductRepository& products,
    const repository::ProductVariantRepository& variants,
    const repository::JournalRepository& journal, db::Database& database) {
  return std::make_unique<SyncProcessorImpl>(syncs, orders, items, payments, products, variants,
                                             journal, database);
}

}  // namespace korvel::processor
