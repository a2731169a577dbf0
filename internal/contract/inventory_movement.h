#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "internal/http/envelope.h"
#include "internal/http/http.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// Query of GET /inventory/movements. A key sent empty counts as not given. The dates are the
// midnights (UTC) of the days sent as YYYY-MM-DD; the list runs to the end of `date_to`'s day.
struct ListInventoryMovementsRequest {
  std::optional<util::Uuid> outlet_id;
  std::optional<util::Uuid> product_id;
  std::optional<std::string> movement_type;
  std::optional<std::string> reference_type;
  std::optional<std::string> search;
  std::optional<util::Time> date_from;
  std::optional<util::Time> date_to;
  int64_t page = 1;
  int64_t limit = 10;
};

// One ledger row as replied: the row's columns and the display text of its movement type.
struct InventoryMovementResponse {
  util::Uuid id;
  util::Uuid organization_id;
  util::Uuid outlet_id;
  util::Uuid product_id;
  std::string movement_type;
  int64_t quantity = 0;
  int64_t previous_quantity = 0;
  int64_t new_quantity = 0;
  double unit_cost = 0;
  double total_cost = 0;
  std::optional<std::string> reference_type;
  std::optional<util::Uuid> reference_id;
  std::optional<util::Uuid> order_id;
  std::optional<util::Uuid> payment_id;
  util::Uuid user_id;
  std::optional<std::string> reason;
  std::optional<std::string> notes;
  nlohmann::json metadata = nlohmann::json::object();
  util::Time created_at{};
  std::string description;

  // Absent optional columns are written as null.
  Json ToJson() const;
};

struct ListInventoryMovementsResponse {
  std::vector<InventoryMovementResponse> movements;
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  int64_t total_pages = 0;

  Json ToJson() const;
};

// Reads the query. An id that is not a UUID, a date that is not YYYY-MM-DD, or a page or limit
// that is not an integer fails with code "310" and a message naming the key.
Result<ListInventoryMovementsRequest> BindListInventoryMovementsRequest(const http::Request& req);

}  // namespace korvel::contract
