#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "internal/entities/inventory.h"
#include "internal/util/error.h"
#include "internal/util/fields.h"
#include "internal/util/reply_types.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// Body of POST /inventory. Absent ids stay nil (refused by the validator); absent counts are 0.
struct CreateInventoryRequest {
  util::Uuid outlet_id;
  util::Uuid product_id;
  int64_t quantity = 0;
  int64_t reorder_level = 0;

  static constexpr auto Fields() {
    using R = CreateInventoryRequest;
    return std::tuple{
        fields::Key("outlet_id", &R::outlet_id), fields::Key("product_id", &R::product_id),
        fields::Key("quantity", &R::quantity), fields::Key("reorder_level", &R::reorder_level)};
  }
};

// Body of PUT /inventory/:id; an absent or null key is not given.
struct UpdateInventoryRequest {
  std::optional<int64_t> quantity;
  std::optional<int64_t> reorder_level;

  static constexpr auto Fields() {
    using R = UpdateInventoryRequest;
    return std::tuple{fields::Key("quantity", &R::quantity),
                      fields::Key("reorder_level", &R::reorder_level)};
  }
  bool HasAnyField() const { return fields::AnyGiven(*this); }
};

// Body of POST /inventory/adjust.
struct AdjustInventoryRequest {
  util::Uuid product_id;
  util::Uuid outlet_id;
  int64_t delta = 0;
  std::string reason;

  static constexpr auto Fields() {
    using R = AdjustInventoryRequest;
    return std::tuple{fields::Key("product_id", &R::product_id),
                      fields::Key("outlet_id", &R::outlet_id), fields::Key("delta", &R::delta),
                      fields::Key("reason", &R::reason)};
  }
};

// Query of GET /inventory: the list conditions within the caller's organization and the page.
struct ListInventoryRequest {
  entities::InventoryFilters filters;
  int64_t page = 1;
  int64_t limit = 10;
};

// A stock record is shown as its row with the low-stock flag (see
// mappers::InventoryWithLowStockFlag).
using InventoryResponse = entities::Inventory;

struct ListInventoryResponse {
  std::vector<InventoryResponse> inventory;
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  int64_t total_pages = 0;

  static constexpr auto Fields() {
    using R = ListInventoryResponse;
    return std::tuple{fields::Key("inventory", &R::inventory),
                      fields::Key("total_count", &R::total_count), fields::Key("page", &R::page),
                      fields::Key("limit", &R::limit), fields::Key("total_pages", &R::total_pages)};
  }
  Json ToJson() const { return fields::ToJson(*this); }
};

// Bind the JSON bodies; a failure's text is the binder's.
inline Result<CreateInventoryRequest> BindCreateInventoryRequest(const std::string& body) {
  return fields::Bind<CreateInventoryRequest>(body);
}
inline Result<UpdateInventoryRequest> BindUpdateInventoryRequest(const std::string& body) {
  return fields::Bind<UpdateInventoryRequest>(body);
}
inline Result<AdjustInventoryRequest> BindAdjustInventoryRequest(const std::string& body) {
  return fields::Bind<AdjustInventoryRequest>(body);
}

}  // namespace korvel::contract
