#include "internal/transformer/order_transformer.h"

#include <optional>
#include <string>

#include "internal/util/time.h"

namespace korvel::transformer {

namespace {

std::optional<util::Uuid> UuidOrNone(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto id = util::Uuid::Parse(*text);
  if (!id) return std::nullopt;
  return *id;
}

std::optional<std::string> TextOrNone(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  return text;
}

std::optional<bool> BoolOrNone(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string& v = *text;
  if (v == "1" || v == "t" || v == "T" || v == "TRUE" || v == "true" || v == "True") return true;
  if (v == "0" || v == "f" || v == "F" || v == "FALSE" || v == "false" || v == "False") {
    return false;
  }
  return std::nullopt;
}

std::optional<util::Time> DateOrNone(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto day = util::ParseDate(*text);
  if (!day) return std::nullopt;
  return *day;
}

// Replies leave out empty texts and objects: they are passed on as absent.
std::optional<std::string> Shown(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  return text;
}

std::optional<nlohmann::json> Shown(const std::optional<nlohmann::json>& value) {
  if (!value || value->is_null() || (value->is_object() && value->empty())) return std::nullopt;
  return value;
}

}  // namespace

models::CreateOrderRequest CreateOrderRequestToModel(const contract::CreateOrderRequest& r,
                                                     const util::Uuid& user_id) {
  models::CreateOrderRequest out;
  out.outlet_id = r.outlet_id;
  out.user_id = user_id;
  out.table_number = r.table_number;
  out.order_type = r.order_type;
  out.order_items = r.order_items;
  out.notes = r.notes;
  out.customer_name = r.customer_name;
  return out;
}

models::AddToOrderRequest AddToOrderRequestToModel(const contract::AddToOrderRequest& r) {
  return r;
}

models::UpdateOrderRequest UpdateOrderRequestToModel(const contract::UpdateOrderRequest& r) {
  return {r.table_number, r.status, r.discount_amount, r.notes, r.metadata};
}

models::ListOrdersRequest ListOrdersQueryToModel(const contract::ListOrdersQuery& q) {
  models::ListOrdersRequest out;
  out.organization_id = UuidOrNone(q.organization_id);
  out.outlet_id = UuidOrNone(q.outlet_id);
  out.user_id = UuidOrNone(q.user_id);
  out.customer_id = UuidOrNone(q.customer_id);
  out.order_type = TextOrNone(q.order_type);
  out.status = TextOrNone(q.status);
  out.payment_status = TextOrNone(q.payment_status);
  out.is_void = BoolOrNone(q.is_void);
  out.is_refund = BoolOrNone(q.is_refund);
  out.date_from = DateOrNone(q.date_from);
  out.date_to = DateOrNone(q.date_to);
  out.search = q.search;
  out.page = q.page;
  out.limit = q.limit;
  return out;
}

contract::OrderItemResponse OrderItemModelToContract(const models::OrderItemResponse& r) {
  contract::OrderItemResponse out;
  out.id = r.id;
  out.order_id = r.order_id;
  out.product_id = r.product_id;
  out.product_name = r.product_name;
  out.product_variant_id = r.product_variant_id;
  out.product_variant_name = Shown(r.product_variant_name);
  out.quantity = r.quantity;
  out.unit_price = r.unit_price;
  out.total_price = r.total_price;
  out.modifiers = r.modifiers && !r.modifiers->is_null() ? r.modifiers : std::nullopt;
  out.notes = Shown(r.notes);
  out.metadata = Shown(r.metadata);
  out.status = r.status;
  out.created_at = r.created_at;
  out.updated_at = r.updated_at;
  return out;
}

contract::OrderResponse OrderModelToContract(const models::OrderResponse& r) {
  contract::OrderResponse out;
  out.id = r.id;
  out.order_number = r.order_number;
  out.outlet_id = r.outlet_id;
  out.user_id = r.user_id;
  out.table_number = r.table_number;
  out.order_type = r.order_type;
  out.status = r.status;
  out.subtotal = r.subtotal;
  out.tax_amount = r.tax_amount;
  out.discount_amount = r.discount_amount;
  out.total_amount = r.total_amount;
  out.notes = r.notes;
  out.metadata = Shown(r.metadata);
  out.created_at = r.created_at;
  out.updated_at = r.updated_at;
  out.order_items.reserve(r.order_items.size());
  for (const auto& item : r.order_items) out.order_items.push_back(OrderItemModelToContract(item));
  return out;
}

contract::PaymentResponse PaymentModelToContract(const models::PaymentResponse& r) {
  contract::PaymentResponse out;
  out.id = r.id;
  out.order_id = r.order_id;
  out.payment_method_id = r.payment_method_id;
  out.amount = r.amount;
  out.status = r.status;
  out.transaction_id = Shown(r.transaction_id);
  out.split_number = r.split_number;
  out.split_total = r.split_total;
  out.split_description = Shown(r.split_description);
  out.refund_amount = r.refund_amount;
  out.refund_reason = Shown(r.refund_reason);
  out.refunded_at = r.refunded_at;
  out.refunded_by = r.refunded_by;
  out.metadata = Shown(r.metadata);
  out.created_at = r.created_at;
  out.updated_at = r.updated_at;
  out.payment_order_items = r.payment_order_items;
  return out;
}

contract::AddToOrderResponse AddToOrderModelToContract(const models::AddToOrderResponse& r) {
  contract::AddToOrderResponse out;
  out.order_id = r.order_id;
  out.order_number = r.order_number;
  out.added_items.reserve(r.added_items.size());
  for (const auto& item : r.added_items) out.added_items.push_back(OrderItemModelToContract(item));
  out.updated_order = OrderModelToContract(r.updated_order);
  return out;
}

contract::ListOrdersResponse ListOrdersModelToContract(const models::ListOrdersResponse& r) {
  contract::ListOrdersResponse out;
  out.orders.reserve(r.orders.size());
  for (const auto& order : r.orders) out.orders.push_back(OrderModelToContract(order));
  out.total_count = r.total_count;
  out.page = r.page;
  out.limit = r.limit;
  out.total_pages = r.total_pages;
  return out;
}

}  // namespace korvel::transformer
