#include "internal/mappers/order_mapper.h"

#include "internal/entities/product.h"
#include "internal/entities/product_variant.h"

namespace korvel::mappers {

models::OrderItemResponse OrderItemEntityToResponse(const entities::OrderItem& i) {
  models::OrderItemResponse out;
  out.id = i.id;
  out.order_id = i.order_id;
  out.product_id = i.product_id;
  if (i.Product) out.product_name = i.Product->name;
  out.product_variant_id = i.product_variant_id;
  if (i.ProductVariant) out.product_variant_name = i.ProductVariant->name;
  out.quantity = i.quantity;
  out.unit_price = i.unit_price;
  out.total_price = i.total_price;
  out.unit_cost = i.unit_cost;
  out.total_cost = i.total_cost;
  out.refund_amount = i.refund_amount;
  out.refund_quantity = i.refund_quantity;
  out.is_partially_refunded = i.is_partially_refunded;
  out.is_fully_refunded = i.is_fully_refunded;
  out.refund_reason = i.refund_reason;
  out.refunded_at = i.refunded_at;
  out.refunded_by = i.refunded_by;
  out.modifiers = i.modifiers.Value();
  out.notes = i.notes;
  out.metadata = i.metadata.Value();
  out.status = i.status;
  out.created_at = i.created_at;
  out.updated_at = i.updated_at;
  return out;
}

models::PaymentResponse PaymentEntityToResponse(const entities::Payment& p) {
  models::PaymentResponse out;
  out.id = p.id;
  out.order_id = p.order_id;
  out.payment_method_id = p.payment_method_id;
  out.amount = p.amount;
  out.status = p.status;
  out.transaction_id = p.transaction_id;
  out.split_number = p.split_number;
  out.split_total = p.split_total;
  out.split_description = p.split_description;
  out.refund_amount = p.refund_amount;
  out.refund_reason = p.refund_reason;
  out.refunded_at = p.refunded_at;
  out.refunded_by = p.refunded_by;
  out.metadata = p.metadata.Value();
  out.created_at = p.created_at;
  out.updated_at = p.updated_at;
  out.payment_order_items.reserve(p.PaymentOrderItems.size());
  for (const auto& a : p.PaymentOrderItems) {
    out.payment_order_items.push_back(
        {a.id, a.payment_id, a.order_item_id, a.amount, a.created_at, a.updated_at});
  }
  return out;
}

models::OrderResponse OrderEntityToResponse(const entities::Order& o) {
  models::OrderResponse out;
  out.id = o.id;
  out.organization_id = o.organization_id;
  out.outlet_id = o.outlet_id;
  out.user_id = o.user_id;
  out.customer_id = o.customer_id;
  out.order_number = o.order_number;
  out.table_number = o.table_number;
  out.order_type = o.order_type;
  out.status = o.status;
  out.subtotal = o.subtotal;
  out.tax_amount = o.tax_amount;
  out.discount_amount = o.discount_amount;
  out.total_amount = o.total_amount;
  out.total_cost = o.total_cost;
  out.payment_status = o.payment_status;
  out.refund_amount = o.refund_amount;
  out.is_void = o.is_void;
  out.is_refund = o.is_refund;
  out.void_reason = o.void_reason;
  out.voided_at = o.voided_at;
  out.voided_by = o.voided_by;
  out.refund_reason = o.refund_reason;
  out.refunded_at = o.refunded_at;
  out.refunded_by = o.refunded_by;
  out.metadata = o.metadata.Value();
  out.created_at = o.created_at;
  out.updated_at = o.updated_at;
  out.order_items.reserve(o.OrderItems.size());
  for (const auto& item : o.OrderItems) out.order_items.push_back(OrderItemEntityToResponse(item));
  out.payments.reserve(o.Payments.size());
  for (const auto& p : o.Payments) out.payments.push_back(PaymentEntityToResponse(p));
  return out;
}

}  // namespace korvel::mappers
