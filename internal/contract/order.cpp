#include "internal/contract/order.h"

#include <utility>

#include "internal/util/binding.h"

namespace korvel::contract {

namespace {

Json TextOrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

Json UuidOrNull(const std::optional<util::Uuid>& id) { return id ? Json(id->ToString()) : Json(); }

void ReadItem(binding::ObjectReader& r, CreateOrderItemRequest& item) {
  r.Uuid("product_id", item.product_id)
      .Uuid("product_variant_id", item.product_variant_id)
      .Int("quantity", item.quantity)
      .Double("unit_price", item.unit_price)
      .Any("modifiers", item.modifiers)
      .String("notes", item.notes)
      .Object("metadata", item.metadata);
}

// Modifiers are read as any JSON value; here the list-of-objects shape is enforced with a text
// in the JSON reader's own form.
Status CheckModifiers(const std::vector<CreateOrderItemRequest>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& modifiers = items[i].modifiers;
    if (!modifiers) continue;
    bool ok = modifiers->is_array();
    if (ok) {
      for (const auto& m : *modifiers) ok = ok && m.is_object();
    }
    if (!ok) {
      return Fail(Error("json: field \"order_items[" + std::to_string(i) +
                            "].modifiers\" must be an array of objects",
                        ErrorKind::kValidation));
    }
  }
  return {};
}

}  // namespace

Json OrderItemResponse::ToJson() const {
  Json out = Json::object();
  out["id"] = id.ToString();
  out["order_id"] = order_id.ToString();
  out["product_id"] = product_id.ToString();
  out["product_name"] = product_name;
  out["product_variant_id"] = UuidOrNull(product_variant_id);
  if (product_variant_name && !product_variant_name->empty()) {
    out["product_variant_name"] = *product_variant_name;
  }
  out["quantity"] = quantity;
  out["unit_price"] = unit_price;
  out["total_price"] = total_price;
  out["modifiers"] = modifiers && !modifiers->is_null() ? Json(*modifiers) : Json();
  if (notes && !notes->empty()) out["notes"] = *notes;
  if (metadata && !metadata->is_null() && !metadata->empty()) out["metadata"] = Json(*metadata);
  out["status"] = status;
  out["created_at"] = util::FormatRFC3339(created_at);
  out["updated_at"] = util::FormatRFC3339(updated_at);
  return out;
}

Json OrderResponse::ToJson() const {
  Json out = Json::object();
  out["id"] = id.ToString();
  out["order_number"] = order_number;
  out["outlet_id"] = outlet_id.ToString();
  out["user_id"] = user_id.ToString();
  out["table_number"] = TextOrNull(table_number);
  out["order_type"] = order_type;
  out["status"] = status;
  out["subtotal"] = subtotal;
  out["tax_amount"] = tax_amount;
  out["discount_amount"] = discount_amount;
  out["total_amount"] = total_amount;
  out["notes"] = TextOrNull(notes);
  if (metadata && !metadata->is_null() && !metadata->empty()) out["metadata"] = Json(*metadata);
  out["created_at"] = util::FormatRFC3339(created_at);
  out["updated_at"] = util::FormatRFC3339(updated_at);
  if (!order_items.empty()) {
    Json items = Json::array();
    for (const auto& item : order_items) items.push_back(item.ToJson());
    out["order_items"] = std::move(items);
  }
  return out;
}

Json PaymentOrderItemResponse::ToJson() const {
  Json out = Json::object();
  out["id"] = id.ToString();
  out["payment_id"] = payment_id.ToString();
  out["order_item_id"] = order_item_id.ToString();
  out["amount"] = amount;
  out["created_at"] = util::FormatRFC3339(created_at);
  out["updated_at"] = util::FormatRFC3339(updated_at);
  return out;
}

Json PaymentResponse::ToJson() const {
  Json out = Json::object();
  out["id"] = id.ToString();
  out["order_id"] = order_id.ToString();
  out["payment_method_id"] = payment_method_id.ToString();
  out["amount"] = amount;
  out["status"] = status;
  if (transaction_id && !transaction_id->empty()) out["transaction_id"] = *transaction_id;
  out["split_number"] = split_number;
  out["split_total"] = split_total;
  if (split_description && !split_description->empty()) {
    out["split_description"] = *split_description;
  }
  out["refund_amount"] = refund_amount;
  if (refund_reason && !refund_reason->empty()) out["refund_reason"] = *refund_reason;
  if (refunded_at) out["refunded_at"] = util::FormatRFC3339(*refunded_at);
  if (refunded_by) out["refunded_by"] = refunded_by->ToString();
  if (metadata && !metadata->is_null() && !metadata->empty()) out["metadata"] = Json(*metadata);
  out["created_at"] = util::FormatRFC3339(created_at);
  out["updated_at"] = util::FormatRFC3339(updated_at);
  if (!payment_order_items.empty()) {
    Json allocations = Json::array();
    for (const auto& a : payment_order_items) allocations.push_back(a.ToJson());
    out["payment_order_items"] = std::move(allocations);
  }
  return out;
}

Json AddToOrderResponse::ToJson() const {
  Json out = Json::object();
  out["order_id"] = order_id.ToString();
  out["order_number"] = order_number;
  Json items = Json::array();
  for (const auto& item : added_items) items.push_back(item.ToJson());
  out["added_items"] = std::move(items);
  out["updated_order"] = updated_order.ToJson();
  return out;
}

Json ListOrdersResponse::ToJson() const {
  Json out = Json::object();
  Json list = Json::array();
  for (const auto& order : orders) list.push_back(order.ToJson());
  out["orders"] = std::move(list);
  out["total_count"] = total_count;
  out["page"] = page;
  out["limit"] = limit;
  out["total_pages"] = total_pages;
  return out;
}

Json SetOrderCustomerResponse::ToJson() const {
  Json out = Json::object();
  out["order_id"] = order_id.ToString();
  out["customer_id"] = customer_id.ToString();
  out["message"] = message;
  return out;
}

Result<CreateOrderRequest> BindCreateOrderRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  CreateOrderRequest req;
  binding::ObjectReader r(*object);
  r.Uuid("outlet_id", req.outlet_id)
      .Uuid("user_id", req.user_id)
      .String("table_number", req.table_number)
      .String("order_type", req.order_type)
      .String("notes", req.notes)
      .ObjectList("order_items", req.order_items, ReadItem)
      .String("customer_name", req.customer_name);
  if (auto s = r.Finish(); !s) return Fail(s.error());
  if (auto s = CheckModifiers(req.order_items); !s) return Fail(s.error());
  return req;
}

Result<AddToOrderRequest> BindAddToOrderRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  AddToOrderRequest req;
  binding::ObjectReader r(*object);
  r.ObjectList("order_items", req.order_items, ReadItem)
      .String("notes", req.notes)
      .Object("metadata", req.metadata);
  if (auto s = r.Finish(); !s) return Fail(s.error());
  if (auto s = CheckModifiers(req.order_items); !s) return Fail(s.error());
  return req;
}

Result<UpdateOrderRequest> BindUpdateOrderRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  UpdateOrderRequest req;
  binding::ObjectReader r(*object);
  r.String("table_number", req.table_number)
      .String("status", req.status)
      .Double("discount_amount", req.discount_amount)
      .String("notes", req.notes)
      .Object("metadata", req.metadata);
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

Result<SetOrderCustomerRequest> BindSetOrderCustomerRequest(const std::string& body) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  SetOrderCustomerRequest req;
  binding::ObjectReader r(*object);
  r.Uuid("customer_id", req.customer_id);
  if (auto s = r.Finish(); !s) return Fail(s.error());
  return req;
}

Result<ListOrdersQuery> BindListOrdersQuery(const http::Request& req) {
  ListOrdersQuery q;
  auto page = binding::QueryIntStrict(req, "page", 1);
  if (!page) return Fail(page.error());
  auto limit = binding::QueryIntStrict(req, "limit", 10);
  if (!limit) return Fail(limit.error());
  q.page = *page;
  q.limit = *limit;
  q.organization_id = binding::QueryString(req, "organization_id");
  q.outlet_id = binding::QueryString(req, "outlet_id");
  q.user_id = binding::QueryString(req, "user_id");
  q.customer_id = binding::QueryString(req, "customer_id");
  q.order_type = binding::QueryString(req, "order_type");
  q.status = binding::QueryString(req, "status");
  q.payment_status = binding::QueryString(req, "payment_status");
  q.is_void = binding::QueryString(req, "is_void");
  q.is_refund = binding::QueryString(req, "is_refund");
  q.date_from = binding::QueryString(req, "date_from");
  q.date_to = binding::QueryString(req, "date_to");
  q.search = binding::QueryString(req, "search").value_or("");
  return q;
}

}  // namespace korvel::contract
