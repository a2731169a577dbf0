#include "internal/handler/inventory_handler.h"

#include <string>

#include "internal/appcontext/context.h"
#include "internal/constants/http_errors.h"
#include "internal/contract/response.h"
#include "internal/util/response.h"

namespace korvel::handler {

namespace {

constexpr const char* kRequestEntity = "request";
constexpr const char* kInvalidInventoryID = "Invalid inventory ID";
constexpr const char* kInvalidOutletID = "Invalid outlet ID";

// Logs the rejection and writes it as a one-entry envelope.
void Reject(http::Request& req, http::Response& res, const std::string& method,
            const std::string& code, const std::string& cause, const std::string& log_text,
            const Error& err) {
  appcontext::NewContextLogger(req.context, method).Errorf(err, method + " -> " + log_text);
  util::HandleResponse(
      res, req,
      contract::BuildErrorResponse({contract::NewResponseError(code, kRequestEntity, cause)}),
      method);
}

// Logs the service's outcome and writes its envelope.
void Finish(http::Request& req, http::Response& res, const contract::Response& envelope,
            const std::string& method, const std::string& failure_text,
            const std::string& success_text) {
  auto log = appcontext::NewContextLogger(req.context, method);
  if (envelope.HasErrors()) {
    log.Errorf(envelope.errors->front().String(), method + " -> " + failure_text);
  } else {
    log.Infof(method + " -> " + success_text);
  }
  util::HandleResponse(res, req, envelope, method);
}

Result<util::Uuid> PathUuid(http::Request& req, http::Response& res, const std::string& method,
                            const char* param, const char* cause) {
  auto id = util::Uuid::Parse(req.Param(param));
  if (!id) Reject(req, res, method, constants::kCodeBadFormat, cause, cause, id.error());
  return id;
}

}  // namespace

void InventoryHandler::CreateInventory(http::Request& req, http::Response& res) const {
  const std::string method = "InventoryHandler::CreateInventory";
  auto info = appcontext::FromRequestContext(req.context);
  auto body = contract::BindCreateInventoryRequest(req.body);
  if (!body) {
    Reject(req, res, method, constants::kCodeMissingInput, body.error().message,
           "request binding failed", body.error());
    return;
  }
  if (auto valid = validator_.ValidateCreateInventoryRequest(&*body); !valid) {
    Reject(req, res, method, valid.error().code, valid.error().message, "request validation failed",
           valid.error());
    return;
  }
  Finish(req, res, service_.CreateInventory(*body, info.OrganizationID), method,
         "Failed to create inventory from service", "inventory created");
}

void InventoryHandler::ListInventory(http::Request& req, http::Response& res) const {
  const std::string method = "InventoryHandler::ListInventory";
  auto info = appcontext::FromRequestContext(req.context);
  auto query = contract::BindListInventoryRequest(req);
  if (auto valid = validator_.ValidateListInventoryRequest(&query); !valid) {
    Reject(req, res, method, valid.error().code, valid.error().message, "request validation failed",
           valid.error());
    return;
  }
  Finish(req, res, service_.ListInventory(query, info.OrganizationID), method,
         "Failed to list inventory from service", "inventory listed");
}

void InventoryHandler::GetInventory(http::Request& req, http::Response& res) const {
  const std::string method = "InventoryHandler::GetInventory";
  auto info = appcontext::FromRequestContext(req.context);
  auto id = PathUuid(req, res, method, "id", kInvalidInventoryID);
  if (!id) return;
  Finish(req, res, service_.GetInventoryByID(*id, info.OrganizationID), method,
         "Failed to get inventory from service", "inventory retrieved");
}

void InventoryHandler::UpdateInventory(http::Request& req, http::Response& res) const {
  const std::string method = "InventoryHandler::UpdateInventory";
  auto info = appcontext::FromRequestContext(req.context);
  auto id = PathUuid(req, res, method, "id", kInvalidInventoryID);
  if (!id) return;
  auto body = contract::BindUpdateInventoryRequest(req.body);
  if (!body) {
    Reject(req, res, method, constants::kCodeMissingInput, "Invalid request body",
           "request binding failed", body.error());
    return;
  }
  if (auto valid = validator_.ValidateUpdateInventoryRequest(&*body); !valid) {
    Reject(req, res, method, valid.error().code, valid.error().message, "request validation failed",
           valid.error());
    return;
  }
  Finish(req, res, service_.UpdateInventory(*id, *body, info.OrganizationID), method,
         "Failed to update inventory from service", "inventory updated");
}

void InventoryHandler::DeleteInventory(http::Request& req, http::Response& res) const {
  const std::string method = "InventoryHandler::DeleteInventory";
  auto info = appcontext::FromRequestContext(req.context);
  auto id = PathUuid(req, res, method, "id", kInvalidInventoryID);
  if (!id) return;
  Finish(req, res, service_.DeleteInventory(*id, info.OrganizationID), method,
         "Failed to delete inventory from service", "inventory deleted");
}

void InventoryHandler::AdjustInventory(http::Request& req, http::Response& res) const {
  const std::string method = "InventoryHandler::AdjustInventory";
  auto info = appcontext::FromRequestContext(req.context);
  auto body = contract::BindAdjustInventoryRequest(req.body);
  if (!body) {
    Reject(req, res, method, constants::kCodeMissingInput, body.error().message,
           "request binding failed", body.error());
    return;
  }
  if (auto valid = validator_.ValidateAdjustInventoryRequest(&*body); !valid) {
    Reject(req, res, method, valid.error().code, valid.error().message, "request validation failed",
           valid.error());
    return;
  }
  Finish(req, res, service_.AdjustInventory(*body, info.OrganizationID), method,
         "Failed to adjust inventory from service", "inventory adjusted");
}

void InventoryHandler::GetLowStockItems(http::Request& req, http::Response& res) const {
  const std::string method = "InventoryHandler::GetLowStockItems";
  auto info = appcontext::FromRequestContext(req.context);
  auto outlet_id = PathUuid(req, res, method, "outlet_id", kInvalidOutletID);
  if (!outlet_id) return;
  Finish(req, res, service_.GetLowStockItems(*outlet_id, info.OrganizationID), method,
         "Failed to get low stock items from service", "low stock items retrieved");
}

void InventoryHandler::GetZeroStockItems(http::Request& req, http::Response& res) const {
  const std::string method = "InventoryHandler::GetZeroStockItems";
  auto info = appcontext::FromRequestContext(req.context);
  auto outlet_id = PathUuid(req, res, method, "outlet_id", kInvalidOutletID);
  if (!outlet_id) return;
  Finish(req, res, service_.GetZeroStockItems(*outlet_id, info.OrganizationID), method,
         "Failed to get zero stock items from service", "zero stock items retrieved");
}

void InventoryHandler::ListInventoryMovements(http::Request& req, http::Response& res) const {
  const std::string method = "InventoryHandler::ListInventoryMovements";
  auto info = appcontext::FromRequestContext(req.context);
  auto query = contract::BindListInventoryMovementsRequest(req);
  if (!query) {
    Reject(req, res, method, query.error().code, query.error().message, "request binding failed",
           query.error());
    return;
  }
  if (auto valid = validator_.ValidateListInventoryMovementsRequest(&*query); !valid) {
    Reject(req, res, method, valid.error().code, valid.error().message, "request validation failed",
           valid.error());
    return;
  }
  Finish(req, res, service_.ListInventoryMovements(*query, info.OrganizationID), method,
         "Failed to list inventory movements from service", "inventory movements listed");
}

}  // namespace korvel::handler
