/*
 * Declares the concrete type behind the stock ledger's interface, so that code needing the type
 * itself can name it while other callers hold the abstract base. The class keeps no fields: the
 * executor and the arguments come with each call, and the caller thereby decides whether a
 * statement joins an open transaction. The declarations override pure virtuals of the base, so a
 * signature changed there has to change here as well or the build stops.
 */
#pragma once

// Included by the composition root and by tests only.

#include "internal/repository/inventory_movement_repository.h"

namespace korvel::repository {

// Being stateless with const methods, one instance can serve calls on different executors, and
// nothing read in one call is remembered for the next.
class InventoryMovementRepositoryImpl final : public InventoryMovementRepository {
 public:
  Status Create(db::Executor& ex, entities::InventoryMovement& movement) const override;
  Status CreateMany(db::Executor& ex,
                    std::vector<entities::InventoryMovement>& movements) const override;
  Result<entities::InventoryMovement> GetByID(db::Executor& ex,
                                              const util::Uuid& id) const override;
  Result<entities::InventoryMovement> GetWithRelations(db::Executor& ex,
                                                       const util::Uuid& id) const override;
  Result<InventoryMovementPage> List(db::Executor& ex, const InventoryMovementFilters& filters,
                                     int64_t limit, int64_t offset) const override;
  Result<int64_t> Count(db::Executor& ex, const InventoryMovementFilters& filters) const override;
  Result<InventoryMovementPage> GetByProductAndOutlet(db::Executor& ex,
                                                      const util::Uuid& product_id,
                                                      const util::Uuid& outlet_id, int64_t limit,
                                                      int64_t offset) const override;
  Result<std::vector<entities::InventoryMovement>> GetByOrderID(
      db::Executor& ex, const util::Uuid& order_id) const override;
  Result<std::vector<entities::InventoryMovement>> GetByPaymentID(
      db::Executor& ex, const util::Uuid& payment_id) const override;
  Result<std::vector<entities::InventoryMovement>> GetByReference(
      db::Executor& ex, const std::string& reference_type,
      const util::Uuid& reference_id) const override;
  Result<std::unordered_map<std::string, int64_t>> UnitsOutByOrderItem(
      db::Executor& ex, const util::Uuid& order_id) const override;
};

}  // namespace korvel::repository
