#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/product.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

// The conditions of the product list; each given filter narrows it (joined by AND).
struct ProductListFilter {
  util::Uuid organization_id;
  std::optional<util::Uuid> category_id;
  std::optional<std::string> business_type;
  std::optional<bool> is_active;
  std::optional<std::string> search;  // matched anywhere in name, description or SKU
  std::optional<double> price_min;
  std::optional<double> price_max;
};

// Statements over the table `products`. The overloads taking a db::Executor first run inside
// the caller's transaction (create and update with their variants and stock records).
// Every lookup by organization, category, business type, SKU, name or cost, and the active-flag
// update, takes the organization id and filters by it, so no caller can read or change another
// organization's products through them.
class ProductRepository {
 public:
  virtual ~ProductRepository() = default;

  // Inserts the record; id, times and defaults are filled in place from the stored row.
  virtual Status Create(db::Executor& ex, entities::Product& product) const = 0;
  virtual Result<entities::Product> GetByID(const util::Uuid& id) const = 0;
  // The organization's products among `ids`, in one statement; ids of other organizations and
  // ids without a row are left out.
  virtual Result<std::vector<entities::Product>> GetByIDsInOrganization(
      db::Executor& ex, const util::Uuid& organization_id,
      const std::vector<util::Uuid>& ids) const = 0;
  // As GetByID, with ProductVariants loaded.
  virtual Result<entities::Product> GetWithVariants(const util::Uuid& id) const = 0;
  // Products of the organization, in creation order (created_at, then id), without relations.
  virtual Result<std::vector<entities::Product>> GetByOrganization(
      const util::Uuid& organization_id) const = 0;
  virtual Result<std::vector<entities::Product>> GetByCategory(
      const util::Uuid& organization_id, const util::Uuid& category_id) const = 0;
  // Only the active products of the category.
  virtual Result<std::vector<entities::Product>> GetActiveByCategoryID(
      const util::Uuid& organization_id, const util::Uuid& category_id) const = 0;
  virtual Result<std::vector<entities::Product>> GetByBusinessType(
      const util::Uuid& organization_id, const std::string& business_type) const = 0;
  // Active products whose cost is at most `highest_cost` (the bound included).
  virtual Result<std::vector<entities::Product>> GetLowCostProducts(
      const util::Uuid& organization_id, double highest_cost) const = 0;
  // The organization's product with exactly that SKU / name, or the "record not found" error.
  virtual Result<entities::Product> GetBySKU(const util::Uuid& organization_id,
                                             const std::string& sku) const = 0;
  virtual Result<entities::Product> GetByName(const util::Uuid& organization_id,
                                              const std::string& name) const = 0;
  // Whether the organization has a product with that SKU / name, other than `exclude_id`.
  virtual Result<bool> ExistsBySKU(const util::Uuid& organization_id, const std::string& sku,
                                   const std::optional<util::Uuid>& exclude_id) const = 0;
  virtual Result<bool> ExistsByName(const util::Uuid& organization_id, const std::string& name,
                                    const std::optional<util::Uuid>& exclude_id) const = 0;
  // Whether any order item names the product.
  virtual Result<bool> HasOrderItems(const util::Uuid& id) const = 0;
  // Saves every column of the record; `updated_at` is refreshed in place.
  virtual Status Update(db::Executor& ex, entities::Product& product) const = 0;
  // Writes only is_active (and updated_at); "record not found" when the organization has no
  // product with that id.
  virtual Status UpdateActiveStatus(const util::Uuid& organization_id, const util::Uuid& id,
                                    bool is_active) const = 0;
  virtual Status Delete(const util::Uuid& id) const = 0;
  // One page in creation order (created_at, then id), each product with its variants, and the
  // count of all matching rows. Three statements whatever the page size.
  virtual Result<std::pair<std::vector<entities::Product>, int64_t>> List(
      const ProductListFilter& filter, int64_t limit, int64_t offset) const = 0;
  // The number of rows List matches for the same filter, without paging.
  virtual Result<int64_t> Count(const ProductListFilter& filter) const = 0;
};

class ProductRepositoryImpl final : public ProductRepository {
 public:
  explicit ProductRepositoryImpl(db::Database& database) : db_(database) {}

  Status Create(db::Executor& ex, entities::Product& product) const override;
  Result<entities::Product> GetByID(const util::Uuid& id) const override;
  Result<std::vector<entities::Product>> GetByIDsInOrganization(
      db::Executor& ex, const util::Uuid& organization_id,
      const std::vector<util::Uuid>& ids) const override;
  Result<entities::Product> GetWithVariants(const util::Uuid& id) const override;
  Result<std::vector<entities::Product>> GetByOrganization(
      const util::Uuid& organization_id) const override;
  Result<std::vector<entities::Product>> GetByCategory(
      const util::Uuid& organization_id, const util::Uuid& category_id) const override;
  Result<std::vector<entities::Product>> GetActiveByCategoryID(
      const util::Uuid& organization_id, const util::Uuid& category_id) const override;
  Result<std::vector<entities::Product>> GetByBusinessType(
      const util::Uuid& organization_id, const std::string& business_type) const override;
  Result<std::vector<entities::Product>> GetLowCostProducts(const util::Uuid& organization_id,
                                                            double highest_cost) const override;
  Result<entities::Product> GetBySKU(const util::Uuid& organization_id,
                                     const std::string& sku) const override;
  Result<entities::Product> GetByName(const util::Uuid& organization_id,
                                      const std::string& name) const override;
  Result<bool> ExistsBySKU(const util::Uuid& organization_id, const std::string& sku,
                           const std::optional<util::Uuid>& exclude_id) const override;
  Result<bool> ExistsByName(const util::Uuid& organization_id, const std::string& name,
                            const std::optional<util::Uuid>& exclude_id) const override;
  Result<bool> HasOrderItems(const util::Uuid& id) const override;
  Status Update(db::Executor& ex, entities::Product& product) const override;
  Status UpdateActiveStatus(const util::Uuid& organization_id, const util::Uuid& id,
                            bool is_active) const override;
  Status Delete(const util::Uuid& id) const override;
  Result<std::pair<std::vector<entities::Product>, int64_t>> List(const ProductListFilter& filter,
                                                                  int64_t limit,
                                                                  int64_t offset) const override;
  Result<int64_t> Count(const ProductListFilter& filter) const override;

 private:
  db::Database& db_;
};

}  // namespace korvel::repository
