#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "internal/constants/sync_codes.h"
#include "internal/contract/order.h"
#include "internal/util/error.h"
#include "internal/util/fields.h"
#include "internal/util/reply_types.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// One line of a sale a till rang while offline, at the price it charged.
struct SyncOrderItemRequest {
  util::Uuid product_id;
  std::optional<util::Uuid> variant_id;
  int64_t quantity = 0;
  std::optional<double> unit_price;
  std::optional<std::string> notes;
  std::optional<nlohmann::json> modifiers;  // a list of objects, stored as given
  static constexpr auto Fields() {
    using R = SyncOrderItemRequest;
    return std::tuple{
        fields::Key("product_id", &R::product_id),
        fields::Key("variant_id", &R::variant_id),
        fields::Key("quantity", &R::quantity),
        fields::Key("unit_price", &R::unit_price),
        fields::Key("notes", &R::notes),
        fields::Key("modifiers", &R::modifiers).ObjectList(),
    };
  }
};

// A payment the till took for the sale, under the till's own id.
struct SyncPaymentRequest {
  util::Uuid id;
  util::Uuid payment_method_id;
  double amount = 0;
  static constexpr auto Fields() {
    using R = SyncPaymentRequest;
    return std::tuple{fields::Key("id", &R::id),
                      fields::Key("payment_method_id", &R::payment_method_id),
                      fields::Key("amount", &R::amount)};
  }
};

// One sale of POST /sync/orders. `id` is the till's, the order's id from then on; `occurred_at`
// (RFC 3339) the till's time of the sale. Order-level notes are accepted and not stored, as in
// order creation.
struct SyncOrderRequest {
  util::Uuid id;
  util::Uuid outlet_id;
  std::string occurred_at;
  std::optional<std::string> offline_receipt_number;
  std::string order_type;
  std::optional<std::string> table_number;
  std::optional<util::Uuid> customer_id;
  std::optional<std::string> notes;
  std::optional<double> discount_amount;
  std::optional<double> tax_amount;
  std::vector<SyncOrderItemRequest> items;
  std::vector<SyncPaymentRequest> payments;
  std::optional<util::Uuid> register_session_id;
  static constexpr auto Fields() {
    using R = SyncOrderRequest;
    return std::tuple{
        fields::Key("id", &R::id),
        fields::Key("outlet_id", &R::outlet_id),
        fields::Key("occurred_at", &R::occurred_at),
        fields::Key("offline_receipt_number", &R::offline_receipt_number),
        fields::Key("order_type", &R::order_type),
        fields::Key("table_number", &R::table_number),
        fields::Key("customer_id", &R::customer_id),
        fields::Key("notes", &R::notes),
        fields::Key("discount_amount", &R::discount_amount),
        fields::Key("tax_amount", &R::tax_amount),
        fields::Key("items", &R::items),
        fields::Key("payments", &R::payments),
        fields::Key("register_session_id", &R::register_session_id),
    };
  }
};

// Body of POST /sync/orders.
struct SyncOrdersRequest {
  std::vector<SyncOrderRequest> orders;
  static constexpr auto Fields() {
    return std::tuple{fields::Key("orders", &SyncOrdersRequest::orders)};
  }
};

// Why one sale was rejected: one of constants::kSyncOrderCodes and the reason.
struct SyncError {
  std::string code;
  std::string message;
  static constexpr auto Fields() {
    return std::tuple{fields::Key("code", &SyncError::code).OneOf(constants::kSyncOrderCodes),
                      fields::Key("message", &SyncError::message)};
  }
};

// One sale of the request as it was read: its id, and the sale itself, or the reason it could
// not be read (or broke a rule) when the id could.
struct SyncOrderEntry {
  util::Uuid id;
  std::optional<SyncOrderRequest> order;
  std::optional<SyncError> refused;
};

// What became of one sale, in the request's order: "created" or "already_synced" with the
// stored order, "rejected" with the error. `late_for_session` marks an order whose register
// session had closed by the time it was synced: it was stored without one.
struct SyncOrderResult {
  util::Uuid id;
  std::string result;
  std::optional<bool> late_for_session;
  std::optional<OrderResponse> order;
  std::optional<SyncError> error;
  static constexpr auto Fields() {
    using R = SyncOrderResult;
    return std::tuple{
        fields::Key("id", &R::id), fields::Key("result", &R::result).OneOf(constants::kSyncResults),
        fields::Key("late_for_session", &R::late_for_session).OmitEmpty(),
        fields::Key("order", &R::order).OmitEmpty(), fields::Key("error", &R::error).OmitEmpty()};
  }
};

struct SyncOrdersResponse {
  std::vector<SyncOrderResult> results;
  int64_t created = 0;
  int64_t already_synced = 0;
  int64_t rejected = 0;
  static constexpr auto Fields() {
    using R = SyncOrdersResponse;
    return std::tuple{fields::Key("results", &R::results), fields::Key("created", &R::created),
                      fields::Key("already_synced", &R::already_synced),
                      fields::Key("rejected", &R::rejected)};
  }

  Json ToJson() const;
};

// The sales of a body {"orders": [...]}, each bound on its own: a sale that cannot be read is
// an entry with its reason (code sync_invalid_order), so that it does not hold back the others.
// A body that is not such an object, or a sale whose "id" is not a UUID, fails the binding.
Result<std::vector<SyncOrderEntry>> BindSyncOrdersRequest(const std::string& body);

}  // namespace korvel::contract
