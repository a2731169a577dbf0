#pragma once

#include "internal/http/http.h"
#include "internal/service/inventory_service.h"
#include "internal/validator/inventory_validator.h"

namespace korvel::handler {

// Routes under /inventory: stock records, manual adjustments, low and zero stock, and the
// read-only ledger list. Every operation acts within the caller's organization.
class InventoryHandler {
 public:
  InventoryHandler(const service::InventoryService& service,
                   const validator::InventoryValidator& validator)
      : service_(service), validator_(validator) {}

  void CreateInventory(http::Request& req, http::Response& res) const;
  void ListInventory(http::Request& req, http::Response& res) const;
  void GetInventory(http::Request& req, http::Response& res) const;
  void UpdateInventory(http::Request& req, http::Response& res) const;
  void DeleteInventory(http::Request& req, http::Response& res) const;
  void AdjustInventory(http::Request& req, http::Response& res) const;
  void GetLowStockItems(http::Request& req, http::Response& res) const;
  void GetZeroStockItems(http::Request& req, http::Response& res) const;
  void ListInventoryMovements(http::Request& req, http::Response& res) const;

 private:
  const service::InventoryService& service_;
  const validator::InventoryValidator& validator_;
};

}  // namespace korvel::handler
