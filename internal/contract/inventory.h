#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/http/envelope.h"
#include "internal/http/http.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// Body of POST /inventory. Absent ids stay nil (refused by the validator); absent counts are 0.
struct CreateInventoryRequest {
  util::Uuid outlet_id;
  util::Uuid product_id;
  int64_t quantity = 0;
  int64_t reorder_level = 0;
};

// Body of PUT /inventory/:id; an absent or null key is not given.
struct UpdateInventoryRequest {
  std::optional<int64_t> quantity;
  std::optional<int64_t> reorder_level;
};

// Body of POST /inventory/adjust.
struct AdjustInventoryRequest {
  util::Uuid product_id;
  util::Uuid outlet_id;
  int64_t delta = 0;
  std::string reason;
};

// Query of GET /inventory. Ids that do not parse and flags outside the boolean words are left
// unset; a page or limit that is not an integer keeps its default.
struct ListInventoryRequest {
  std::optional<util::Uuid> outlet_id;
  std::optional<util::Uuid> product_id;
  std::optional<util::Uuid> category_id;
  std::optional<bool> low_stock_only;
  std::optional<bool> zero_stock_only;
  std::string search;
  int64_t page = 1;
  int64_t limit = 10;
};

struct InventoryResponse {
  util::Uuid id;
  util::Uuid outlet_id;
  util::Uuid product_id;
  int64_t quantity = 0;
  int64_t reorder_level = 0;
  bool is_low_stock = false;
  util::Time updated_at{};

  Json ToJson() const;
};

struct ListInventoryResponse {
  std::vector<InventoryResponse> inventory;
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  int64_t total_pages = 0;

  Json ToJson() const;
};

// A bare JSON array of records (the low-stock and zero-stock replies).
Json InventoryListToJson(const std::vector<InventoryResponse>& records);

// Binders of the JSON bodies and the list query; failures carry the binder's text.
Result<CreateInventoryRequest> BindCreateInventoryRequest(const std::string& body);
Result<UpdateInventoryRequest> BindUpdateInventoryRequest(const std::string& body);
Result<AdjustInventoryRequest> BindAdjustInventoryRequest(const std::string& body);
ListInventoryRequest BindListInventoryRequest(const http::Request& req);

}  // namespace korvel::contract
