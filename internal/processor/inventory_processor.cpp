/*
 * Applies the organization check to stock requests and turns repository results into responses.
 * Requests that name a product or outlet are checked against the caller's organization, and those
 * that name a stock record go through a lookup that checks its outlet. The repositories are then
 * called without the organization, so these checks must come first. The two list methods take no
 * organization and rely on their filters. Create, update and adjust end with a fresh read, so the
 * response shows the stored record with its relations.
 */
#include "internal/processor/inventory_processor.h"

#include <string>
#include <utility>

#include "internal/mappers/inventory_mapper.h"
#include "internal/processor/inventory_processor.h"
#include "internal/util/paging.h"

namespace korvel::processor {

namespace {

// Compared with the constraint name in the database's error, so it has to equal the index name in
// the schema; otherwise a lost race would be reported as a general create failure.
constexpr const char* kProductOutletIndex = "uq_inventory_product_outlet";

std::string AlreadyExists(const util::Uuid& product_id, const util::Uuid& outlet_id) {
  return "inventory already exists for product " + product_id.ToString() + " in outlet " +
         outlet_id.ToString();
}

}  // namespace

class InventoryProcessorImpl final : public InventoryProcessor {
 public:
  InventoryProcessorImpl(const repository::InventoryRepository& inventory,
                         const repository::ProductRepository& products,
                         const repository::OutletRepository& outlets,
                         const repository::InventoryMovementRepository& movements,
                         db::Database& database)
      : inventory_(inventory),
        products_(products),
        outlets_(outlets),
        movements_(movements),
        db_(database) {}

  Result<models::InventoryResponse> CreateInventory(
      const models::CreateInventoryRequest& req, const util::Uuid& organization_id) const override {
    // The product is checked before the outlet, so a request with both wrong is answered with
    // "invalid product".
    KORVEL_CHECK_WRAP(CheckProduct(req.product_id, organization_id), "invalid product");
    KORVEL_CHECK_WRAP(CheckOutlet(req.outlet_id, organization_id), "invalid outlet");
    // A failed lookup lets creation go on; the unique index still refuses a second record.
    if (auto existing = inventory_.GetByProductAndOutlet(db_, req.product_id, req.outlet_id);
        existing) {
      return Fail(AlreadyExists(req.product_id, req.outlet_id));
    }
    entities::Inventory record;
    record.outlet_id = req.outlet_id;
    record.product_id = req.product_id;
    record.quantity = req.quantity;
    record.reorder_level = req.reorder_level;
    // Only a violation of this index means a duplicate pair; another database error, even another
    // unique violation, is wrapped and passed on.
    if (auto created = inventory_.Create(db_, record); !created) {
      // A concurrent create of the same pair won the race: the same answer as the lookup.
      if (created.error().IsUniqueViolation() &&
          created.error().constraint == kProductOutletIndex) {
        return Fail(AlreadyExists(req.product_id, req.outlet_id));
      }
      return Fail(Wrap("failed to create inventory", created.error()));
    }
    // The record built above has no relations filled in, so the response is read again by the id
    // the record holds after Create.
    KORVEL_TRY_WRAP(auto stored, inventory_.GetWithRelations(db_, record.id),
                    "failed to retrieve created inventory");
    return mappers::InventoryWithLowStockFlag(std::move(stored));
  }

  Result<models::InventoryResponse> UpdateInventory(
      const util::Uuid& id, const models::UpdateInventoryRequest& req,
      const util::Uuid& organization_id) const override {
    // Ownership is settled before the write, since Update gets no organization. The record read
    // here also supplies the current values of the fields the request leaves out.
    KORVEL_TRY_WRAP(auto record, FindOwned(id, organization_id), "inventory not found");
    repository::InventoryColumns columns;
    // Presence decides, not the value: a given quantity of 0 is stored, an absent one leaves its
    // column unmarked. A request with only a reorder_level of 5 marks just that column.
    if (req.quantity) {
      record.quantity = *req.quantity;
      columns.quantity = true;
    }
    if (req.reorder_level) {
      record.reorder_level = *req.reorder_level;
      columns.reorder_level = true;
    }
    KORVEL_CHECK_WRAP(inventory_.Update(db_, record, columns), "failed to update inventory");
    KORVEL_TRY_WRAP(auto stored, inventory_.GetWithRelations(db_, id),
                    "failed to retrieve updated inventory");
    return mappers::InventoryWithLowStockFlag(std::move(stored));
  }

  Status DeleteInventory(const util::Uuid& id, const util::Uuid& organization_id) const override {
    // The loaded record is dropped; the call serves to refuse an id outside the organization,
    // because Delete takes the id alone.
    KORVEL_CHECK_WRAP(FindOwned(id, organization_id), "inventory not found");
    KORVEL_CHECK_WRAP(inventory_.Delete(db_, id), "failed to delete inventory");
    return {};
  }

  Result<models::InventoryResponse> GetInventoryByID(
      const util::Uuid& id, const util::Uuid& organization_id) const override {
    KORVEL_TRY_WRAP(auto record, FindOwned(id, organization_id), "inventory not found");
    return mappers::InventoryWithLowStockFlag(std::move(record));
  }

  Result<models::InventoryListResult> ListInventory(const models::InventoryListFilters& filters,
                                                    int64_t page, int64_t limit) const override {
    const binding::Paging paging{page, limit};
    KORVEL_TRY_WRAP(auto found, inventory_.List(db_, filters, limit, paging.Offset()),
                    "failed to list inventory");
    return models::InventoryListResult{mappers::InventoryWithLowStockFlag(std::move(found.records)),
                                       found.total};
  }

  Result<models::InventoryResponse> AdjustInventory(
      const models::AdjustInventoryRequest& adjustment,
      const util::Uuid& organization_id) const override {
    KORVEL_CHECK_WRAP(CheckProduct(adjustment.product_id, organization_id), "invalid product");
    KORVEL_CHECK_WRAP(CheckOutlet(adjustment.outlet_id, organization_id), "invalid outlet");
    // The transaction covers only the stock change: the checks above run before it and the read
    // below runs after it. The response may therefore already include a later adjustment made by
    // another request.
    KORVEL_TRY_WRAP(auto changed,
                    db_.InTransaction([&](db::Tx& tx) -> Result<repository::StockChange> {
                      return inventory_.AdjustQuantity(tx, adjustment.product_id,
                                                       adjustment.outlet_id, adjustment.delta);
                    }),
                    "failed to adjust inventory quantity");
    KORVEL_TRY_WRAP(auto stored, inventory_.GetWithRelations(db_, changed.inventory.id),
                    "failed to retrieve adjusted inventory");
    return mappers::InventoryWithLowStockFlag(std::move(stored));
  }

  Result<std::vector<models::InventoryResponse>> GetLowStockItems(
      const util::Uuid& outlet_id, const util::Uuid& organization_id) const override {
    // An outlet of another organization is refused here rather than answered with an empty list.
    KORVEL_CHECK_WRAP(CheckOutlet(outlet_id, organization_id), "invalid outlet");
    KORVEL_TRY_WRAP(auto records, inventory_.GetLowStock(db_, outlet_id),
                    "failed to get low stock items");
    return mappers::InventoryWithLowStockFlag(std::move(records));
  }

  Result<std::vector<models::InventoryResponse>> GetZeroStockItems(
      const util::Uuid& outlet_id, const util::Uuid& organization_id) const override {
    // Without this check the stock of another organization's outlet could be listed, since
    // GetZeroStock gets only the outlet id.
    KORVEL_CHECK_WRAP(CheckOutlet(outlet_id, organization_id), "invalid outlet");
    KORVEL_TRY_WRAP(auto records, inventory_.GetZeroStock(db_, outlet_id),
                    "failed to get zero stock items");
    return mappers::InventoryWithLowStockFlag(std::move(records));
  }

  Result<models::InventoryMovementListResult> ListInventoryMovements(
      const models::InventoryMovementListFilters& filters, int64_t page,
      int64_t limit) const override {
    const binding::Paging paging{page, limit};
    KORVEL_TRY_WRAP(auto found, movements_.List(db_, filters, limit, paging.Offset()),
                    "failed to list inventory movements");
    models::InventoryMovementListResult out;
    out.movements.reserve(found.movements.size());
    // Each row is moved into the mapper, so found.movements must not be read after this loop; only
    // found.total is.
    for (auto& movement : found.movements) {
      out.movements.push_back(mappers::MovementWithDescription(std::move(movement)));
    }
    out.total = found.total;
    return out;
  }

 private:
  // The product / outlet when it belongs to the organization, else "record not found".
  Status CheckProduct(const util::Uuid& product_id, const util::Uuid& organization_id) const {
    KORVEL_TRY(auto product, products_.GetByID(db_, product_id));
    if (product.organization_id != organization_id) return Fail(NotFoundError());
    return {};
  }

  Status CheckOutlet(const util::Uuid& outlet_id, const util::Uuid& organization_id) const {
    KORVEL_TRY(auto outlet, outlets_.GetByID(db_, outlet_id));
    if (outlet.organization_id != organization_id) return Fail(NotFoundError());
    return {};
  }

  // The stock record when its outlet belongs to the organization, else "record not found".
  Result<entities::Inventory> FindOwned(const util::Uuid& id,
                                        const util::Uuid& organization_id) const {
    // Ownership is read from the record's outlet, so the lookup has to be the one that loads
    // relations.
    auto record = inventory_.GetWithRelations(db_, id);
    if (!record) return record;
    // A record whose outlet was not loaded counts as not owned; testing that first also keeps the
    // access to organization_id valid.
    if (!record->Outlet || record->Outlet->organization_id != organization_id) {
      return Fail(NotFoundError());
    }
    return record;
  }

  // References are kept, not copies, so the repositories and the database must outlive the
  // processor. It holds no other state between calls.
  const repository::InventoryRepository& inventory_;
  const repository::ProductRepository& products_;
  const repository::OutletRepository& outlets_;
  const repository::InventoryMovementRepository& movements_;
  db::Database& db_;
};

std::unique_ptr<InventoryProcessor> NewInventoryProcessor(
    const repository::InventoryRepository& inventory, const repository::ProductRepository& products,
    const repository::OutletRepository& outlets,
    const repository::InventoryMovementRepository& movements, db::Database& database) {
  return std::make_unique<InventoryProcessorImpl>(inventory, products, outlets, movements,
                                                  database);
}

}  // namespace korvel::processor
