/*
 * Turns HTTP requests about stock into inventory service calls. An operation takes the logger and
 * caller data from the request context, binds its input from path, query or body, has bodies and
 * queries validated, and calls the service with the caller's organization. A step that refuses has
 * already written the reply, so the handler just returns and the service is not reached. The two
 * list queries are bound differently: one drops values it cannot read, the other fails on them.
 */
#include "internal/handler/inventory_handler.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "internal/appcontext/context.h"
#include "internal/constants/http_errors.h"
#include "internal/handler/handler_support.h"
#include "internal/http/binding.h"

namespace korvel::handler {

namespace {

constexpr const char* kInvalidInventoryID = "Invalid inventory ID";
constexpr const char* kInvalidOutletID = "Invalid outlet ID";

// Query of GET /inventory. Ids that do not parse and flags outside the boolean words are left
// unset; a page or limit that is not an integer keeps its default; an empty search is none.
contract::ListInventoryRequest BindListInventoryQuery(const http::Request& req) {
  // Nothing here can fail, so the function returns a plain request and not a Result; its caller
  // needs no branch for a binding error.
  contract::ListInventoryRequest out;
  // For example, "page=abc&limit=5" is bound as page 1 and limit 5.
  out.page = binding::QueryInt(req, "page", 1);
  out.limit = binding::QueryInt(req, "limit", 10);
  entities::InventoryFilters& f = out.filters;
  f.outlet_id = binding::QueryUuid(req, "outlet_id");
  f.product_id = binding::QueryUuid(req, "product_id");
  f.category_id = binding::QueryUuid(req, "category_id");
  // value_or(false) folds an absent flag, an unreadable one and a plain false into the same value,
  // so later code cannot tell them apart.
  f.low_stock = binding::QueryBool(req, "low_stock_only").value_or(false);
  f.zero_stock = binding::QueryBool(req, "zero_stock_only").value_or(false);
  // The optional is tested for emptiness before it is moved, so "search=" leaves the filter unset
  // and does not become a search for an empty text.
  if (auto search = binding::QueryString(req, "search"); search && !search->empty()) {
    f.search = std::move(search);
  }
  return out;
}

// Shared failure of the readers below. It returns std::unexpected so that each of them can return
// it directly as its Status; the code set here is the one ListInventoryMovements later passes to
// the reply.
std::unexpected<Error> BadFormat(std::string message) {
  Error err(std::move(message), ErrorKind::kValidation);
  err.code = constants::kCodeBadFormat;
  return std::unexpected<Error>(std::move(err));
}

// The value of `key`, nullopt when absent or sent empty.
std::optional<std::string> Given(const http::Request& req, std::string_view key) {
  auto value = binding::QueryString(req, key);
  // Treating "outlet_id=" like a missing key keeps the empty text away from the UUID and date
  // parsers, which would otherwise turn it into an error.
  if (!value || value->empty()) return std::nullopt;
  return value;
}

// Leaves `out` untouched both when the key is not given and when it fails to parse, so an unset
// optional after success means that no filter was asked for.
Status ReadUuid(const http::Request& req, std::string_view key, std::optional<util::Uuid>& out) {
  auto text = Given(req, key);
  if (!text) return {};
  auto id = util::Uuid::Parse(*text);
  // For the key "outlet_id" the message reads "Invalid outlet_id: " followed by the parser's own
  // explanation.
  if (!id) return BadFormat("Invalid " + std::string(key) + ": " + id.error().message);
  out = *id;
  return {};
}

// The midnight (UTC) of the day sent as YYYY-MM-DD.
Status ReadDate(const http::Request& req, std::string_view key, std::optional<util::Time>& out) {
  auto text = Given(req, key);
  if (!text) return {};
  auto day = util::ParseDate(*text);
  // The parser's message is replaced by the expected format, unlike in ReadUuid, which appends it.
  if (!day) return BadFormat("Invalid " + std::string(key) + ", expected YYYY-MM-DD");
  out = *day;
  return {};
}

// The default is passed through the strict reader, so `out` is written on success even when the
// key is absent. On failure the reader's message is kept but wrapped by BadFormat, which gives it
// the same code as the other keys.
Status ReadInt(const http::Request& req, std::string_view key, int64_t def, int64_t& out) {
  auto value = binding::QueryIntStrict(req, key, def);
  if (!value) return BadFormat(value.error().message);
  out = *value;
  return {};
}

// Query of GET /inventory/movements. A key sent empty counts as not given; the list runs to
// the end of `date_to`'s day. An id that is not a UUID, a date that is not YYYY-MM-DD, or a
// page or limit that is not an integer fails with code "310" and a message naming the key.
Result<contract::ListInventoryMovementsRequest> BindListInventoryMovementsQuery(
    const http::Request& req) {
  contract::ListInventoryMovementsRequest out;
  entities::InventoryMovementFilters& f = out.filters;
  // The checks run in this order and the first failure ends the binding: with a bad outlet_id and
  // a bad page, the reply speaks of outlet_id.
  KORVEL_CHECK(ReadUuid(req, "outlet_id", f.outlet_id));
  KORVEL_CHECK(ReadUuid(req, "product_id", f.product_id));
  KORVEL_CHECK(ReadDate(req, "date_from", f.date_from));
  KORVEL_CHECK(ReadDate(req, "date_to", f.date_to));
  KORVEL_CHECK(ReadInt(req, "page", 1, out.page));
  KORVEL_CHECK(ReadInt(req, "limit", 10, out.limit));
  // These three are taken as free text; binding does not compare them with any list of known
  // values.
  f.movement_type = Given(req, "movement_type");
  f.reference_type = Given(req, "reference_type");
  f.search = Given(req, "search");
  // Moves midnight to the last microsecond of the same day: 00:00:00 on the 5th plus one day is
  // 00:00:00 on the 6th, and less one microsecond is 23:59:59.999999 on the 5th. Without it, a
  // range with equal date_from and date_to would cover a single instant. date_from needs no shift,
  // since midnight already starts its day.
  if (f.date_to) f.date_to = *f.date_to + std::chrono::days(1) - std::chrono::microseconds(1);
  return out;
}

}  // namespace

// Takes all its input from the body. A body that cannot be bound is refused with the binder's own
// message, where UpdateInventory passes a fixed text.
void InventoryHandler::CreateInventory(http::Request& req, http::Response& res) const {
  const std::string method = "InventoryHandler::CreateInventory";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto body = contract::BindCreateInventoryRequest(req.body);
  if (!body) {
    RejectUnboundBody(res, req, log, method, body.error(), body.error().message);
    return;
  }
  // `body` may be dereferenced only from here on, after the failed binding has returned.
  if (auto valid = validator_.ValidateCreateInventoryRequest(&*body); !valid) {
    LogAndRejectInvalid(res, req, log, method, valid.error());
    return;
  }
  // The service call is an argument, so it has finished before the reply function starts. The
  // organization comes from the request context and not from the body, so a caller cannot choose
  // another one there.
  ReplyWithServiceOutcome(res, req, log, service_.CreateInventory(*body, info.OrganizationID),
                          method, "Failed to create inventory from service", "inventory created");
}

// The validator is the only step that can refuse the request before the service runs, because the
// query binder cannot fail.
void InventoryHandler::ListInventory(http::Request& req, http::Response& res) const {
  const std::string method = "InventoryHandler::ListInventory";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto query = BindListInventoryQuery(req);
  if (auto valid = validator_.ValidateListInventoryRequest(&query); !valid) {
    LogAndRejectInvalid(res, req, log, method, valid.error());
    return;
  }
  ReplyWithServiceOutcome(res, req, log, service_.ListInventory(query, info.OrganizationID), method,
                          "Failed to list inventory from service", "inventory listed");
}

void InventoryHandler::GetInventory(http::Request& req, http::Response& res) const {
  const std::string method = "InventoryHandler::GetInventory";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto id = PathIdOrReject(req, res, log, method, "id", kInvalidInventoryID);
  // PathIdOrReject has written the reply when it gives no id, so writing another one here would
  // answer twice.
  if (!id) return;
  // The organization goes along with the id, so the service has both when it looks up the record.
  ReplyWithServiceOutcome(res, req, log, service_.GetInventoryByID(*id, info.OrganizationID),
                          method, "Failed to get inventory from service", "inventory retrieved");
}

// The path id is checked before the body, so a request with both of them wrong is answered for the
// id.
void InventoryHandler::UpdateInventory(http::Request& req, http::Response& res) const {
  const std::string method = "InventoryHandler::UpdateInventory";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto id = PathIdOrReject(req, res, log, method, "id", kInvalidInventoryID);
  if (!id) return;
  auto body = contract::BindUpdateInventoryRequest(req.body);
  if (!body) {
    RejectUnboundBody(res, req, log, method, body.error(), kInvalidRequestBody);
    return;
  }
  if (auto valid = validator_.ValidateUpdateInventoryRequest(&*body); !valid) {
    LogAndRejectInvalid(res, req, log, method, valid.error());
    return;
  }
  ReplyWithServiceOutcome(res, req, log, service_.UpdateInventory(*id, *body, info.OrganizationID),
                          method, "Failed to update inventory from service", "inventory updated");
}

// Needs only the path id and the organization; a body, if sent, is not read.
void InventoryHandler::DeleteInventory(http::Request& req, http::Response& res) const {
  const std::string method = "InventoryHandler::DeleteInventory";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto id = PathIdOrReject(req, res, log, method, "id", kInvalidInventoryID);
  if (!id) return;
  ReplyWithServiceOutcome(res, req, log, service_.DeleteInventory(*id, info.OrganizationID), method,
                          "Failed to delete inventory from service", "inventory deleted");
}

// Follows the steps of CreateInventory: no id is read from the path, so the body must say what to
// adjust.
void InventoryHandler::AdjustInventory(http::Request& req, http::Response& res) const {
  const std::string method = "InventoryHandler::AdjustInventory";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto body = contract::BindAdjustInventoryRequest(req.body);
  if (!body) {
    RejectUnboundBody(res, req, log, method, body.error(), body.error().message);
    return;
  }
  if (auto valid = validator_.ValidateAdjustInventoryRequest(&*body); !valid) {
    LogAndRejectInvalid(res, req, log, method, valid.error());
    return;
  }
  ReplyWithServiceOutcome(res, req, log, service_.AdjustInventory(*body, info.OrganizationID),
                          method, "Failed to adjust inventory from service", "inventory adjusted");
}

void InventoryHandler::GetLowStockItems(http::Request& req, http::Response& res) const {
  const std::string method = "InventoryHandler::GetLowStockItems";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  // The parameter name must match the one in the route pattern; here it is "outlet_id", where the
  // single-record operations read "id".
  auto outlet_id = PathIdOrReject(req, res, log, method, "outlet_id", kInvalidOutletID);
  if (!outlet_id) return;
  ReplyWithServiceOutcome(res, req, log, service_.GetLowStockItems(*outlet_id, info.OrganizationID),
                          method, "Failed to get low stock items from service",
                          "low stock items retrieved");
}

// Differs from GetLowStockItems only in the service method and the texts, so a change to the
// handling of the outlet id belongs in both.
void InventoryHandler::GetZeroStockItems(http::Request& req, http::Response& res) const {
  const std::string method = "InventoryHandler::GetZeroStockItems";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto outlet_id = PathIdOrReject(req, res, log, method, "outlet_id", kInvalidOutletID);
  if (!outlet_id) return;
  ReplyWithServiceOutcome(
      res, req, log, service_.GetZeroStockItems(*outlet_id, info.OrganizationID), method,
      "Failed to get zero stock items from service", "zero stock items retrieved");
}

void InventoryHandler::ListInventoryMovements(http::Request& req, http::Response& res) const {
  const std::string method = "InventoryHandler::ListInventoryMovements";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto query = BindListInventoryMovementsQuery(req);
  if (!query) {
    // Passes on the code and message that BadFormat put into the error, so the caller learns which
    // key was wrong.
    LogAndRejectRequest(res, req, log, method, kBindingFailedText, query.error(),
                        query.error().code, query.error().message);
    return;
  }
  // Runs on the bound query, so the validator sees date_to already moved to the end of its day.
  if (auto valid = validator_.ValidateListInventoryMovementsRequest(&*query); !valid) {
    LogAndRejectInvalid(res, req, log, method, valid.error());
    return;
  }
  ReplyWithServiceOutcome(
      res, req, log, service_.ListInventoryMovements(*query, info.OrganizationID), method,
      "Failed to list inventory movements from service", "inventory movements listed");
}

}  // namespace korvel::handler
