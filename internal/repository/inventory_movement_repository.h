#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/inventory_movement.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

// The ledger conditions are described once, beside the row they select.
using InventoryMovementFilters = entities::InventoryMovementFilters;

// One page of ledger rows and the number of rows matching the conditions.
struct InventoryMovementPage {
  std::vector<entities::InventoryMovement> movements;
  int64_t total = 0;
};

// Statements of the stock ledger `inventory_movements`. Rows are only inserted. Every read
// answers newest first (created_at, then id, descending). Every operation runs on the executor
// it is given: the pool, or an open transaction whose other statements it then sees.
class InventoryMovementRepository {
 public:
  virtual ~InventoryMovementRepository() = default;

  // Inserts the row; id and created_at are filled in place from the stored row. Inside a
  // transaction the row commits or rolls back with the stock change it records.
  virtual Status Create(db::Executor& ex, entities::InventoryMovement& movement) const = 0;
  // Inserts every row in one statement; ids and created_at are filled in place from the stored
  // rows. A row the table refuses fails them all.
  virtual Status CreateMany(db::Executor& ex,
                            std::vector<entities::InventoryMovement>& movements) const = 0;

  virtual Result<entities::InventoryMovement> GetByID(db::Executor& ex,
                                                      const util::Uuid& id) const = 0;
  // As GetByID, with Organization, Outlet, Product (and its Category), Order, Payment and User.
  virtual Result<entities::InventoryMovement> GetWithRelations(db::Executor& ex,
                                                               const util::Uuid& id) const = 0;
  // One page with Product (and its Category), Outlet, Order, Payment and User loaded, and the
  // count of all matching rows.
  virtual Result<InventoryMovementPage> List(db::Executor& ex,
                                             const InventoryMovementFilters& filters, int64_t limit,
                                             int64_t offset) const = 0;
  virtual Result<int64_t> Count(db::Executor& ex,
                                const InventoryMovementFilters& filters) const = 0;
  // The product's rows in the outlet with Product (and its Category), Order, Payment and User.
  virtual Result<InventoryMovementPage> GetByProductAndOutlet(db::Executor& ex,
                                                              const util::Uuid& product_id,
                                                              const util::Uuid& outlet_id,
                                                              int64_t limit,
                                                              int64_t offset) const = 0;
  // All rows of the order / payment / reference, with Product (and its Category).
  virtual Result<std::vector<entities::InventoryMovement>> GetByOrderID(
      db::Executor& ex, const util::Uuid& order_id) const = 0;
  virtual Result<std::vector<entities::InventoryMovement>> GetByPaymentID(
      db::Executor& ex, const util::Uuid& payment_id) const = 0;
  virtual Result<std::vector<entities::InventoryMovement>> GetByReference(
      db::Executor& ex, const std::string& reference_type,
      const util::Uuid& reference_id) const = 0;
  // Per order item (the "order_item_id" of the rows' metadata): the units its "sale" rows really
  // took out of stock (their applied change, less than the units sold when the stock ran short)
  // minus the units its "refund" rows put back, over the order's rows.
  virtual Result<std::unordered_map<std::string, int64_t>> UnitsOutByOrderItem(
      db::Executor& ex, const util::Uuid& order_id) const = 0;
};

std::unique_ptr<InventoryMovementRepository> NewInventoryMovementRepository();

}  // namespace korvel::repository
