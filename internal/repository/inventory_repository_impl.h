/*
 * Declares the concrete class behind InventoryRepository, so code that builds the program can
 * create it while other code depends on the interface alone. The class has no data members and its
 * methods are const: the connection, and any open transaction, comes in with each call as the
 * executor. The caller therefore decides how long row locks last and which calls succeed or fail
 * together.
 */
#pragma once

// Included by the composition root and by tests only.

#include <cstddef>

#include "internal/repository/inventory_repository.h"

namespace korvel::repository {

class InventoryRepositoryImpl final : public InventoryRepository {
 public:
  // Rows per INSERT of BulkCreate.
  static constexpr size_t kBulkBatchSize = 100;

  // At kBulkBatchSize rows per INSERT, 250 records take three statements, of 100, 100 and 50 rows.
  Status BulkCreate(db::Executor& ex, std::vector<entities::Inventory>& records) const override;
  Status UpdateReorderLevel(db::Executor& ex, const util::Uuid& product_id,
                            int64_t reorder_level) const override;
  Result<bool> ExistsByProduct(db::Executor& ex, const util::Uuid& product_id) const override;

  Status Create(db::Executor& ex, entities::Inventory& record) const override;
  Result<entities::Inventory> GetByID(db::Executor& ex, const util::Uuid& id) const override;
  Result<entities::Inventory> GetWithRelations(db::Executor& ex,
                                               const util::Uuid& id) const override;
  Result<entities::Inventory> GetByProductAndOutlet(db::Executor& ex, const util::Uuid& product_id,
                                                    const util::Uuid& outlet_id) const override;
  Result<std::vector<entities::Inventory>> GetByOutlet(db::Executor& ex,
                                                       const util::Uuid& outlet_id) const override;
  Result<std::vector<entities::Inventory>> GetByProduct(
      db::Executor& ex, const util::Uuid& product_id) const override;
  Result<std::vector<entities::Inventory>> GetLowStock(db::Executor& ex,
                                                       const util::Uuid& outlet_id) const override;
  Result<std::vector<entities::Inventory>> GetZeroStock(db::Executor& ex,
                                                        const util::Uuid& outlet_id) const override;
  Status Update(db::Executor& ex, entities::Inventory& record,
                InventoryColumns columns) const override;
  Status Delete(db::Executor& ex, const util::Uuid& id) const override;
  // With 3 in stock and a delta of -5 the stock-change rule stores 0 and answers previous 3 and
  // new 0, so the real change is -3, not the delta.
  Result<StockChange> AdjustQuantity(db::Executor& ex, const util::Uuid& product_id,
                                     const util::Uuid& outlet_id, int64_t delta) const override;
  Result<entities::Inventory> SetQuantity(db::Executor& ex, const util::Uuid& product_id,
                                          const util::Uuid& outlet_id,
                                          int64_t quantity) const override;
  // The vector keeps the caller's order and may name a product twice; with 4 in stock, entries -1
  // and -2 answer 4 to 3 and then 3 to 2.
  Result<std::vector<StockChange>> AdjustQuantities(
      db::Executor& ex, const util::Uuid& outlet_id,
      const std::vector<std::pair<util::Uuid, int64_t>>& changes) const override;
  // A map holds one delta per product and iterates in key order, so repeated changes of a product
  // have to be summed before the call.
  Status BulkAdjustQuantity(db::Executor& ex, const std::map<util::Uuid, int64_t>& deltas,
                            const util::Uuid& outlet_id) const override;
  Result<double> GetTotalValueByOutlet(db::Executor& ex,
                                       const util::Uuid& outlet_id) const override;
  Result<InventoryPage> List(db::Executor& ex, const InventoryFilters& filters, int64_t limit,
                             int64_t offset) const override;
  Result<int64_t> Count(db::Executor& ex, const InventoryFilters& filters) const override;
};

}  // namespace korvel::repository
