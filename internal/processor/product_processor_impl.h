/*
 * Declares the product rules' implementation, which coordinates five repositories over one
 * database handle. The public operations first go through private checks for ownership, category,
 * SKU and name, and only then write. Checks use the stored database handle, whereas the
 * stock-record helper receives the executor of the transaction it must join. The object keeps no
 * state between calls beyond its references.
 */
#pragma once

#include "internal/db/postgres.h"
#include "internal/processor/product_processor.h"
#include "internal/repository/category_repository.h"
#include "internal/repository/inventory_repository.h"
#include "internal/repository/outlet_repository.h"
#include "internal/repository/product_repository.h"
#include "internal/repository/product_variant_repository.h"

namespace korvel::processor {

class ProductProcessorImpl final : public ProductProcessor {
 public:
  // Stores references only: the five repositories and the database must outlive this object.
  ProductProcessorImpl(const repository::ProductRepository& products,
                       const repository::CategoryRepository& categories,
                       const repository::ProductVariantRepository& variants,
                       const repository::InventoryRepository& inventory,
                       const repository::OutletRepository& outlets, db::Database& database)
      : products_(products),
        categories_(categories),
        variants_(variants),
        inventory_(inventory),
        outlets_(outlets),
        database_(database) {}

  Result<models::ProductResponse> CreateProduct(
      const models::CreateProductRequest& req) const override;
  Result<models::ProductResponse> UpdateProduct(
      const util::Uuid& organization_id, const util::Uuid& id,
      const models::UpdateProductRequest& req) const override;
  Status DeleteProduct(const util::Uuid& organization_id, const util::Uuid& id) const override;
  Result<models::ProductResponse> GetProductByID(const util::Uuid& organization_id,
                                                 const util::Uuid& id) const override;
  Result<ProductList> ListProducts(const ProductFilters& filters, int64_t page,
                                   int64_t limit) const override;

 private:
  // The product when it belongs to the organization, else the same not-found error that a missing
  // one gives. Update and delete start with it.
  Result<entities::Product> LoadOwned(const util::Uuid& organization_id,
                                      const util::Uuid& id) const;
  // The category when it exists in the organization, else the not-found error.
  Status CheckCategory(const util::Uuid& organization_id, const util::Uuid& category_id) const;
  // The two uniqueness checks take the id of a product to leave out, or nullopt when there is none
  // yet. They only produce an early answer; the database index has the last word when two writers
  // race.
  Status CheckSKUFree(const util::Uuid& organization_id, const std::string& sku,
                      const std::optional<util::Uuid>& exclude_id) const;
  Status CheckNameFree(const util::Uuid& organization_id, const std::string& name,
                       const std::optional<util::Uuid>& exclude_id) const;
  // One stock record per outlet, inserted in batches inside the caller's transaction.
  Status CreateInventoryForAllOutlets(db::Executor& ex,
                                      const Result<std::vector<entities::Outlet>>& outlets,
                                      const util::Uuid& product_id, int64_t initial_stock,
                                      int64_t reorder_level) const;

  const repository::ProductRepository& products_;
  const repository::CategoryRepository& categories_;
  const repository::ProductVariantRepository& variants_;
  const repository::InventoryRepository& inventory_;
  // Needed only by creation, to learn which outlets get a stock record.
  const repository::OutletRepository& outlets_;
  // Serves both as the executor for single queries and as the source of transactions.
  db::Database& database_;
};

}  // namespace korvel::processor
