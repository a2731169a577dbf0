#include "internal/processor/order_processor.h"

#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "internal/constants/enums.h"
#include "internal/entities/outlet.h"
#include "internal/entities/product.h"
#include "internal/entities/product_variant.h"
#include "internal/mappers/order_mapper.h"
#include "internal/util/paging.h"

namespace korvel::processor {

namespace {

constexpr const char* kVariantOfOtherProduct =
    "product variant does not belong to the specified product";

// Client keys replace keys of the same name; an order without metadata gets an empty object
// first.
void MergeMetadata(entities::Order& order, const std::optional<nlohmann::json>& extra) {
  if (!extra || !extra->is_object()) return;
  nlohmann::json& target = order.metadata.Ensure();
  for (const auto& [key, value] : extra->items()) target[key] = value;
}

// Tax from the outlet's current rate, and the total with the stored discount taken off.
void Recompute(entities::Order& order, double tax_rate) {
  order.tax_amount = order.subtotal * tax_rate;
  order.total_amount = std::fma(tax_rate, order.subtotal, order.subtotal) - order.discount_amount;
}

}  // namespace

struct OrderProcessorImpl::PricedLines {
  std::vector<entities::OrderItem> items;
  double subtotal = 0;
  double cost = 0;
};

Result<entities::Outlet> OrderProcessorImpl::OwnOutlet(db::Executor& ex,
                                                       const util::Uuid& organization_id,
                                                       const util::Uuid& outlet_id) const {
  auto outlet = outlets_.GetByID(ex, outlet_id);
  if (!outlet) return outlet;
  if (outlet->organization_id != organization_id) return Fail(NotFoundError());
  return outlet;
}

Result<OrderProcessorImpl::PricedLines> OrderProcessorImpl::PriceItems(
    db::Executor& ex, const util::Uuid& organization_id, const util::Uuid& order_id,
    const std::vector<models::CreateOrderItemRequest>& lines) const {
  std::vector<util::Uuid> product_ids;
  std::vector<util::Uuid> variant_ids;
  for (const auto& line : lines) {
    product_ids.push_back(line.product_id);
    if (line.product_variant_id) variant_ids.push_back(*line.product_variant_id);
  }
  auto products = products_.GetByIDsInOrganization(ex, organization_id, product_ids);
  if (!products) return Fail(Wrap("product not found", products.error()));
  std::vector<entities::ProductVariant> variant_rows;
  if (!variant_ids.empty()) {
    auto variants = variants_.GetByIDsInOrganization(ex, organization_id, variant_ids);
    if (!variants) return Fail(Wrap("product variant not found", variants.error()));
    variant_rows = std::move(*variants);
  }
  std::unordered_map<util::Uuid, const entities::Product*> product_by_id;
  for (const auto& p : *products) product_by_id.emplace(p.id, &p);
  std::unordered_map<util::Uuid, const entities::ProductVariant*> variant_by_id;
  for (const auto& v : variant_rows) variant_by_id.emplace(v.id, &v);

  PricedLines out;
  out.items.reserve(lines.size());
  for (const auto& line : lines) {
    auto product = product_by_id.find(line.product_id);
    if (product == product_by_id.end()) return Fail(Wrap("product not found", NotFoundError()));
    double price = product->second->price;
    double cost = product->second->cost;
    if (line.product_variant_id) {
      auto variant = variant_by_id.find(*line.product_variant_id);
      if (variant == variant_by_id.end()) {
        return Fail(Wrap("product variant not found", NotFoundError()));
      }
      if (variant->second->product_id != line.product_id) return Fail(kVariantOfOtherProduct);
      price += variant->second->price_modifier;
      if (variant->second->cost > 0) cost = variant->second->cost;
    }
    const auto quantity = static_cast<double>(line.quantity);
    entities::OrderItem item;
    item.order_id = order_id;
    item.product_id = line.product_id;
    item.product_variant_id = line.product_variant_id;
    item.quantity = line.quantity;
    item.unit_price = price;
    item.total_price = price * quantity;
    item.unit_cost = cost;
    item.total_cost = cost * quantity;
    if (line.modifiers) item.modifiers = entities::Modifiers(*line.modifiers);
    item.notes = line.notes;
    if (line.metadata) item.metadata = entities::Metadata(*line.metadata);
    item.status = constants::kOrderItemStatusPending;
    out.items.push_back(std::move(item));
    out.subtotal = std::fma(quantity, price, out.subtotal);
    out.cost = std::fma(quantity, cost, out.cost);
  }
  return out;
}

Result<models::OrderResponse> OrderProcessorImpl::CreateOrder(
    const appcontext::ContextInfo& /*ctx*/, const models::CreateOrderRequest& req,
    const util::Uuid& organization_id, const TxHookFor<models::OrderResponse>* hook) const {
  // The outlet is checked before a number is drawn, so that requests naming an unknown or
  // foreign outlet leave no counter behind.
  auto outlet = OwnOutlet(db_, organization_id, req.outlet_id);
  if (!outlet) return Fail(Wrap("outlet not found", outlet.error()));
  // Drawn on the pool: the counter commits on its own, before the order is written.
  auto number = orders_.GetNextOrderNumber(db_, organization_id, req.outlet_id);
  if (!number) return Fail(Wrap("failed to generate order number", number.error()));

  auto priced = PriceItems(db_, organization_id, util::Uuid(), req.order_items);
  if (!priced) return Fail(priced.error());

  entities::Order order;
  order.organization_id = organization_id;
  order.outlet_id = req.outlet_id;
  order.user_id = req.user_id;
  order.order_number = *number;
  order.table_number = req.table_number;
  order.order_type = req.order_type;
  order.status = constants::kOrderStatusPending;
  order.subtotal = priced->subtotal;
  order.tax_amount = priced->subtotal * outlet->tax_rate;
  order.discount_amount = 0;
  order.total_amount = std::fma(outlet->tax_rate, priced->subtotal, priced->subtotal);
  order.total_cost = priced->cost;
  order.payment_status = constants::kOrderPaymentStatusPending;
  if (req.customer_name && !req.customer_name->empty()) {
    order.metadata = entities::Metadata(nlohmann::json{{"customer_name", *req.customer_name}});
  }

  std::optional<models::OrderResponse> reply;
  Status written = db_.RunInTransaction([&](db::Executor& tx) -> Status {
    if (auto claimed = RunClaim(tx, hook); !claimed) return claimed;
    if (auto created = orders_.Create(tx, order); !created) {
      return Fail(Wrap("failed to create order", created.error()));
    }
    for (auto& item : priced->items) item.order_id = order.id;
    if (auto created = items_.CreateMany(tx, priced->items); !created) {
      return Fail(Wrap("failed to create order item", created.error()));
    }
    if (hook == nullptr) return {};
    // A keyed request stores its reply with the order, so it is read inside the transaction.
    auto stored = orders_.GetWithRelations(tx, order.id, organization_id);
    if (!stored) return Fail(Wrap("failed to retrieve created order", stored.error()));
    reply = mappers::OrderEntityToResponse(*stored);
    return RunComplete(tx, hook, &*reply);
  });
  if (!written) return Fail(written.error());
  if (reply) return std::move(*reply);

  auto stored = orders_.GetWithRelations(db_, order.id, organization_id);
  if (!stored) return Fail(Wrap("failed to retrieve created order", stored.error()));
  return mappers::OrderEntityToResponse(*stored);
}

Result<models::AddToOrderResponse> OrderProcessorImpl::AddToOrder(
    const appcontext::ContextInfo& ctx, const util::Uuid& order_id,
    const models::AddToOrderRequest& req) const {
  const util::Uuid& organization_id = ctx.OrganizationID;
  models::AddToOrderResponse out;
  // The order row stays locked from the read to the commit, so concurrent additions and
  // updates of one order apply one after the other and none is lost.
  Status written = db_.RunInTransaction([&](db::Executor& tx) -> Status {
    auto order = orders_.GetByIDForUpdate(tx, order_id, organization_id);
    if (!order) return Fail(Wrap("order not found", order.error()));
    if (order->is_void) return Fail("cannot modify voided order");
    if (order->payment_status == constants::kOrderPaymentStatusCompleted) {
      return Fail("cannot modify fully paid order");
    }
    auto outlet = OwnOutlet(tx, organization_id, order->outlet_id);
    if (!outlet) return Fail(Wrap("outlet not found", outlet.error()));
    auto priced = PriceItems(tx, organization_id, order->id, req.order_items);
    if (!priced) return Fail(priced.error());

    order->subtotal += priced->subtotal;
    order->total_cost += priced->cost;
    Recompute(*order, outlet->tax_rate);
    MergeMetadata(*order, req.metadata);
    if (auto saved = orders_.Update(tx, *order); !saved) {
      return Fail(Wrap("failed to update order", saved.error()));
    }
    if (auto created = items_.CreateMany(tx, priced->items); !created) {
      return Fail(Wrap("failed to create order item", created.error()));
    }
    out.order_id = order->id;
    out.order_number = order->order_number;
    out.added_items.reserve(priced->items.size());
    for (const auto& item : priced->items) {
      out.added_items.push_back(mappers::OrderItemEntityToResponse(item));
    }
    return {};
  });
  if (!written) return Fail(written.error());

  auto stored = orders_.GetWithRelations(db_, order_id, organization_id);
  if (!stored) return Fail(Wrap("failed to retrieve updated order", stored.error()));
  out.updated_order = mappers::OrderEntityToResponse(*stored);
  return out;
}

Result<models::OrderResponse> OrderProcessorImpl::UpdateOrder(
    const appcontext::ContextInfo& ctx, const util::Uuid& order_id,
    const models::UpdateOrderRequest& req) const {
  const util::Uuid& organization_id = ctx.OrganizationID;
  Status written = db_.RunInTransaction([&](db::Executor& tx) -> Status {
    auto order = orders_.GetByIDForUpdate(tx, order_id, organization_id);
    if (!order) return Fail(Wrap("order not found", order.error()));
    if (order->is_void) return Fail("cannot modify voided order");
    if (req.table_number) order->table_number = req.table_number;
    if (req.status) order->status = *req.status;
    if (req.discount_amount) {
      // The stored tax stands; only the discount and the total change.
      order->discount_amount = *req.discount_amount;
      order->total_amount = order->subtotal + order->tax_amount - *req.discount_amount;
    }
    MergeMetadata(*order, req.metadata);
    if (auto saved = orders_.Update(tx, *order); !saved) {
      return Fail(Wrap("failed to update order", saved.error()));
    }
    return {};
  });
  if (!written) return Fail(written.error());

  auto stored = orders_.GetWithRelations(db_, order_id, organization_id);
  if (!stored) return Fail(Wrap("failed to retrieve updated order", stored.error()));
  return mappers::OrderEntityToResponse(*stored);
}

Result<models::OrderResponse> OrderProcessorImpl::GetOrderByID(const appcontext::ContextInfo& ctx,
                                                               const util::Uuid& order_id) const {
  auto order = orders_.GetWithRelations(db_, order_id, ctx.OrganizationID);
  if (!order) return Fail(Wrap("order not found", order.error()));
  return mappers::OrderEntityToResponse(*order);
}

Result<models::ListOrdersResponse> OrderProcessorImpl::ListOrders(
    const appcontext::ContextInfo& ctx, const models::ListOrdersRequest& req) const {
  repository::OrderListFilters filters;
  filters.organization_id = ctx.OrganizationID;
  filters.requested_organization_id = req.organization_id;
  filters.outlet_id = req.outlet_id;
  filters.user_id = req.user_id;
  filters.customer_id = req.customer_id;
  filters.order_type = req.order_type;
  filters.status = req.status;
  filters.payment_status = req.payment_status;
  filters.is_void = req.is_void;
  filters.is_refund = req.is_refund;
  filters.date_from = req.date_from;
  filters.date_to = req.date_to;
  filters.search = req.search;
  const binding::Paging paging{req.page, req.limit};
  auto page = orders_.List(db_, filters, req.limit, paging.Offset());
  if (!page) return Fail(Wrap("failed to list orders", page.error()));

  models::ListOrdersResponse out;
  out.orders.reserve(page->orders.size());
  for (const auto& order : page->orders)
    out.orders.push_back(mappers::OrderEntityToResponse(order));
  out.total_count = page->total_count;
  out.page = req.page;
  out.limit = req.limit;
  out.total_pages = binding::TotalPages(page->total_count, req.limit);
  return out;
}

Result<models::SetOrderCustomerResponse> OrderProcessorImpl::SetOrderCustomer(
    const appcontext::ContextInfo& /*ctx*/, const util::Uuid& order_id,
    const models::SetOrderCustomerRequest& req, const util::Uuid& organization_id) const {
  // Read before the order is locked, so the transaction never waits for a second pooled
  // connection; its outcome is reported only after the order's own checks.
  auto customer = customers_.GetByIDAndOrganization(req.customer_id, organization_id);
  models::SetOrderCustomerResponse out;
  Status written = db_.RunInTransaction([&](db::Executor& tx) -> Status {
    auto order = orders_.GetByIDForUpdateInAnyOrganization(tx, order_id);
    if (!order) return Fail(Wrap("order not found", order.error()));
    if (order->organization_id != organization_id) {
      return Fail("order does not belong to the organization");
    }
    if (order->status != constants::kOrderStatusPending) {
      return Fail("customer can only be set for pending orders");
    }
    if (!customer) {
      return Fail(
          Wrap("customer not found or does not belong to the organization", customer.error()));
    }
    order->customer_id = customer->id;
    if (auto saved = orders_.Update(tx, *order); !saved) {
      return Fail(Wrap("failed to update order with customer", saved.error()));
    }
    out.order_id = order->id;
    out.customer_id = customer->id;
    out.message = "Customer '" + customer->name + "' successfully set for order";
    return {};
  });
  if (!written) return Fail(written.error());
  return out;
}

}  // namespace korvel::processor
