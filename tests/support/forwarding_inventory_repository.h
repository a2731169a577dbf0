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
  explicit ForwardingInventoryRepository(const repository::InventoryRepository& inner)
      : inner_(inner) {}

  Status BulkCreate(db::Executor& ex, std::vector<entities::Inventory>& records) const override {
    return inner_.BulkCreate(ex, records);
  }
  Status UpdateReorderLevel(db::Executor& ex, const util::Uuid& product_id,
                            int64_t reorder_level) const override {
    return inner_.UpdateReorderLevel(ex, product_id, reorder_level);
  }
  Result<bool> ExistsByProduct(const util::Uuid& product_id) const override {
    return inner_.ExistsByProduct(product_id);
  }
  Status Create(entities::Inventory& record) const override { return inner_.Create(record); }
  Result<entities::Inventory> GetByID(const util::Uuid& id) const override {
    return inner_.GetByID(id);
  }
  Result<entities::Inventory> GetWithRelations(const util::Uuid& id) const override {
    return inner_.GetWithRelations(id);
  }
  Result<entities::Inventory> GetByProductAndOutlet(const util::Uuid& product_id,
                                                    const util::Uuid& outlet_id) const override {
    return inner_.GetByProductAndOutlet(product_id, outlet_id);
  }
  Result<std::vector<entities::Inventory>> GetByOutlet(const util::Uuid& outlet_id) const override {
    return inner_.GetByOutlet(outlet_id);
  }
  Result<std::vector<entities::Inventory>> GetByProduct(
      const util::Uuid& product_id) const override {
    return inner_.GetByProduct(product_id);
  }
  Result<std::vector<entities::Inventory>> GetLowStock(const util::Uuid& outlet_id) const override {
    return inner_.GetLowStock(outlet_id);
  }
  Result<std::vector<entities::Inventory>> GetZeroStock(
      const util::Uuid& outlet_id) const override {
    return inner_.GetZeroStock(outlet_id);
  }
  Status Update(entities::Inventory& record, repository::InventoryColumns columns) const override {
    return inner_.Update(record, columns);
  }
  Status Delete(const util::Uuid& id) const override { return inner_.Delete(id); }
  Result<repository::StockChange> AdjustQuantity(db::Executor& ex, const util::Uuid& product_id,
                                                 const util::Uuid& outlet_id,
                                                 int64_t delta) const override {
    return inner_.AdjustQuantity(ex, product_id, outlet_id, delta);
  }
  Result<entities::Inventory> AdjustQuantity(const util::Uuid& product_id,
                                             const util::Uuid& outlet_id,
                                             int64_t delta) const override {
    return inner_.AdjustQuantity(product_id, outlet_id, delta);
  }
  Result<entities::Inventory> SetQuantity(const util::Uuid& product_id, const util::Uuid& outlet_id,
                                          int64_t quantity) const override {
    return inner_.SetQuantity(product_id, outlet_id, quantity);
  }
  Status BulkAdjustQuantity(const std::map<util::Uuid, int64_t>& deltas,
                            const util::Uuid& outlet_id) const override {
    return inner_.BulkAdjustQuantity(deltas, outlet_id);
  }
  Result<double> GetTotalValueByOutlet(const util::Uuid& outlet_id) const override {
    return inner_.GetTotalValueByOutlet(outlet_id);
  }
  Result<repository::InventoryPage> List(const repository::InventoryFilters& filters, int64_t limit,
                                         int64_t offset) const override {
    return inner_.List(filters, limit, offset);
  }
  Result<int64_t> Count(const repository::InventoryFilters& filters) const override {
    return inner_.Count(filters);
  }

 private:
  const repository::InventoryRepository& inner_;
};

}  // namespace korvel::testing
