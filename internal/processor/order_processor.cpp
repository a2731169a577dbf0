#include "internal/processor/order_processor.h"

#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "internal/constants/enums.h"
#include "internal/entities/outlet.h"
#include "internal/entities/product.h"
#include "internal/entities/product_variant.h"
#include "internal/mappers/order_mapper.h"
#include "internal/processor/order_pricing.h"
#include "internal/processor/register_session_processor.h"
#include "internal/util/money.h"
#include "internal/util/paging.h"

namespace korvel::processor {

// Order items by id, as one request reads and changes them.
using ItemsByID = std::unordered_map<util::Uuid, entities::OrderItem>;

namespace {

// Client keys replace keys of the same name; an order without metadata gets an empty object
// first.
void MergeMetadata(entities::Order& order, const std::optional<nlohmann::json>& extra) {
  // Metadata that is not a JSON object, such as an array or a string, is ignored without an error,
  // and the order's metadata stays as it was.
  if (!extra || !extra->is_object()) return;
  nlohmann::json& target = order.metadata.Ensure();
  // The merge is one level deep. Stored {"a":1,"b":2} with extra {"b":3} gives {"a":1,"b":3}; a
  // nested object is replaced whole, and a null value is stored as null instead of removing the
  // key.
  for (const auto& [key, value] : extra->items()) target[key] = value;
}

constexpr const char* kCancelled = "cancelled";
constexpr const char* kRefundAboveTotal = "refund amount cannot exceed order total";
// Stands in when a refund request carries no reason; a reason given as an empty string is kept as
// it is.
constexpr const char* kNoReason = "No reason provided";

// The order locked until the transaction ends.
Result<entities::Order> FindOrder(const repository::OrderRepository& orders, db::Executor& tx,
                                  const util::Uuid& id, const util::Uuid& organization_id) {
  // Needs a transaction's executor, since the row lock must still be held when the caller checks
  // the order's state and writes.
  KORVEL_TRY_WRAP(auto order, orders.GetByIDForUpdate(tx, id, organization_id), "order not found");
  return order;
}

// The item a void or refund line names, from the items read for the request; the checks a
// line's item must pass, in their order.
Result<entities::OrderItem*> LineItem(ItemsByID& items, const entities::Order& order,
                                      const util::Uuid& item_id) {
  auto it = items.find(item_id);
  if (it == items.end()) return Fail(Wrap("order item not found", NotFoundError()));
  // The map can hold items of other orders, because rows are also read by the ids the client sent.
  // Such an item gets its own message here, distinct from an unknown id.
  if (it->second.order_id != order.id) return Fail("order item does not belong to this order");
  // The pointer leads into the caller's map, so a change to refund_quantity is seen by a later
  // line naming the same item. It stays valid as long as the map lives and the entry is not
  // erased.
  return &it->second;
}

}  // namespace

class OrderProcessorImpl final : public OrderProcessor {
 public:
  OrderProcessorImpl(const repository::OrderRepository& orders,
                     const repository::OrderItemRepository& items,
                     const repository::PaymentRepository& payments,
                     const repository::ProductRepository& products,
                     const repository::PaymentMethodRepository& methods,
                     const repository::ProductVariantRepository& variants,
                     const repository::OutletRepository& outlets,
                     const repository::CustomerRepository& customers,
                     const repository::JournalRepository& journal,
                     const repository::RegisterSessionRepository& sessions, db::Database& database)
      : orders_(orders),
        items_(items),
        payments_(payments),
        products_(products),
        methods_(methods),
        variants_(variants),
        outlets_(outlets),
        customers_(customers),
        journal_(journal),
        sessions_(sessions),
        db_(database) {}

  Result<models::OrderResponse> CreateOrder(
      const appcontext::ContextInfo& /*ctx*/, const models::CreateOrderRequest& req,
      const util::Uuid& organization_id,
      const TxHookFor<models::OrderResponse>* hook = nullptr) const override {
    // The outlet (and the register session) are checked before a number is drawn, so that
    // requests naming an unknown or foreign outlet, or a session that cannot take the order,
    // leave no counter behind.
    KORVEL_TRY(auto outlet,
               OutletForOrder(organization_id, req.outlet_id, req.register_session_id));
    // Drawn on the pool: the counter commits on its own, before the order is written.
    KORVEL_TRY_WRAP(auto number, orders_.GetNextOrderNumber(db_, organization_id, req.outlet_id),
                    "failed to generate order number");

    KORVEL_TRY(auto priced, PriceLines(db_, products_, variants_, organization_id, util::Uuid(),
                                       req.order_items));

    entities::Order order;
    order.organization_id = organization_id;
    order.outlet_id = req.outlet_id;
    order.user_id = req.user_id;
    order.order_number = number;
    order.table_number = req.table_number;
    order.order_type = req.order_type;
    order.status = constants::kOrderStatusPending;
    order.subtotal = priced.subtotal;
    order.discount_amount = 0;
    KORVEL_CHECK(Recompute(order, outlet.tax_rate));
    order.total_cost = priced.cost;
    order.payment_status = entities::OrderPaymentStatus::kPending;
    order.register_session_id = req.register_session_id;
    if (req.customer_name && !req.customer_name->empty()) {
      order.metadata = entities::Metadata(nlohmann::json{{"customer_name", *req.customer_name}});
    }

    std::optional<models::OrderResponse> reply;
    Status written = db_.RunInTransaction([&](db::Executor& tx) -> Status {
      KORVEL_CHECK(RunClaim(tx, hook));
      if (auto created = orders_.Create(tx, order); !created) {
        // The insert writes nothing once the session has closed since it was checked.
        if (order.register_session_id && created.error().IsNotFound()) {
          return Fail(SessionClosedRefusal());
        }
        return Fail(Wrap("failed to create order", created.error()));
      }
      for (auto& item : priced.items) item.order_id = order.id;
      KORVEL_CHECK_WRAP(items_.CreateMany(tx, priced.items), "failed to create order item");
      if (hook == nullptr) return {};
      // A keyed request stores its reply with the order, so it is read inside the transaction.
      KORVEL_TRY_WRAP(auto stored, orders_.AttachRelations(tx, order, outlet, priced.products),
                      "failed to retrieve created order");
      reply = mappers::OrderWithItemNames(stored);
      return RunComplete(tx, hook, &*reply);
    });
    if (!written) return Fail(written.error());
    if (reply) return std::move(*reply);

    // The order as inserted, with the outlet and products already read for its prices.
    KORVEL_TRY_WRAP(auto stored, orders_.AttachRelations(db_, order, outlet, priced.products),
                    "failed to retrieve created order");
    return mappers::OrderWithItemNames(stored);
  }

  Result<models::AddToOrderResponse> AddToOrder(
      const appcontext::ContextInfo& ctx, const util::Uuid& order_id,
      const models::AddToOrderRequest& req) const override {
    const util::Uuid& organization_id = ctx.OrganizationID;
    models::AddToOrderResponse out;
    // The order row stays locked from the read to the commit, so concurrent additions and
    // updates of one order apply one after the other and none is lost.
    Status written = db_.RunInTransaction([&](db::Executor& tx) -> Status {
      KORVEL_TRY_WRAP(auto order, orders_.GetByIDForUpdate(tx, order_id, organization_id),
                      "order not found");
      if (order.is_void) return Fail("cannot modify voided order");
      if (order.payment_status == entities::OrderPaymentStatus::kCompleted) {
        return Fail("cannot modify fully paid order");
      }
      KORVEL_TRY_WRAP(auto outlet, OwnOutlet(tx, organization_id, order.outlet_id),
                      "outlet not found");
      KORVEL_TRY(auto priced,
                 PriceLines(tx, products_, variants_, organization_id, order.id, req.order_items));

      order.subtotal += priced.subtotal;
      order.total_cost += priced.cost;
      KORVEL_CHECK(Recompute(order, outlet.tax_rate));
      MergeMetadata(order, req.metadata);
      KORVEL_CHECK_WRAP(orders_.Update(tx, order), "failed to update order");
      KORVEL_CHECK_WRAP(items_.CreateMany(tx, priced.items), "failed to create order item");
      out.order_id = order.id;
      out.order_number = order.order_number;
      out.added_items.reserve(priced.items.size());
      for (const auto& item : priced.items) {
        out.added_items.push_back(mappers::ItemWithProductNames(item));
      }
      return {};
    });
    if (!written) return Fail(written.error());

    KORVEL_TRY_WRAP(auto stored, orders_.GetWithRelations(db_, order_id, organization_id),
                    "failed to retrieve updated order");
    out.updated_order = mappers::OrderWithItemNames(stored);
    return out;
  }

  Result<models::OrderResponse> UpdateOrder(const appcontext::ContextInfo& ctx,
                                            const util::Uuid& order_id,
                                            const models::UpdateOrderRequest& req) const override {
    const util::Uuid& organization_id = ctx.OrganizationID;
    Status written = db_.RunInTransaction([&](db::Executor& tx) -> Status {
      KORVEL_TRY_WRAP(auto order, orders_.GetByIDForUpdate(tx, order_id, organization_id),
                      "order not found");
      if (order.is_void) return Fail("cannot modify voided order");
      if (req.table_number) order.table_number = req.table_number;
      if (req.status) order.status = *req.status;
      if (req.discount_amount) {
        // The stored tax stands; only the discount and the total change.
        if (DiscountExceedsTotal(order.subtotal, order.tax_amount, *req.discount_amount)) {
          return Fail(kDiscountAboveTotal);
        }
        order.discount_amount = *req.discount_amount;
        order.total_amount = order.subtotal + order.tax_amount - *req.discount_amount;
      }
      MergeMetadata(order, req.metadata);
      KORVEL_CHECK_WRAP(orders_.Update(tx, order), "failed to update order");
      return {};
    });
    if (!written) return Fail(written.error());

    KORVEL_TRY_WRAP(auto stored, orders_.GetWithRelations(db_, order_id, organization_id),
                    "failed to retrieve updated order");
    return mappers::OrderWithItemNames(stored);
  }

  Result<models::OrderResponse> GetOrderByID(const appcontext::ContextInfo& ctx,
                                             const util::Uuid& order_id) const override {
    KORVEL_TRY_WRAP(auto order, orders_.GetWithRelations(db_, order_id, ctx.OrganizationID),
                    "order not found");
    return mappers::OrderWithItemNames(order);
  }

  Result<models::ListOrdersResponse> ListOrders(
      const appcontext::ContextInfo& ctx, const models::ListOrdersRequest& req) const override {
    const binding::Paging paging{req.page, req.limit};
    KORVEL_TRY_WRAP(auto page,
                    orders_.List(db_, ctx.OrganizationID, req.filters, req.limit, paging.Offset()),
                    "failed to list orders");

    models::ListOrdersResponse out;
    out.orders.reserve(page.orders.size());
    for (const auto& order : page.orders) out.orders.push_back(mappers::OrderWithItemNames(order));
    out.total_count = page.total_count;
    out.page = req.page;
    out.limit = req.limit;
    out.total_pages = binding::TotalPages(page.total_count, req.limit);
    return out;
  }

  Result<models::SetOrderCustomerResponse> SetOrderCustomer(
      const appcontext::ContextInfo& /*ctx*/, const util::Uuid& order_id,
      const models::SetOrderCustomerRequest& req,
      const util::Uuid& organization_id) const override {
    // Read before the order is locked, so the transaction never waits for a second pooled
    // connection; its outcome is reported only after the order's own checks.
    auto customer = customers_.GetByIDAndOrganization(db_, req.customer_id, organization_id);
    models::SetOrderCustomerResponse out;
    Status written = db_.RunInTransaction([&](db::Executor& tx) -> Status {
      KORVEL_TRY_WRAP(auto order, orders_.GetByIDForUpdateInAnyOrganization(tx, order_id),
                      "order not found");
      if (order.organization_id != organization_id) {
        return Fail("order does not belong to the organization");
      }
      if (order.status != constants::kOrderStatusPending) {
        return Fail("customer can only be set for pending orders");
      }
      if (!customer) {
        return Fail(
            Wrap("customer not found or does not belong to the organization", customer.error()));
      }
      order.customer_id = customer->id;
      KORVEL_CHECK_WRAP(orders_.Update(tx, order), "failed to update order with customer");
      out.order_id = order.id;
      out.customer_id = customer->id;
      out.message = "Customer '" + customer->name + "' successfully set for order";
      return {};
    });
    if (!written) return Fail(written.error());
    return out;
  }

  Result<models::PaymentResponse> CreatePayment(const models::CreatePaymentRequest& req,
                                                const util::Uuid& user_id,
                                                const util::Uuid& organization_id,
                                                const TxHook* hook) const override {
    // Read before the order is locked, so that no connection is held waiting for another; its
    // failure is reported in its turn, after the order's checks.
    auto method = methods_.GetByID(db_, req.payment_method_id);
    if (method && method->organization_id != organization_id) method = Fail(NotFoundError());

    return db_.InTransaction([&](db::Tx& tx) -> Result<models::PaymentResponse> {
      KORVEL_CHECK(RunClaim(tx, hook));
      // The payment's session (or the order's own) is read and held with the order's lock.
      KORVEL_TRY_WRAP(auto locked,
                      orders_.GetForSettlement(tx, req.order_id, organization_id,
                                               req.register_session_id, /*order_session=*/true),
                      "order not found");
      entities::Order& order = locked.order;
      if (order.is_void) return Fail("cannot process payment for voided order");
      if (order.payment_status == entities::OrderPaymentStatus::kCompleted) {
        return Fail("order is already fully paid");
      }
      std::optional<util::Uuid> session_id;
      if (locked.session_asked) {
        KORVEL_CHECK(SessionTakesSales(locked.session, order.outlet_id));
        session_id = locked.session->id;
      }
      if (!method) return Fail(Wrap("payment method not found", method.error()));
      KORVEL_TRY_WRAP(auto paid, payments_.GetTotalPaidByOrderID(tx, order.id),
                      "failed to get total paid");
      if (static_cast<util::WideCents>(util::Cents(order.total_amount)) - util::Cents(paid) <
          util::Cents(req.amount)) {
        return Fail("payment amount exceeds remaining balance");
      }
      KORVEL_CHECK(CheckAllocations(tx, req));
      // The payment and its allocations come back from their inserts: the reply is what was
      // stored, with no read after the writes.
      KORVEL_TRY(auto payment,
                 payments_.CreatePaymentWithInventoryMovement(tx, req, order, paid, session_id));
      KORVEL_CHECK(journal_.Payment(tx, payment, user_id));
      payment.PaymentMethod = std::make_shared<entities::PaymentMethod>(*method);
      models::PaymentResponse reply = mappers::PaymentWithoutEmptyTexts(payment);
      KORVEL_CHECK(RunComplete(tx, hook, &reply));
      return reply;
    });
  }

  Status RefundPayment(const util::Uuid& payment_id, double amount, const std::string& reason,
                       const std::optional<util::Uuid>& session_id, const util::Uuid& user_id,
                       const util::Uuid& organization_id, const TxHook* hook) const override {
    KORVEL_TRY_WRAP(auto found, payments_.GetRowByID(db_, payment_id, organization_id),
                    "payment not found");
    return db_.InTransaction([&](db::Tx& tx) -> Status {
      KORVEL_CHECK(RunClaim(tx, hook));
      // The order first, then the payment: the order lock keeps this refund apart from every
      // other change of the order (and from refunds of its other payments, which share its
      // lines' stock), the payment lock from a second refund of the same payment.
      // The session the refund is recorded on, if any, is read and held with the order's lock.
      KORVEL_TRY_WRAP(auto locked,
                      orders_.GetForSettlement(tx, found.order_id, organization_id, session_id,
                                               /*order_session=*/false),
                      "payment not found");
      const entities::Order& order = locked.order;
      KORVEL_TRY_WRAP(auto payment, payments_.GetForUpdate(tx, payment_id), "payment not found");
      if (payment.status != entities::PaymentStatus::kCompleted) {
        return Fail("payment is not completed, cannot refund");
      }
      if (util::Cents(amount) > util::Cents(payment.amount)) {
        return Fail("refund amount cannot exceed payment amount");
      }
      if (locked.session_asked) KORVEL_CHECK(SessionTakesSales(locked.session, order.outlet_id));
      KORVEL_CHECK(payments_.RefundPaymentWithInventoryMovement(
          tx, payment_id, amount, reason, user_id, payment, order, session_id));
      KORVEL_CHECK(journal_.PaymentRefund(tx, payment, amount, user_id));
      return RunComplete<models::PaymentResponse>(tx, hook, nullptr);
    });
  }

  Status VoidOrder(const models::VoidOrderRequest& req, const util::Uuid& user_id,
                   const util::Uuid& organization_id, const TxHook* hook) const override {
    return db_.InTransaction([&](db::Tx& tx) -> Status {
      KORVEL_CHECK(RunClaim(tx, hook));
      KORVEL_TRY(auto order, FindOrder(orders_, tx, req.order_id, organization_id));
      if (order.is_void) return Fail("order is already voided");
      if (order.payment_status == entities::OrderPaymentStatus::kCompleted) {
        return Fail("cannot void fully paid order");
      }
      if (req.type == "ALL") {
        KORVEL_CHECK_WRAP(
            orders_.VoidOrderWithStatus(tx, order.id, kCancelled, req.reason, user_id),
            "failed to void order");
        KORVEL_CHECK(journal_.OrderVoid(tx, order, user_id));
      } else if (req.type != "ITEM") {
        return Fail("invalid void type: must be 'ALL' or 'ITEM'");
      } else if (!req.items || req.items->empty()) {
        return Fail("items list is required when voiding specific items");
      } else {
        KORVEL_CHECK(VoidItems(tx, order, req, user_id));
      }
      return RunComplete<models::PaymentResponse>(tx, hook, nullptr);
    });
  }

  Status RefundOrder(const util::Uuid& order_id, const models::RefundOrderRequest& req,
                     const util::Uuid& user_id, const util::Uuid& organization_id,
                     const TxHook* hook) const override {
    return db_.InTransaction([&](db::Tx& tx) -> Status {
      KORVEL_CHECK(RunClaim(tx, hook));
      KORVEL_TRY(auto order, FindOrder(orders_, tx, order_id, organization_id));
      if (order.is_refund) return Fail("order is already refunded");
      if (order.payment_status != entities::OrderPaymentStatus::kCompleted) {
        return Fail("order is not paid, cannot refund");
      }
      const std::string reason = req.reason.value_or(kNoReason);
      double refunded = 0;
      std::vector<repository::ItemRefund> writes;
      if (req.refund_amount) {
        if (util::Cents(*req.refund_amount) > util::Cents(order.total_amount)) {
          return Fail(kRefundAboveTotal);
        }
        refunded = *req.refund_amount;
      } else if (req.order_items) {
        KORVEL_TRY(auto items, LinesAndOrderItems(tx, order, *req.order_items));
        writes.reserve(req.order_items->size());
        for (size_t i = 0; i < req.order_items->size(); ++i) {
          const auto& line = (*req.order_items)[i];
          KORVEL_TRY(entities::OrderItem * item, LineItem(items, order, line.order_item_id));
          // The lines before this one in the request count as refunded.
          const int64_t remaining = item->quantity - item->refund_quantity;
          const int64_t units =
              line.refund_quantity.value_or(0) > 0 ? *line.refund_quantity : remaining;
          if (units > remaining || units <= 0) {
            return Fail("refund quantity cannot exceed original quantity");
          }
          const double amount =
              line.refund_amount.value_or(static_cast<double>(units) * item->unit_price);
          // Whole cents, as the column stores them: the order's refunded total never exceeds its
          // total, and a line never gives back more than its units still left are worth.
          if (util::Cents(refunded + amount) > util::Cents(order.total_amount)) {
            return Fail(kRefundAboveTotal);
          }
          if (util::Cents(amount) >
              util::Cents(static_cast<double>(remaining) * item->unit_price)) {
            return Fail("refund amount cannot exceed remaining value for item " +
                        std::to_string(i + 1));
          }
          item->refund_quantity += units;
          writes.push_back({item->id, units, amount, line.reason.value_or(reason)});
          refunded += amount;
        }
        KORVEL_CHECK_WRAP(items_.RefundOrderItems(tx, writes, user_id),
                          "failed to refund order item");
      }
      KORVEL_CHECK_WRAP(orders_.SetRefundAmount(tx, order.id, refunded),
                        "failed to update order refund amount");
      KORVEL_CHECK_WRAP(orders_.RefundOrder(tx, order.id, reason, user_id),
                        "failed to mark order as refunded");
      KORVEL_CHECK(journal_.OrderRefund(tx, order, req.refund_amount ? nullptr : &writes, refunded,
                                        user_id));
      return RunComplete<models::PaymentResponse>(tx, hook, nullptr);
    });
  }

 private:
  // The outlet within the organization; another organization's is "record not found".
  Result<entities::Outlet> OwnOutlet(db::Executor& ex, const util::Uuid& organization_id,
                                     const util::Uuid& outlet_id) const {
    auto outlet = outlets_.GetByID(ex, outlet_id);
    if (!outlet) return outlet;
    if (outlet->organization_id != organization_id) return Fail(NotFoundError());
    return outlet;
  }

  // As OwnOutlet, for an order taken on `session_id`, which must be an open session of the
  // outlet; one statement either way.
  Result<entities::Outlet> OutletForOrder(const util::Uuid& organization_id,
                                          const util::Uuid& outlet_id,
                                          const std::optional<util::Uuid>& session_id) const {
    if (!session_id) {
      KORVEL_TRY_WRAP(auto outlet, OwnOutlet(db_, organization_id, outlet_id), "outlet not found");
      return outlet;
    }
    KORVEL_TRY_WRAP(auto found,
                    sessions_.GetOutletWithSession(db_, outlet_id, organization_id, *session_id),
                    "outlet not found");
    KORVEL_CHECK(SessionTakesSales(found.session, outlet_id));
    return std::move(found.outlet);
  }

  // Every allocation of the payment names a line of the paid order.
  Status CheckAllocations(db::Executor& tx, const models::CreatePaymentRequest& req) const {
    if (!req.payment_order_items || req.payment_order_items->empty()) return {};
    KORVEL_TRY_WRAP(auto items, items_.GetByOrderIDs(tx, {req.order_id}), "order item not found");
    std::unordered_set<util::Uuid> ids;
    for (const auto& item : items) ids.insert(item.id);
    for (const auto& allocation : *req.payment_order_items) {
      if (!ids.contains(allocation.order_item_id)) {
        return Fail("order item does not belong to this order");
      }
    }
    return {};
  }

  // The items the lines name (in any order) and every item of `order`, in one read under the
  // order's lock; a failed read is "order item not found: ...".
  template <class Line>
  Result<ItemsByID> LinesAndOrderItems(db::Executor& tx, const entities::Order& order,
                                       const std::vector<Line>& lines) const {
    std::vector<util::Uuid> ids;
    ids.reserve(lines.size());
    for (const auto& line : lines) ids.push_back(line.order_item_id);
    KORVEL_TRY_WRAP(auto rows, items_.GetByIDsAndOrderID(tx, ids, order.id),
                    "order item not found");
    ItemsByID out;
    for (auto& row : rows) {
      const util::Uuid id = row.id;
      out.emplace(id, std::move(row));
    }
    return out;
  }

  Status VoidItems(db::Executor& tx, const entities::Order& order,
                   const models::VoidOrderRequest& req, const util::Uuid& user_id) const {
    KORVEL_TRY(auto items, LinesAndOrderItems(tx, order, *req.items));
    std::vector<repository::ItemVoid> writes;
    writes.reserve(req.items->size());
    double voided_amount = 0;
    double voided_cost = 0;
    for (size_t i = 0; i < req.items->size(); ++i) {
      const auto& line = (*req.items)[i];
      KORVEL_TRY(entities::OrderItem * item, LineItem(items, order, line.order_item_id));
      // Bounded by the units the line still has, so repeated voids never take more than it held;
      // the lines before this one in the request count as taken.
      if (line.quantity > item->quantity - item->refund_quantity) {
        return Fail("void quantity cannot exceed original quantity for item " +
                    std::to_string(i + 1));
      }
      item->refund_quantity += line.quantity;
      writes.push_back({item->id, line.quantity});
      const auto units = static_cast<double>(line.quantity);
      voided_amount = std::fma(units, item->unit_price, voided_amount);
      voided_cost = std::fma(units, item->unit_cost, voided_cost);
    }
    KORVEL_CHECK_WRAP(items_.VoidOrderItems(tx, writes, req.reason, user_id),
                      "failed to void order item 1");

    KORVEL_TRY_WRAP(auto outlet, outlets_.GetByID(tx, order.outlet_id), "outlet not found");
    entities::Order totals = order;
    totals.subtotal -= voided_amount;
    totals.total_cost -= voided_cost;
    totals.tax_amount = totals.subtotal * outlet.tax_rate;
    totals.total_amount =
        std::fma(outlet.tax_rate, totals.subtotal, totals.subtotal) - totals.discount_amount;
    KORVEL_CHECK_WRAP(orders_.UpdateTotals(tx, totals), "failed to update order totals");

    // Every item of the order was read under the order's lock, and this request's units are
    // counted in: no second read is needed to see whether any units are left.
    bool units_left = false;
    for (const auto& [id, item] : items) {
      if (item.order_id == order.id && item.quantity - item.refund_quantity > 0) units_left = true;
    }
    if (!units_left) {
      KORVEL_CHECK_WRAP(orders_.VoidOrderWithStatus(tx, order.id, kCancelled, req.reason, user_id),
                        "failed to void order after all items voided");
    }
    return journal_.ItemVoid(tx, order, writes, voided_amount, user_id);
  }

  const repository::OrderRepository& orders_;
  const repository::OrderItemRepository& items_;
  const repository::PaymentRepository& payments_;
  const repository::ProductRepository& products_;
  const repository::PaymentMethodRepository& methods_;
  const repository::ProductVariantRepository& variants_;
  const repository::OutletRepository& outlets_;
  const repository::CustomerRepository& customers_;
  SettlementJournal journal_;
  const repository::RegisterSessionRepository& sessions_;
  db::Database& db_;
};

std::unique_ptr<OrderProcessor> NewOrderProcessor(
    const repository::OrderRepository& orders, const repository::OrderItemRepository& items,
    const repository::PaymentRepository& payments, const repository::ProductRepository& products,
    const repository::PaymentMethodRepository& methods,
    const repository::ProductVariantRepository& variants,
    const repository::OutletRepository& outlets, const repository::CustomerRepository& customers,
    const repository::JournalRepository& journal,
    const repository::RegisterSessionRepository& sessions, db::Database& database) {
  return std::make_unique<OrderProcessorImpl>(orders, items, payments, products, methods, variants,
                                              outlets, customers, journal, sessions, database);
}

}  // namespace korvel::processor
