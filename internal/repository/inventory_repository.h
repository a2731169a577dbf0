#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <cstddef>
#include "internal/db/postgres.h"
#include "internal/entities/inventory.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

// The list conditions are described once, beside the row they select.
using InventoryFilters = entities::InventoryFilters;

// One page of stock records and the number of records matching the filters.
struct InventoryPage {
  std::vector<entities::Inventory> records;
  int64_t total = 0;
};

// The columns an Update writes; updated_at is always refreshed.
struct InventoryColumns {
  bool quantity = false;
  bool reorder_level = false;
};

// One application of the stock-change rule: the record as stored after the change and the
// quantity it held before (new_quantity == inventory.quantity).
struct StockChange {
  entities::Inventory inventory;
  int64_t previous_quantity = 0;
  int64_t new_quantity = 0;
};

// Statements over the table `inventory` (stock records). Every operation runs on the executor
// it is given: the pool for statements on their own, or an open transaction. The operations
// that lock records (AdjustQuantity, SetQuantity, BulkAdjustQuantity) hold their locks and
// make their changes all-or-none only inside a transaction.
class InventoryRepository {
 public:
  virtual ~InventoryRepository() = default;

  // Inserts every record (ids and times filled in place), one INSERT per 100 rows. Run it
  // inside a transaction for all-or-none.
  virtual Status BulkCreate(db::Executor& ex, std::vector<entities::Inventory>& records) const = 0;
  // Sets the reorder level of every stock record of the product; writes only `reorder_level`
  // and `updated_at`, so concurrent quantity changes are kept.
  virtual Status UpdateReorderLevel(db::Executor& ex, const util::Uuid& product_id,
                                    int64_t reorder_level) const = 0;
  // Whether the product has at least one stock record.
  virtual Result<bool> ExistsByProduct(db::Executor& ex, const util::Uuid& product_id) const = 0;

  // Inserts the record (id and updated_at filled in place).
  virtual Status Create(db::Executor& ex, entities::Inventory& record) const = 0;
  virtual Result<entities::Inventory> GetByID(db::Executor& ex, const util::Uuid& id) const = 0;
  // As GetByID, with Product (and its Category) and Outlet loaded.
  virtual Result<entities::Inventory> GetWithRelations(db::Executor& ex,
                                                       const util::Uuid& id) const = 0;
  virtual Result<entities::Inventory> GetByProductAndOutlet(db::Executor& ex,
                                                            const util::Uuid& product_id,
                                                            const util::Uuid& outlet_id) const = 0;
  // The outlet's records with Product (and its Category) loaded.
  virtual Result<std::vector<entities::Inventory>> GetByOutlet(
      db::Executor& ex, const util::Uuid& outlet_id) const = 0;
  // The product's records with Outlet loaded.
  virtual Result<std::vector<entities::Inventory>> GetByProduct(
      db::Executor& ex, const util::Uuid& product_id) const = 0;
  // The outlet's records at or below their reorder level / at quantity 0, with Product (and
  // its Category) loaded.
  virtual Result<std::vector<entities::Inventory>> GetLowStock(
      db::Executor& ex, const util::Uuid& outlet_id) const = 0;
  virtual Result<std::vector<entities::Inventory>> GetZeroStock(
      db::Executor& ex, const util::Uuid& outlet_id) const = 0;
  // Writes only the named columns of the record's row (and updated_at, refreshed in place), so
  // a concurrent change of the other column is kept. A missing row gives "record not found".
  virtual Status Update(db::Executor& ex, entities::Inventory& record,
                        InventoryColumns columns) const = 0;
  virtual Status Delete(db::Executor& ex, const util::Uuid& id) const = 0;

  // The stock-change rule: the record of the product in the outlet is created at quantity 0
  // (reorder level 0) when missing, locked until the transaction of `ex` ends, and its quantity
  // changed by `delta`, a result below 0 being stored as 0. Concurrent first changes of one
  // product in one outlet end in one record.
  virtual Result<StockChange> AdjustQuantity(db::Executor& ex, const util::Uuid& product_id,
                                             const util::Uuid& outlet_id, int64_t delta) const = 0;
  // The stock-change rule for each (product, delta) of `changes` at the one outlet, applied in
  // the given order (a product named twice changes twice), in a fixed number of statements
  // whatever their count: the records are locked together in product-id order. Answers one
  // change per entry, in the same order.
  virtual Result<std::vector<StockChange>> AdjustQuantities(
      db::Executor& ex, const util::Uuid& outlet_id,
      const std::vector<std::pair<util::Uuid, int64_t>>& changes) const = 0;
  // As the stock-change rule, but the new quantity is `quantity` (0 when negative); answers the
  // record after the change.
  virtual Result<entities::Inventory> SetQuantity(db::Executor& ex, const util::Uuid& product_id,
                                                  const util::Uuid& outlet_id,
                                                  int64_t quantity) const = 0;
  // The stock-change rule for every product of the map at the one outlet. Records are locked
  // in product-id order; inside a transaction all changes happen or none.
  virtual Status BulkAdjustQuantity(db::Executor& ex, const std::map<util::Uuid, int64_t>& deltas,
                                    const util::Uuid& outlet_id) const = 0;
  // The sum of quantity x product cost over the outlet's records; 0 without records.
  virtual Result<double> GetTotalValueByOutlet(db::Executor& ex,
                                               const util::Uuid& outlet_id) const = 0;
  // One page (ordered by product name, then id) and the count of all matching records.
  virtual Result<InventoryPage> List(db::Executor& ex, const InventoryFilters& filters,
                                     int64_t limit, int64_t offset) const = 0;
  virtual Result<int64_t> Count(db::Executor& ex, const InventoryFilters& filters) const = 0;
};

std::unique_ptr<InventoryRepository> NewInventoryRepository();

}  // namespace korvel::repository
