#pragma once

#include <cstdint>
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

// The conditions of a ledger list, joined by AND; each narrows the list only when given.
// `search` matches the product name or the row's reason (ILIKE "%text%"); the dates bound the
// row's created_at on both sides inclusively.
struct InventoryMovementFilters {
  std::optional<util::Uuid> organization_id;
  std::optional<util::Uuid> outlet_id;
  std::optional<util::Uuid> product_id;
  std::optional<util::Uuid> order_id;
  std::optional<util::Uuid> payment_id;
  std::optional<util::Uuid> user_id;
  std::optional<std::string> movement_type;
  std::optional<std::string> reference_type;
  std::optional<std::string> search;
  std::optional<util::Time> date_from;
  std::optional<util::Time> date_to;
};

// One page of ledger rows and the number of rows matching the conditions.
struct InventoryMovementPage {
  std::vector<entities::InventoryMovement> movements;
  int64_t total = 0;
};

// Statements of the stock ledger `inventory_movements`. Rows are only inserted. Every read
// answers newest first (created_at, then id, descending).
class InventoryMovementRepository {
 public:
  virtual ~InventoryMovementRepository() = default;

  // Inserts the row on its own; id and created_at are filled in place from the stored row.
  virtual Status Create(entities::InventoryMovement& movement) const = 0;
  // Inserts the row inside the caller's open transaction, so that it commits or rolls back
  // with the stock change it records.
  virtual Status CreateWithTransaction(db::Executor& ex,
                                       entities::InventoryMovement& movement) const = 0;

  virtual Result<entities::InventoryMovement> GetByID(const util::Uuid& id) const = 0;
  // As GetByID, with Organization, Outlet, Product (and its Category), Order, Payment and User.
  virtual Result<entities::InventoryMovement> GetWithRelations(const util::Uuid& id) const = 0;
  // One page with Product (and its Category), Outlet, Order, Payment and User loaded, and the
  // count of all matching rows.
  virtual Result<InventoryMovementPage> List(const InventoryMovementFilters& filters, int64_t limit,
                                             int64_t offset) const = 0;
  virtual Result<int64_t> Count(const InventoryMovementFilters& filters) const = 0;
  // The product's rows in the outlet with Product (and its Category), Order, Payment and User.
  virtual Result<InventoryMovementPage> GetByProductAndOutlet(const util::Uuid& product_id,
                                                              const util::Uuid& outlet_id,
                                                              int64_t limit,
                                                              int64_t offset) const = 0;
  // All rows of the order / payment / reference, with Product (and its Category).
  virtual Result<std::vector<entities::InventoryMovement>> GetByOrderID(
      const util::Uuid& order_id) const = 0;
  virtual Result<std::vector<entities::InventoryMovement>> GetByPaymentID(
      const util::Uuid& payment_id) const = 0;
  virtual Result<std::vector<entities::InventoryMovement>> GetByReference(
      const std::string& reference_type, const util::Uuid& reference_id) const = 0;
  // Per order item (the "order_item_id" of the rows' metadata): the units its "sale" rows took
  // out of stock minus the units its "refund" rows put back, over the order's rows, read on
  // `ex` so that the caller's transaction sees its own rows.
  virtual Result<std::unordered_map<std::string, int64_t>> UnitsOutByOrderItem(
      db::Executor& ex, const util::Uuid& order_id) const = 0;
};

class InventoryMovementRepositoryImpl final : public InventoryMovementRepository {
 public:
  explicit InventoryMovementRepositoryImpl(db::Database& database) : db_(database) {}

  Status Create(entities::InventoryMovement& movement) const override;
  Status CreateWithTransaction(db::Executor& ex,
                               entities::InventoryMovement& movement) const override;
  Result<entities::InventoryMovement> GetByID(const util::Uuid& id) const override;
  Result<entities::InventoryMovement> GetWithRelations(const util::Uuid& id) const override;
  Result<InventoryMovementPage> List(const InventoryMovementFilters& filters, int64_t limit,
                                     int64_t offset) const override;
  Result<int64_t> Count(const InventoryMovementFilters& filters) const override;
  Result<InventoryMovementPage> GetByProductAndOutlet(const util::Uuid& product_id,
                                                      const util::Uuid& outlet_id, int64_t limit,
                                                      int64_t offset) const override;
  Result<std::vector<entities::InventoryMovement>> GetByOrderID(
      const util::Uuid& order_id) const override;
  Result<std::vector<entities::InventoryMovement>> GetByPaymentID(
      const util::Uuid& payment_id) const override;
  Result<std::vector<entities::InventoryMovement>> GetByReference(
      const std::string& reference_type, const util::Uuid& reference_id) const override;
  Result<std::unordered_map<std::string, int64_t>> UnitsOutByOrderItem(
      db::Executor& ex, const util::Uuid& order_id) const override;

 private:
  db::Database& db_;
};

}  // namespace korvel::repository
