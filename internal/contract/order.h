/*
 * Holds the JSON shapes of the order and payment routes: the bodies that come in and the replies
 * that go out. Each struct lists its JSON keys in a static Fields() table that ties a key to a
 * member. A request body goes as text through its Bind function, which gives back a Result with
 * the filled record; a reply record is filled by a mapper and then turned into JSON by ToJson().
 * Item records nest inside the order and payment records, so a change to an item's table shows up
 * in the bodies and replies that carry it.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "internal/entities/payment_order_item.h"
#include "internal/util/error.h"
#include "internal/util/fields.h"
#include "internal/util/reply_types.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// One line of a create or add-items body. The client's unit price is only checked, never used:
// prices always come from the catalog.
struct CreateOrderItemRequest {
  // Plain, not optional: a line has to name its product, while the variant below may be absent for
  // a product ordered without one.
  util::Uuid product_id;
  std::optional<util::Uuid> product_variant_id;
  // Starts at 0, so a record that nothing has filled holds a defined number and not a stray one.
  // Code that takes this line must decide what a quantity of 0 or below means.
  int64_t quantity = 0;
  // Optional so that no price sent can be told from a price of 0; without a value there is nothing
  // to compare with the catalog.
  std::optional<double> unit_price;
  std::optional<nlohmann::json> modifiers;  // a list of objects, stored as given
  std::optional<std::string> notes;
  std::optional<nlohmann::json> metadata;
  // The table needs no instance: it pairs key texts with pointers to members. A member without an
  // entry here is neither read from a body nor written to a reply, so a new member needs both its
  // declaration and its Key line. ObjectList() marks modifiers as a list of objects, whereas
  // metadata takes no such mark.
  static constexpr auto Fields() {
    return std::tuple{
        fields::Key("product_id", &CreateOrderItemRequest::product_id),
        fields::Key("product_variant_id", &CreateOrderItemRequest::product_variant_id),
        fields::Key("quantity", &CreateOrderItemRequest::quantity),
        fields::Key("unit_price", &CreateOrderItemRequest::unit_price),
        fields::Key("modifiers", &CreateOrderItemRequest::modifiers).ObjectList(),
        fields::Key("notes", &CreateOrderItemRequest::notes),
        fields::Key("metadata", &CreateOrderItemRequest::metadata),
    };
  }
};

// Body of POST /orders. `user_id` is read but replaced by the signed-in user; `notes` is
// accepted and not stored.
struct CreateOrderRequest {
  util::Uuid outlet_id;
  // Holds whatever the body sent until the signed-in user is put in its place, so nothing should
  // rely on it before that step.
  util::Uuid user_id;
  std::optional<std::string> table_number;
  std::string order_type;
  std::optional<std::string> notes;
  // A plain vector has no absent state: a list sent empty and a list that was never filled look
  // the same to the code that reads it.
  std::vector<CreateOrderItemRequest> order_items;
  std::optional<std::string> customer_name;
  // An open register session of the order's outlet the order is taken on.
  std::optional<util::Uuid> register_session_id;
  static constexpr auto Fields() {
    return std::tuple{
        fields::Key("outlet_id", &CreateOrderRequest::outlet_id),
        fields::Key("user_id", &CreateOrderRequest::user_id),
        fields::Key("table_number", &CreateOrderRequest::table_number),
        fields::Key("order_type", &CreateOrderRequest::order_type),
        fields::Key("notes", &CreateOrderRequest::notes),
        fields::Key("order_items", &CreateOrderRequest::order_items),
        fields::Key("customer_name", &CreateOrderRequest::customer_name),
        fields::Key("register_session_id", &CreateOrderRequest::register_session_id),
    };
  }
};

// Body of POST /orders/:id/add-items.
struct AddToOrderRequest {
  // The same item record as in CreateOrderRequest, so a rule or key added to
  // CreateOrderItemRequest holds for new orders and for later additions alike.
  std::vector<CreateOrderItemRequest> order_items;
  std::optional<std::string> notes;
  std::optional<nlohmann::json> metadata;
  static constexpr auto Fields() {
    return std::tuple{
        fields::Key("order_items", &AddToOrderRequest::order_items),
        fields::Key("notes", &AddToOrderRequest::notes),
        fields::Key("metadata", &AddToOrderRequest::metadata),
    };
  }
};

// Body of PUT /orders/:id; absent keys leave the order as it is.
struct UpdateOrderRequest {
  // Every member of this record is optional so that no value can stand for "leave as it is". A
  // plain string could not tell an untouched table number from one set to an empty text.
  std::optional<std::string> table_number;
  // Free text as far as this record goes: the table entry puts no OneOf limit on it, so the set of
  // statuses and the moves between them are a matter for the code that applies the update.
  std::optional<std::string> status;
  // A value of 0 and no value differ: 0 asks for a discount of nothing, while an absent key keeps
  // the discount the order has.
  std::optional<double> discount_amount;
  std::optional<std::string> notes;
  std::optional<nlohmann::json> metadata;
  static constexpr auto Fields() {
    return std::tuple{
        fields::Key("table_number", &UpdateOrderRequest::table_number),
        fields::Key("status", &UpdateOrderRequest::status),
        fields::Key("discount_amount", &UpdateOrderRequest::discount_amount),
        fields::Key("notes", &UpdateOrderRequest::notes),
        fields::Key("metadata", &UpdateOrderRequest::metadata),
    };
  }
};

// Body of PUT /orders/:id/customer.
struct SetOrderCustomerRequest {
  util::Uuid customer_id;
  static constexpr auto Fields() {
    // One entry still makes a one-element tuple, so code that walks field tables can treat this
    // record like the larger ones.
    return std::tuple{
        fields::Key("customer_id", &SetOrderCustomerRequest::customer_id),
    };
  }
};

// One order line as replies show it, used both inside OrderResponse and in the added_items of
// AddToOrderResponse. Members that only some lines have are optional, and their table entries
// decide whether the key is then dropped or kept.
struct OrderItemResponse {
  util::Uuid id;
  util::Uuid order_id;
  util::Uuid product_id;
  std::string product_name;
  std::optional<util::Uuid> product_variant_id;
  std::optional<std::string> product_variant_name;
  int64_t quantity = 0;
  double unit_price = 0;
  double total_price = 0;
  // On a line a till sold offline: true, with the catalog's unit price, when the till charged
  // another; the units the outlet's stock did not hold when the sale took them out.
  std::optional<bool> price_differs;
  // Goes with price_differs. If the till charged 4.50 and the catalog says 5.00, the line carries
  // true and 5.00; if the prices agree, both stay absent and neither key is written.
  std::optional<double> catalog_unit_price;
  // For example, a sale of 5 units from a stock of 3 leaves a shortfall of 2.
  std::optional<int64_t> stock_shortfall;
  std::optional<nlohmann::json> modifiers;
  std::optional<std::string> notes;
  std::optional<nlohmann::json> metadata;
  std::string status;
  // The braces give the times a defined starting value, just as the zeros do for the numbers
  // above, so a half-filled record can still be copied and written.
  util::Time created_at{};
  util::Time updated_at{};
  // The two variant keys behave differently on a line without a variant: product_variant_id has no
  // OmitEmpty and stays in the reply, while product_variant_name is left out. Adding or dropping
  // OmitEmpty therefore changes the reply's shape for clients. The order of the entries is the
  // order in which the keys are written.
  static constexpr auto Fields() {
    return std::tuple{
        fields::Key("id", &OrderItemResponse::id),
        fields::Key("order_id", &OrderItemResponse::order_id),
        fields::Key("product_id", &OrderItemResponse::product_id),
        fields::Key("product_name", &OrderItemResponse::product_name),
        fields::Key("product_variant_id", &OrderItemResponse::product_variant_id),
        fields::Key("product_variant_name", &OrderItemResponse::product_variant_name).OmitEmpty(),
        fields::Key("quantity", &OrderItemResponse::quantity),
        fields::Key("unit_price", &OrderItemResponse::unit_price),
        fields::Key("total_price", &OrderItemResponse::total_price),
        fields::Key("price_differs", &OrderItemResponse::price_differs).OmitEmpty(),
        fields::Key("catalog_unit_price", &OrderItemResponse::catalog_unit_price).OmitEmpty(),
        fields::Key("stock_shortfall", &OrderItemResponse::stock_shortfall).OmitEmpty(),
        fields::Key("modifiers", &OrderItemResponse::modifiers).ObjectList(),
        fields::Key("notes", &OrderItemResponse::notes).OmitEmpty(),
        fields::Key("metadata", &OrderItemResponse::metadata).OmitEmpty(),
        fields::Key("status", &OrderItemResponse::status),
        fields::Key("created_at", &OrderItemResponse::created_at),
        fields::Key("updated_at", &OrderItemResponse::updated_at),
    };
  }

  // Takes its keys from Fields(), so a new reply key is added in the table and not here. It is
  // const: writing a reply leaves the record as the mapper filled it.
  Json ToJson() const;
};

// An order with its amounts and lines. It is returned by itself, inside ListOrdersResponse and as
// updated_order in AddToOrderResponse, so a change here reaches those replies too.
struct OrderResponse {
  util::Uuid id;
  std::string order_number;
  // What the till printed, for a sale it rang offline and handed in later.
  std::optional<std::string> offline_receipt_number;
  util::Uuid outlet_id;
  util::Uuid user_id;
  std::optional<std::string> table_number;
  std::string order_type;
  std::string status;
  // The four amounts are separate members and nothing in this record works one out from the
  // others; whoever fills it must set them so that they agree.
  double subtotal = 0;
  double tax_amount = 0;
  double discount_amount = 0;
  double total_amount = 0;
  std::optional<std::string> notes;  // never filled: orders keep no notes
  std::optional<nlohmann::json> metadata;
  util::Time created_at{};
  util::Time updated_at{};
  std::optional<util::Uuid> register_session_id;
  std::vector<OrderItemResponse> order_items;
  // notes has no OmitEmpty, so its key is written as null although orders keep no notes, and
  // clients can count on finding it. metadata, offline_receipt_number and register_session_id are
  // left out when absent instead.
  static constexpr auto Fields() {
    return std::tuple{
        fields::Key("id", &OrderResponse::id),
        fields::Key("order_number", &OrderResponse::order_number),
        fields::Key("offline_receipt_number", &OrderResponse::offline_receipt_number).OmitEmpty(),
        fields::Key("outlet_id", &OrderResponse::outlet_id),
        fields::Key("user_id", &OrderResponse::user_id),
        fields::Key("table_number", &OrderResponse::table_number),
        fields::Key("order_type", &OrderResponse::order_type),
        fields::Key("status", &OrderResponse::status),
        fields::Key("subtotal", &OrderResponse::subtotal),
        fields::Key("tax_amount", &OrderResponse::tax_amount),
        fields::Key("discount_amount", &OrderResponse::discount_amount),
        fields::Key("total_amount", &OrderResponse::total_amount),
        fields::Key("notes", &OrderResponse::notes),
        fields::Key("metadata", &OrderResponse::metadata).OmitEmpty(),
        fields::Key("created_at", &OrderResponse::created_at),
        fields::Key("updated_at", &OrderResponse::updated_at),
        fields::Key("register_session_id", &OrderResponse::register_session_id).OmitEmpty(),
        fields::Key("order_items", &OrderResponse::order_items).OmitEmpty(),
    };
  }

  Json ToJson() const;
};

// An allocation is shown as its stored row.
using PaymentOrderItemResponse = entities::PaymentOrderItem;

// A payment with its split, its refund and the order lines it was allotted to. The refund is part
// of the payment's own record and not a separate one.
struct PaymentResponse {
  util::Uuid id;
  util::Uuid order_id;
  util::Uuid payment_method_id;
  double amount = 0;
  std::string status;
  std::optional<std::string> transaction_id;
  // Plain numbers here but optional in CreatePaymentRequest, so a payment sent without split keys
  // must be given numbers before it can be shown.
  int64_t split_number = 0;
  int64_t split_total = 0;
  std::optional<std::string> split_description;
  // Written on every payment, as 0 when nothing was refunded. The reason, time and user that go
  // with it are optional and drop out of the reply when absent.
  double refund_amount = 0;
  std::optional<std::string> refund_reason;
  std::optional<util::Time> refunded_at;
  std::optional<util::Uuid> refunded_by;
  std::optional<nlohmann::json> metadata;
  util::Time created_at{};
  util::Time updated_at{};
  std::optional<util::Uuid> register_session_id;
  // The elements are the stored rows themselves, so a change to the field table of
  // entities::PaymentOrderItem changes this reply as well.
  std::vector<PaymentOrderItemResponse> payment_order_items;
  static constexpr auto Fields() {
    return std::tuple{
        fields::Key("id", &PaymentResponse::id),
        fields::Key("order_id", &PaymentResponse::order_id),
        fields::Key("payment_method_id", &PaymentResponse::payment_method_id),
        fields::Key("amount", &PaymentResponse::amount),
        fields::Key("status", &PaymentResponse::status),
        fields::Key("transaction_id", &PaymentResponse::transaction_id).OmitEmpty(),
        fields::Key("split_number", &PaymentResponse::split_number),
        fields::Key("split_total", &PaymentResponse::split_total),
        fields::Key("split_description", &PaymentResponse::split_description).OmitEmpty(),
        fields::Key("refund_amount", &PaymentResponse::refund_amount),
        fields::Key("refund_reason", &PaymentResponse::refund_reason).OmitEmpty(),
        fields::Key("refunded_at", &PaymentResponse::refunded_at).OmitEmpty(),
        fields::Key("refunded_by", &PaymentResponse::refunded_by).OmitEmpty(),
        fields::Key("metadata", &PaymentResponse::metadata).OmitEmpty(),
        fields::Key("created_at", &PaymentResponse::created_at),
        fields::Key("updated_at", &PaymentResponse::updated_at),
        fields::Key("register_session_id", &PaymentResponse::register_session_id).OmitEmpty(),
        fields::Key("payment_order_items", &PaymentResponse::payment_order_items).OmitEmpty(),
    };
  }

  Json ToJson() const;
};

// Gives the new lines apart from the order they went into, so a client can handle just the
// additions without comparing order_items before and after. order_id and order_number repeat what
// updated_order holds and must be filled from the same order.
struct AddToOrderResponse {
  util::Uuid order_id;
  std::string order_number;
  std::vector<OrderItemResponse> added_items;
  OrderResponse updated_order;
  // added_items has no OmitEmpty, unlike order_items in OrderResponse, so its key is part of the
  // reply even for an empty list.
  static constexpr auto Fields() {
    return std::tuple{
        fields::Key("order_id", &AddToOrderResponse::order_id),
        fields::Key("order_number", &AddToOrderResponse::order_number),
        fields::Key("added_items", &AddToOrderResponse::added_items),
        fields::Key("updated_order", &AddToOrderResponse::updated_order),
    };
  }

  Json ToJson() const;
};

// One page of orders together with the figures a client needs to ask for the next one.
struct ListOrdersResponse {
  std::vector<OrderResponse> orders;
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  // Not worked out here from total_count and limit: the code that builds the page must set it, or
  // it stays 0.
  int64_t total_pages = 0;
  static constexpr auto Fields() {
    return std::tuple{
        fields::Key("orders", &ListOrdersResponse::orders),
        fields::Key("total_count", &ListOrdersResponse::total_count),
        fields::Key("page", &ListOrdersResponse::page),
        fields::Key("limit", &ListOrdersResponse::limit),
        fields::Key("total_pages", &ListOrdersResponse::total_pages),
    };
  }

  Json ToJson() const;
};

// Repeats both ids next to the message, so the client can see which order and customer the answer
// is about.
struct SetOrderCustomerResponse {
  util::Uuid order_id;
  util::Uuid customer_id;
  std::string message;
  static constexpr auto Fields() {
    return std::tuple{
        fields::Key("order_id", &SetOrderCustomerResponse::order_id),
        fields::Key("customer_id", &SetOrderCustomerResponse::customer_id),
        fields::Key("message", &SetOrderCustomerResponse::message),
    };
  }

  Json ToJson() const;
};

// ---- payments and their refunds, voids and order refunds ----

// The part of a payment allotted to one order line.
struct CreatePaymentOrderItemRequest {
  util::Uuid order_item_id;
  // Nothing in these records ties the sum of the allotted parts to the amount of the payment; that
  // comparison belongs to the code that takes the request.
  double amount = 0;

  static constexpr auto Fields() {
    using R = CreatePaymentOrderItemRequest;
    return std::tuple{fields::Key("order_item_id", &R::order_item_id),
                      fields::Key("amount", &R::amount)};
  }
};

// Body of POST /payments.
struct CreatePaymentRequest {
  util::Uuid order_id;
  util::Uuid payment_method_id;
  double amount = 0;
  std::optional<std::string> transaction_id;
  std::optional<int64_t> split_number;
  std::optional<int64_t> split_total;
  std::optional<std::string> split_description;
  // Has three states: absent, an empty list, and a list with parts. Check that the optional has a
  // value before walking the list.
  std::optional<std::vector<CreatePaymentOrderItemRequest>> payment_order_items;
  std::optional<nlohmann::json> metadata;
  // An open register session of the order's outlet; without one the payment is taken on the
  // order's own session, if it has one.
  std::optional<util::Uuid> register_session_id;

  static constexpr auto Fields() {
    using R = CreatePaymentRequest;
    return std::tuple{fields::Key("order_id", &R::order_id),
                      fields::Key("payment_method_id", &R::payment_method_id),
                      fields::Key("amount", &R::amount),
                      fields::Key("transaction_id", &R::transaction_id),
                      fields::Key("split_number", &R::split_number),
                      fields::Key("split_total", &R::split_total),
                      fields::Key("split_description", &R::split_description),
                      fields::Key("payment_order_items", &R::payment_order_items),
                      fields::Key("metadata", &R::metadata),
                      fields::Key("register_session_id", &R::register_session_id)};
  }
};

// Body of POST /payments/:id/refund.
struct RefundPaymentRequest {
  // Plain, unlike refund_amount in RefundOrderRequest, so 0 cannot be told from an amount that was
  // never set.
  double refund_amount = 0;
  std::optional<std::string> reason;
  // The open register session the refund is recorded on; none when absent.
  std::optional<util::Uuid> register_session_id;

  static constexpr auto Fields() {
    using R = RefundPaymentRequest;
    return std::tuple{fields::Key("refund_amount", &R::refund_amount),
                      fields::Key("reason", &R::reason),
                      fields::Key("register_session_id", &R::register_session_id)};
  }
};

// How many units to void from one order line: on a line of 5, a quantity of 2 concerns two units
// and leaves the other three.
struct VoidItemRequest {
  util::Uuid order_item_id;
  int64_t quantity = 0;

  static constexpr auto Fields() {
    using R = VoidItemRequest;
    return std::tuple{fields::Key("order_item_id", &R::order_item_id),
                      fields::Key("quantity", &R::quantity)};
  }
};

// Body of POST /orders/void: the whole order ("ALL") or some units of chosen lines ("ITEM").
struct VoidOrderRequest {
  util::Uuid order_id;
  std::string reason;
  // The table entry has no OneOf, so the record itself can hold a text other than the two named
  // above; the code that acts on it has to tell the cases apart.
  std::string type;
  // Matters for "ITEM", which needs to know the lines; a whole-order void has no use for it, hence
  // the optional.
  std::optional<std::vector<VoidItemRequest>> items;

  static constexpr auto Fields() {
    using R = VoidOrderRequest;
    return std::tuple{fields::Key("order_id", &R::order_id), fields::Key("reason", &R::reason),
                      fields::Key("type", &R::type), fields::Key("items", &R::items)};
  }
};

// One line of a refund by lines. Both figures may be left out: with 3 units left at a unit price
// of 4.00, an entry holding just order_item_id stands for 3 units and 12.00. With refund_quantity
// 2 and no amount it stands for 8.00.
struct RefundOrderItemRequest {
  util::Uuid order_item_id;
  std::optional<int64_t> refund_quantity;  // 0 or absent: the units the line still has
  std::optional<double> refund_amount;     // absent: those units at the unit price
  std::optional<std::string> reason;

  static constexpr auto Fields() {
    using R = RefundOrderItemRequest;
    return std::tuple{fields::Key("order_item_id", &R::order_item_id),
                      fields::Key("refund_quantity", &R::refund_quantity),
                      fields::Key("refund_amount", &R::refund_amount),
                      fields::Key("reason", &R::reason)};
  }
};

// Body of POST /orders/:id/refund: by amount or by lines.
struct RefundOrderRequest {
  std::optional<std::string> reason;
  // Nothing in the type stops a body from giving both this and order_items, or neither, so the
  // code that reads the record must choose between the two ways.
  std::optional<double> refund_amount;
  std::optional<std::vector<RefundOrderItemRequest>> order_items;

  static constexpr auto Fields() {
    using R = RefundOrderRequest;
    return std::tuple{fields::Key("reason", &R::reason),
                      fields::Key("refund_amount", &R::refund_amount),
                      fields::Key("order_items", &R::order_items)};
  }
};

// Binders of the JSON bodies, from the field tables; the failure text is the binder's.
Result<CreatePaymentRequest> BindCreatePaymentRequest(const std::string& body);
// Look at the Result before using the request: a body that cannot be bound yields an error there.
// Links between members, such as "ITEM" needing items, are not expressed in the field tables.
Result<RefundPaymentRequest> BindRefundPaymentRequest(const std::string& body);
Result<VoidOrderRequest> BindVoidOrderRequest(const std::string& body);
Result<RefundOrderRequest> BindRefundOrderRequest(const std::string& body);

// Reply records write every key of their table in order; OmitEmpty keys are left out when
// absent, so the mappers leave out empty texts and objects by passing them as absent.

// Binders of the JSON bodies; failures carry the JSON reader's text.
Result<CreateOrderRequest> BindCreateOrderRequest(const std::string& body);
// The nested order_items are bound through CreateOrderItemRequest's own table, so a malformed line
// concerns the whole body and not just that line.
Result<AddToOrderRequest> BindAddToOrderRequest(const std::string& body);
Result<UpdateOrderRequest> BindUpdateOrderRequest(const std::string& body);
Result<SetOrderCustomerRequest> BindSetOrderCustomerRequest(const std::string& body);

}  // namespace korvel::contract
