/*
 * Turns the query string of a ledger listing into a typed request, and ledger rows into JSON
 * replies. The binder hands each condition to a small helper that treats a missing or empty key as
 * not given and writes its output only on success. The first helper to fail ends the binding, so a
 * caller learns of one bad key at a time, in the order the keys are read. On the way out, the list
 * reply builds its array from the row's own ToJson.
 */
#include "internal/contract/inventory_movement.h"

#include <utility>

#include "internal/constants/http_errors.h"
#include "internal/http/binding.h"

namespace korvel::contract {

namespace {

// An empty optional becomes JSON null, so the key stays in the reply. The type is tested at
// compile time because an id has to be turned into text, while other values go to Json as they
// are.
template <class T>
Json OrNull(const std::optional<T>& value) {
  if (!value) return nullptr;
  if constexpr (std::is_same_v<T, util::Uuid>) {
    return value->ToString();
  } else {
    return *value;
  }
}

// Sets the code on top of the validation kind, so a badly formed key can be told from other
// validation errors. The helpers below return it directly as their failed Status.
std::unexpected<Error> BadFormat(std::string message) {
  Error err(std::move(message), ErrorKind::kValidation);
  err.code = constants::kCodeBadFormat;
  return std::unexpected<Error>(std::move(err));
}

// The value of `key`, nullopt when absent or sent empty.
std::optional<std::string> Given(const http::Request& req, std::string_view key) {
  auto value = binding::QueryString(req, key);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

// Leaves `out` untouched when the key is not given, so an empty optional means no condition. The
// parser's reason is appended after the key name.
Status ReadUuid(const http::Request& req, std::string_view key, std::optional<util::Uuid>& out) {
  auto text = Given(req, key);
  if (!text) return {};
  auto id = util::Uuid::Parse(*text);
  if (!id) return BadFormat("Invalid " + std::string(key) + ": " + id.error().message);
  out = *id;
  return {};
}

// Unlike ReadUuid, drops the parser's reason and names the expected format instead.
Status ReadDate(const http::Request& req, std::string_view key, std::optional<util::Time>& out) {
  auto text = Given(req, key);
  if (!text) return {};
  auto day = util::ParseDate(*text);
  if (!day) return BadFormat("Invalid " + std::string(key) + ", expected YYYY-MM-DD");
  out = *day;
  return {};
}

// `def` is passed to the strict reader. On failure its message is kept, but the error is rebuilt
// so that it carries the bad-format code.
Status ReadInt(const http::Request& req, std::string_view key, int64_t def, int64_t& out) {
  auto value = binding::QueryIntStrict(req, key, def);
  if (!value) return BadFormat(value.error().message);
  out = *value;
  return {};
}

}  // namespace

Json InventoryMovementResponse::ToJson() const {
  Json out = Json::object();
  out["id"] = id.ToString();
  out["organization_id"] = organization_id.ToString();
  out["outlet_id"] = outlet_id.ToString();
  out["product_id"] = product_id.ToString();
  out["movement_type"] = movement_type;
  out["quantity"] = quantity;
  out["previous_quantity"] = previous_quantity;
  out["new_quantity"] = new_quantity;
  out["unit_cost"] = unit_cost;
  out["total_cost"] = total_cost;
  out["reference_type"] = OrNull(reference_type);
  out["reference_id"] = OrNull(reference_id);
  out["order_id"] = OrNull(order_id);
  out["payment_id"] = OrNull(payment_id);
  out["user_id"] = user_id.ToString();
  out["reason"] = OrNull(reason);
  out["notes"] = OrNull(notes);
  out["metadata"] = Json(metadata);
  out["created_at"] = util::FormatRFC3339(created_at);
  out["description"] = description;
  return out;
}

Json ListInventoryMovementsResponse::ToJson() const {
  Json out = Json::object();
  Json list = Json::array();
  for (const auto& m : movements) list.push_back(m.ToJson());
  out["movements"] = std::move(list);
  out["total_count"] = total_count;
  out["page"] = page;
  out["limit"] = limit;
  out["total_pages"] = total_pages;
  return out;
}

Result<ListInventoryMovementsRequest> BindListInventoryMovementsRequest(const http::Request& req) {
  ListInventoryMovementsRequest out;
  if (auto s = ReadUuid(req, "outlet_id", out.outlet_id); !s) return Fail(s.error());
  if (auto s = ReadUuid(req, "product_id", out.product_id); !s) return Fail(s.error());
  if (auto s = ReadDate(req, "date_from", out.date_from); !s) return Fail(s.error());
  if (auto s = ReadDate(req, "date_to", out.date_to); !s) return Fail(s.error());
  if (auto s = ReadInt(req, "page", 1, out.page); !s) return Fail(s.error());
  if (auto s = ReadInt(req, "limit", 10, out.limit); !s) return Fail(s.error());
  // Text conditions have no format to fail on. `movement_type=` sent empty gives the same nullopt
  // as leaving the key out.
  out.movement_type = Given(req, "movement_type");
  out.reference_type = Given(req, "reference_type");
  out.search = Given(req, "search");
  return out;
}

}  // namespace korvel::contract
