#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/product.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

using ProductListFilter = entities::ProductListFilter;

// Statements over the table `products`. Every operation runs on the executor it is given (the
// pool, or an open transaction such as the one creating a product with its variants and stock
// records).
// Every lookup by organization, category, business type, SKU, name or cost, and the active-flag
// update, takes the organization id and filters by it, so no caller can read or change another
// organization's products through them.
class ProductRepository {
 public:
  virtual ~ProductRepository() = default;

  // Inserts the record; id, times and defaults are filled in place from the stored row.
  virtual Status Create(db::Executor& ex, entities::Product& product) const = 0;
  virtual Result<entities::Product> GetByID(db::Executor& ex, const util::Uuid& id) const = 0;
  // The organization's products among `ids`, in one statement; ids of other organizations and
  // ids without a row are left out.
  virtual Result<std::vector<entities::Product>> GetByIDsInOrganization(
      db::Executor& ex, const util::Uuid& organization_id,
      const std::vector<util::Uuid>& ids) const = 0;
  // As GetByID, with ProductVariants loaded (in creation order), in one statement.
  virtual Result<entities::Product> GetWithVariants(db::Executor& ex,
                                                    const util::Uuid& id) const = 0;
  // Products of the organization, in creation order (created_at, then id), without relations.
  virtual Result<std::vector<entities::Product>> GetByOrganization(
      db::Executor& ex, const util::Uuid& organization_id) const = 0;
  virtual Result<std::vector<entities::Product>> GetByCategory(
      db::Executor& ex, const util::Uuid& organization_id, const util::Uuid& category_id) const = 0;
  // Only the active products of the category.
  virtual Result<std::vector<entities::Product>> GetActiveByCategoryID(
      db::Executor& ex, const util::Uuid& organization_id, const util::Uuid& category_id) const = 0;
  virtual Result<std::vector<entities::Product>> GetByBusinessType(
      db::Executor& ex, const util::Uuid& organization_id,
      const std::string& business_type) const = 0;
  // Active products whose cost is at most `highest_cost` (the bound included).
  virtual Result<std::vector<entities::Product>> GetLowCostProducts(
      db::Executor& ex, const util::Uuid& organization_id, double highest_cost) const = 0;
  // The organization's product with exactly that SKU / name, or the "record not found" error.
  virtual Result<entities::Product> GetBySKU(db::Executor& ex, const util::Uuid& organization_id,
                                             const std::string& sku) const = 0;
  virtual Result<entities::Product> GetByName(db::Executor& ex, const util::Uuid& organization_id,
                                              const std::string& name) const = 0;
  // Whether the organization has a product with that SKU / name, other than `exclude_id`.
  virtual Result<bool> ExistsBySKU(db::Executor& ex, const util::Uuid& organization_id,
                                   const std::string& sku,
                                   const std::optional<util::Uuid>& exclude_id) const = 0;
  virtual Result<bool> ExistsByName(db::Executor& ex, const util::Uuid& organization_id,
                                    const std::string& name,
                                    const std::optional<util::Uuid>& exclude_id) const = 0;
  // Whether any order item names the product.
  virtual Result<bool> HasOrderItems(db::Executor& ex, const util::Uuid& id) const = 0;
  // Saves every column of the record; `updated_at` is refreshed in place.
  virtual Status Update(db::Executor& ex, entities::Product& product) const = 0;
  // Writes only is_active (and updated_at); "record not found" when the organization has no
  // product with that id.
  virtual Status UpdateActiveStatus(db::Executor& ex, const util::Uuid& organization_id,
                                    const util::Uuid& id, bool is_active) const = 0;
  virtual Status Delete(db::Executor& ex, const util::Uuid& id) const = 0;
  // One page in creation order (created_at, then id), each product with its variants, and the
  // count of all matching rows. Three statements whatever the page size.
  virtual Result<std::pair<std::vector<entities::Product>, int64_t>> List(
      db::Executor& ex, const ProductListFilter& filter, int64_t limit, int64_t offset) const = 0;
  // The number of rows List matches for the same filter, without paging.
  virtual Result<int64_t> Count(db::Executor& ex, const ProductListFilter& filter) const = 0;
};

std::unique_ptr<ProductRepository> NewProductRepository();

}  // namespace korvel::repository
