#include "internal/handler/inventory_handler.h"

#include <string>

#include "internal/appcontext/context.h"
#include "internal/handler/handler_support.h"

namespace korvel::handler {

namespace {

constexpr const char* kInvalidInventoryID = "Invalid inventory ID";
constexpr const char* kInvalidOutletID = "Invalid outlet ID";

}  // namespace

void InventoryHandler::CreateInventory(http::Request& req, http::Response& res) const {
  const std::string method = "InventoryHandler::CreateInventory";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto body = contract::BindCreateInventoryRequest(req.body);
  if (!body) {
    RejectUnboundBody(res, req, log, method, body.error(), body.error().message);
    return;
  }
  if (auto valid = validator_.ValidateCreateInventoryRequest(&*body); !valid) {
    LogAndRejectInvalid(res, req, log, method, valid.error());
    return;
  }
  ReplyWithServiceOutcome(res, req, log, service_.CreateInventory(*body, info.OrganizationID),
                          method, "Failed to create inventory from service", "inventory created");
}

void InventoryHandler::ListInventory(http::Request& req, http::Response& res) const {
  const std::string method = "InventoryHandler::ListInventory";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto query = contract::BindListInventoryRequest(req);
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
  if (!id) return;
  ReplyWithServiceOutcome(res, req, log, service_.GetInventoryByID(*id, info.OrganizationID),
                          method, "Failed to get inventory from service", "inventory retrieved");
}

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

void InventoryHandler::DeleteInventory(http::Request& req, http::Response& res) const {
  const std::string method = "InventoryHandler::DeleteInventory";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto info = appcontext::FromRequestContext(req.context);
  auto id = PathIdOrReject(req, res, log, method, "id", kInvalidInventoryID);
  if (!id) return;
  ReplyWithServiceOutcome(res, req, log, service_.DeleteInventory(*id, info.OrganizationID), method,
                          "Failed to delete inventory from service", "inventory deleted");
}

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
  auto outlet_id = PathIdOrReject(req, res, log, method, "outlet_id", kInvalidOutletID);
  if (!outlet_id) return;
  ReplyWithServiceOutcome(res, req, log, service_.GetLowStockItems(*outlet_id, info.OrganizationID),
                          method, "Failed to get low stock items from service",
                          "low stock items retrieved");
}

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
  auto query = contract::BindListInventoryMovementsRequest(req);
  if (!query) {
    LogAndRejectRequest(res, req, log, method, kBindingFailedText, query.error(),
                        query.error().code, query.error().message);
    return;
  }
  if (auto valid = validator_.ValidateListInventoryMovementsRequest(&*query); !valid) {
    LogAndRejectInvalid(res, req, log, method, valid.error());
    return;
  }
  ReplyWithServiceOutcome(
      res, req, log, service_.ListInventoryMovements(*query, info.OrganizationID), method,
      "Failed to list inventory movements from service", "inventory movements listed");
}

}  // namespace korvel::handler
