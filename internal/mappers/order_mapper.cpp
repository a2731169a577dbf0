/*
 * Copies stored orders, items and payments into reply models, dropping optional texts and metadata
 * that carry nothing. An order maps its loaded items one by one through the item mapper, so an
 * item looks the same alone or inside its order. Related rows are read only if the caller loaded
 * them beforehand; nothing is fetched here.
 */
#include "internal/mappers/order_mapper.h"

#include <optional>
#include <string>

#include "internal/entities/product.h"
#include "internal/entities/product_variant.h"

namespace korvel::mappers {

namespace {

// Replies leave out empty texts and objects: they are passed on as absent.
std::optional<std::string> Shown(const std::optional<std::string>& text) {
  // Absent and "" both come out as nullopt, so a reply does not tell them apart.
  if (!text || text->empty()) return std::nullopt;
  return text;
}

std::optional<nlohmann::json> Shown(const entities::Metadata& metadata) {
  const auto& value = metadata.Value();
  // Absent, JSON null and {} are dropped; an empty array is not an object and is passed on.
  if (!value || value->is_null() || (value->is_object() && value->empty())) return std::nullopt;
  return value;
}

}  // namespace

models::OrderItemResponse ItemWithProductNames(const entities::OrderItem& i) {
  models::OrderItemResponse out;
  out.id = i.id;
  out.order_id = i.order_id;
  out.product_id = i.product_id;
  if (i.Product) out.product_name = i.Product->name;
  out.product_variant_id = i.product_variant_id;
  // Two cases leave the name out: no variant loaded, or a variant whose name is empty.
  if (i.ProductVariant) out.product_variant_name = Shown(i.ProductVariant->name);
  out.quantity = i.quantity;
  out.unit_price = i.unit_price;
  out.total_price = i.total_price;
  // The presence of a catalog price is the whole test; the two prices are not compared here. A
  // line sold at 8.00 with 10.00 stored as catalog price shows both, and one without it leaves
  // price_differs at its default.
  if (i.catalog_unit_price) {
    out.price_differs = true;
    out.catalog_unit_price = i.catalog_unit_price;
  }
  out.stock_shortfall = i.stock_shortfall;
  // Passed without Shown, so an empty value is kept, unlike the metadata below.
  out.modifiers = i.modifiers.Value();
  out.notes = Shown(i.notes);
  out.metadata = Shown(i.metadata);
  out.status = ToText(i.status);
  out.created_at = i.created_at;
  out.updated_at = i.updated_at;
  return out;
}

models::OrderResponse OrderWithItemNames(const entities::Order& o) {
  models::OrderResponse out;
  out.id = o.id;
  out.order_number = o.order_number;
  out.offline_receipt_number = Shown(o.offline_receipt_number);
  out.outlet_id = o.outlet_id;
  out.user_id = o.user_id;
  out.table_number = o.table_number;
  out.order_type = o.order_type;
  out.status = o.status;
  out.subtotal = o.subtotal;
  out.tax_amount = o.tax_amount;
  out.discount_amount = o.discount_amount;
  out.total_amount = o.total_amount;
  out.metadata = Shown(o.metadata);
  out.created_at = o.created_at;
  out.updated_at = o.updated_at;
  out.register_session_id = o.register_session_id;
  out.order_items.reserve(o.OrderItems.size());
  // Keeps the loaded order of the items; an order whose items were not loaded gets an empty list.
  for (const auto& item : o.OrderItems) out.order_items.push_back(ItemWithProductNames(item));
  return out;
}

models::PaymentResponse PaymentWithoutEmptyTexts(const entities::Payment& p) {
  models::PaymentResponse out;
  out.id = p.id;
  out.order_id = p.order_id;
  out.payment_method_id = p.payment_method_id;
  out.amount = p.amount;
  out.status = ToText(p.status);
  out.transaction_id = Shown(p.transaction_id);
  out.split_number = p.split_number;
  out.split_total = p.split_total;
  out.split_description = Shown(p.split_description);
  out.refund_amount = p.refund_amount;
  out.refund_reason = Shown(p.refund_reason);
  out.refunded_at = p.refunded_at;
  out.refunded_by = p.refunded_by;
  out.metadata = Shown(p.metadata);
  out.created_at = p.created_at;
  out.updated_at = p.updated_at;
  out.register_session_id = p.register_session_id;
  // The allocations are taken over as they are, with no per-item mapping as for order items.
  out.payment_order_items = p.PaymentOrderItems;
  return out;
}

}  // namespace korvel::mappers
