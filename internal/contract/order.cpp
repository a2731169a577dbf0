/*
 * Binds the JSON bodies of order requests, reads the query of the order list, and writes the
 * replies. Bodies and replies are driven by the field tables in the header, so a key is added
 * there and not here. Bodies with order lines get a second check after binding, because their
 * modifiers come through the reader with any shape.
 */
#include "internal/contract/order.h"

#include <utility>

#include "internal/http/binding.h"

namespace korvel::contract {

namespace {

// Modifiers are read as any JSON value; here the list-of-objects shape is enforced with a text
// in the JSON reader's own form.
Status CheckModifiers(const std::vector<CreateOrderItemRequest>& items) {
  // The index is kept for the message: a fault in the second line is reported as
  // `order_items[1].modifiers`. The first bad line ends the check.
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& modifiers = items[i].modifiers;
    if (!modifiers) continue;
    bool ok = modifiers->is_array();
    // An empty array passes, since `ok` is already true and the loop does not run. With `[{}, 3]`
    // the second element turns it false, and it stays false.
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

Json OrderItemResponse::ToJson() const { return fields::ToJson(*this); }

Json OrderResponse::ToJson() const { return fields::ToJson(*this); }

Json PaymentOrderItemResponse::ToJson() const { return fields::ToJson(*this); }

Json PaymentResponse::ToJson() const { return fields::ToJson(*this); }

Json AddToOrderResponse::ToJson() const { return fields::ToJson(*this); }

Json ListOrdersResponse::ToJson() const { return fields::ToJson(*this); }

Json SetOrderCustomerResponse::ToJson() const { return fields::ToJson(*this); }

Result<CreateOrderRequest> BindCreateOrderRequest(const std::string& body) {
  auto req = fields::Bind<CreateOrderRequest>(body);
  if (!req) return req;
  // Must come after the bind test, as `req->order_items` exists only on success.
  if (auto s = CheckModifiers(req->order_items); !s) return Fail(s.error());
  return req;
}

Result<AddToOrderRequest> BindAddToOrderRequest(const std::string& body) {
  auto req = fields::Bind<AddToOrderRequest>(body);
  if (!req) return req;
  if (auto s = CheckModifiers(req->order_items); !s) return Fail(s.error());
  return req;
}

Result<UpdateOrderRequest> BindUpdateOrderRequest(const std::string& body) {
  return fields::Bind<UpdateOrderRequest>(body);
}

Result<SetOrderCustomerRequest> BindSetOrderCustomerRequest(const std::string& body) {
  return fields::Bind<SetOrderCustomerRequest>(body);
}

// Only the two numbers can fail here. Flags, ids and dates stay as the text sent, so whoever uses
// the query has to parse them.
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
  // Held as a plain string, so an absent search and an empty one look the same.
  q.search = binding::QueryString(req, "search").value_or("");
  return q;
}

}  // namespace korvel::contract
