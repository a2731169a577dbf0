/*
 * Each operation passes its arguments on unchanged to inner_ and returns the answer, value or
 * failure, exactly as it came. The object holds nothing but that reference, so whatever state
 * there is stays behind inner_ and the executor the caller passes. A derived class changes one
 * operation by overriding it, and can still reach the real behaviour by calling the base version.
 * An operation added to the interface needs its own forward here to reach inner_.
 */
#pragma once

// A stock-record repository that hands every call to another one. Test doubles derive from it
// and override only the operations they make fail or observe.

#include <cstdint>
#include <map>
#include <vector>

#include "internal/repository/inventory_repository.h"

namespace korvel::testing {

class ForwardingInventoryRepository : public repository::InventoryRepository {
 public:
  // Only a reference is kept, so the wrapped repository must outlive this object and everything
  // derived from it. A temporary passed here would be gone by the first call.
  explicit ForwardingInventoryRepository(const repository::InventoryRepository& inner)
      : inner_(inner) {}

  // The records are passed by mutable reference, not copied, so anything the inner repository
  // writes into them lands in the caller's own vector. An override that skips the inner call
  // leaves them as they were.
  Status BulkCreate(db::Executor& ex, std::vector<entities::Inventory>& records) const override {
    return inner_.BulkCreate(ex, records);
  }
  Status UpdateReorderLevel(db::Executor& ex, const util::Uuid& product_id,
                            int64_t reorder_level) const override {
    return inner_.UpdateReorderLevel(ex, product_id, reorder_level);
  }
  Result<bool> ExistsByProduct(db::Executor& ex, const util::Uuid& product_id) const override {
    return inner_.ExistsByProduct(ex, product_id);
  }
  Status Create(db::Executor& ex, entities::Inventory& record) const override {
    return inner_.Create(ex, record);
  }
  Result<entities::Inventory> GetByID(db::Executor& ex, const util::Uuid& id) const override {
    return inner_.GetByID(ex, id);
  }
  Result<entities::Inventory> GetWithRelations(db::Executor& ex,
                                               const util::Uuid& id) const override {
    return inner_.GetWithRelations(ex, id);
  }
  Result<entities::Inventory> GetByProductAndOutlet(db::Executor& ex, const util::Uuid& product_id,
                                                    const util::Uuid& outlet_id) const override {
    return inner_.GetByProductAndOutlet(ex, product_id, outlet_id);
  }
  Result<std::vector<entities::Inventory>> GetByOutlet(db::Executor& ex,
                                                       const util::Uuid& outlet_id) const override {
    return inner_.GetByOutlet(ex, outlet_id);
  }
  Result<std::vector<entities::Inventory>> GetByProduct(
      db::Executor& ex, const util::Uuid& product_id) const override {
    return inner_.GetByProduct(ex, product_id);
  }
  Result<std::vector<entities::Inventory>> GetLowStock(db::Executor& ex,
                                                       const util::Uuid& outlet_id) const override {
    return inner_.GetLowStock(ex, outlet_id);
  }
  Result<std::vector<entities::Inventory>> GetZeroStock(
      db::Executor& ex, const util::Uuid& outlet_id) const override {
    return inner_.GetZeroStock(ex, outlet_id);
  }
  Status Update(db::Executor& ex, entities::Inventory& record,
                repository::InventoryColumns columns) const override {
    return inner_.Update(ex, record, columns);
  }
  Status Delete(db::Executor& ex, const util::Uuid& id) const override {
    return inner_.Delete(ex, id);
  }
  Result<repository::StockChange> AdjustQuantity(db::Executor& ex, const util::Uuid& product_id,
                                                 const util::Uuid& outlet_id,
                                                 int64_t delta) const override {
    return inner_.AdjustQuantity(ex, product_id, outlet_id, delta);
  }
  Result<entities::Inventory> SetQuantity(db::Executor& ex, const util::Uuid& product_id,
                                          const util::Uuid& outlet_id,
                                          int64_t quantity) const override {
    return inner_.SetQuantity(ex, product_id, outlet_id, quantity);
  }
  // The whole map goes to the inner repository in one call. An override of AdjustQuantity()
  // therefore does not see these changes: inner_ is a separate object, and calls it makes on
  // itself do not come back through this one.
  Status BulkAdjustQuantity(db::Executor& ex, const std::map<util::Uuid, int64_t>& deltas,
                            const util::Uuid& outlet_id) const override {
    return inner_.BulkAdjustQuantity(ex, deltas, outlet_id);
  }
  Result<double> GetTotalValueByOutlet(db::Executor& ex,
                                       const util::Uuid& outlet_id) const override {
    return inner_.GetTotalValueByOutlet(ex, outlet_id);
  }
  Result<repository::InventoryPage> List(db::Executor& ex,
                                         const repository::InventoryFilters& filters, int64_t limit,
                                         int64_t offset) const override {
    return inner_.List(ex, filters, limit, offset);
  }
  // List() and Count() are forwarded separately. A double that alters the result of one has to
  // alter the other too if a test compares them.
  Result<int64_t> Count(db::Executor& ex,
                        const repository::InventoryFilters& filters) const override {
    return inner_.Count(ex, filters);
  }

 private:
  // A const reference is enough because each forwarded operation is const.
  const repository::InventoryRepository& inner_;
};

}  // namespace korvel::testing
