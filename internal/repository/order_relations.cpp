/*
 * Fills in the related records of orders and of their lines without one query per row. Each step
 * collects the ids from the whole list, loads the rows of one table by those ids and then hands
 * them out in memory. AttachOrderRelations uses AttachItemRelations for the lines of its orders,
 * and both take records the caller already holds in place of reading them again. The orders are
 * changed only after the last read has succeeded.
 */
#include "internal/repository/order_relations.h"

#include <type_traits>
#include <unordered_map>
#include <utility>

#include "internal/db/records.h"

namespace korvel::repository::relations {

namespace {

const db::ComposedStatement kSelectOrderItemsByOrders{
    "order_items_select_by_orders", "SELECT " + db::ColumnList<entities::OrderItem>() +
                                        " FROM order_items WHERE order_id = ANY($1::uuid[])"};

// Lets required and optional id columns be collected by the same call; an absent optional id adds
// nothing, so no null reaches the query.
template <class T>
void CollectIDs(std::vector<util::Uuid>& out, const T& id) {
  if constexpr (std::is_same_v<T, std::optional<util::Uuid>>) {
    if (id) out.push_back(*id);
  } else {
    out.push_back(id);
  }
}

// The rows of `ids` from `held`, reading with `load` only those it lacks.
template <class Record, class Load>
Result<ByID<Record>> HeldOrLoaded(db::Executor& ex, const ByID<Record>* held,
                                  const std::vector<util::Uuid>& ids, Load load) {
  // With nothing held, the ids go to the loader as they are. Otherwise, for ids P1, P2, P1 with P1
  // held, `out` takes P1 once and the loader is asked for P2 alone.
  if (held == nullptr) return load(ex, ids);
  ByID<Record> out;
  std::vector<util::Uuid> missing;
  for (const auto& id : ids) {
    if (auto it = held->find(id); it != held->end()) {
      out.emplace(id, it->second);
    } else {
      missing.push_back(id);
    }
  }
  KORVEL_TRY(auto loaded, load(ex, missing));
  // Held and loaded ids cannot clash, because an id reaches `missing` only when `held` lacks it;
  // merge moves the loaded entries over without copying the records.
  out.merge(loaded);
  return out;
}

}  // namespace

Result<std::vector<entities::OrderItem>> ItemsOfOrders(db::Executor& ex,
                                                       const std::vector<util::Uuid>& order_ids) {
  return db::ReadRows<entities::OrderItem>(
      ex.Exec(kSelectOrderItemsByOrders, db::Params::Of(order_ids)));
}

// Collects the ids in one pass, loads both tables, and sets the pointers in a second pass, so a
// failed read leaves the items unchanged.
Status AttachItemRelations(db::Executor& ex, std::vector<entities::OrderItem>& items,
                           const HeldRelations* held) {
  std::vector<util::Uuid> product_ids;
  std::vector<util::Uuid> variant_ids;
  for (const auto& item : items) {
    CollectIDs(product_ids, item.product_id);
    CollectIDs(variant_ids, item.product_variant_id);
  }
  auto products =
      HeldOrLoaded<entities::Product>(ex, held ? &held->products : nullptr, product_ids, Products);
  if (!products) return Fail(products.error());
  // Variants are read each time, as HeldRelations has no place for them.
  auto variants = ProductVariants(ex, variant_ids);
  if (!variants) return Fail(variants.error());
  for (auto& item : items) {
    item.Product = Find(*products, item.product_id);
    if (item.product_variant_id) {
      item.ProductVariant = Find(*variants, *item.product_variant_id);
    }
  }
  return {};
}

// Loads the relations of a set of orders with one statement per related table.
Status AttachOrderRelations(db::Executor& ex, std::vector<entities::Order>& orders,
                            bool with_allocations, const HeldRelations* held) {
  if (orders.empty()) return {};
  std::vector<util::Uuid> order_ids;
  std::vector<util::Uuid> organization_ids;
  std::vector<util::Uuid> outlet_ids;
  std::vector<util::Uuid> user_ids;
  for (const auto& o : orders) {
    order_ids.push_back(o.id);
    organization_ids.push_back(o.organization_id);
    outlet_ids.push_back(o.outlet_id);
    user_ids.push_back(o.user_id);
  }
  auto organizations = Organizations(ex, organization_ids);
  if (!organizations) return Fail(organizations.error());
  auto outlets =
      HeldOrLoaded<entities::Outlet>(ex, held ? &held->outlets : nullptr, outlet_ids, Outlets);
  if (!outlets) return Fail(outlets.error());
  auto users = Users(ex, user_ids);
  if (!users) return Fail(users.error());

  // The lines of all the orders stay in one flat list until their products and variants are
  // attached; dealing them out to the orders first would mean one pair of statements per order.
  auto items = ItemsOfOrders(ex, order_ids);
  if (!items) return Fail(items.error());
  if (auto attached = AttachItemRelations(ex, *items, held); !attached) return attached;

  auto payments = PaymentsOfOrders(ex, order_ids);
  if (!payments) return Fail(payments.error());
  std::vector<util::Uuid> method_ids;
  std::vector<util::Uuid> payment_ids;
  for (const auto& p : *payments) {
    method_ids.push_back(p.payment_method_id);
    payment_ids.push_back(p.id);
  }
  auto methods = PaymentMethods(ex, method_ids);
  if (!methods) return Fail(methods.error());
  // Allocations are grouped by payment and placed while the payments are still in their flat list,
  // since the payments are moved into their orders further down.
  if (with_allocations) {
    auto allocations = AllocationsOfPayments(ex, payment_ids);
    if (!allocations) return Fail(allocations.error());
    std::unordered_map<util::Uuid, std::vector<entities::PaymentOrderItem>> by_payment;
    for (auto& a : *allocations) by_payment[a.payment_id].push_back(std::move(a));
    for (auto& p : *payments) {
      if (auto it = by_payment.find(p.id); it != by_payment.end()) {
        p.PaymentOrderItems = std::move(it->second);
      }
    }
  }

  // Maps an order's id to its position, so each line and payment finds its order without a search.
  // From here on nothing returns an error.
  std::unordered_map<util::Uuid, size_t> index;
  for (size_t i = 0; i < orders.size(); ++i) {
    auto& o = orders[i];
    index.emplace(o.id, i);
    o.Organization = Find(*organizations, o.organization_id);
    o.Outlet = Find(*outlets, o.outlet_id);
    o.User = Find(*users, o.user_id);
    // The lists are emptied because rows are appended below; an order that already carried lines
    // or payments would otherwise show them twice.
    o.OrderItems.clear();
    o.Payments.clear();
  }
  for (auto& item : *items) {
    if (auto it = index.find(item.order_id); it != index.end()) {
      orders[it->second].OrderItems.push_back(std::move(item));
    }
  }
  for (auto& p : *payments) {
    // Must come before the move below, which leaves `p` without its contents.
    p.PaymentMethod = Find(*methods, p.payment_method_id);
    if (auto it = index.find(p.order_id); it != index.end()) {
      orders[it->second].Payments.push_back(std::move(p));
    }
  }
  return {};
}

}  // namespace korvel::repository::relations
