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
class ProductRepository {
 public:
  virtual ~ProductRepository() = default;

  // Inserts the record; id, times and defaults are filled in place from the stored row.
  virtual Status Create(db::Executor& ex, entities::Product& product) const = 0;
  virtual Result<entities::Product> GetByID(const util::Uuid& id) const = 0;
  // As GetByID, with ProductVariants loaded.
  virtual Result<entities::Product> GetWithVariants(const util::Uuid& id) const = 0;
  // Whether the organization has a product with that SKU / name, other than `exclude_id`.
  virtual Result<bool> ExistsBySKU(const util::Uuid& organization_id, const std::string& sku,
                                   const std::optional<util::Uuid>& exclude_id) const = 0;
  virtual Result<bool> ExistsByName(const util::Uuid& organization_id, const std::string& name,
                                    const std::optional<util::Uuid>& exclude_id) const = 0;
  // Whether any order item names the product.
  virtual Result<bool> HasOrderItems(const util::Uuid& id) const = 0;
  // Saves every column of the record; `updated_at` is refreshed in place.
  virtual Status Update(db::Executor& ex, entities::Product& product) const = 0;
  virtual Status Delete(const util::Uuid& id) const = 0;
  // One page in creation order (created_at, then id), each product with its variants, and the
  // count of all matching rows. Three statements whatever the page size.
  virtual Result<std::pair<std::vector<entities::Product>, int64_t>> List(
      const ProductListFilter& filter, int64_t limit, int64_t offset) const = 0;
};

class ProductRepositoryImpl final : public ProductRepository {
 public:
  explicit ProductRepositoryImpl(db::Database& database) : db_(database) {}

  Status Create(db::Executor& ex, entities::Product& product) const override;
  Result<entities::Product> GetByID(const util::Uuid& id) const override;
  Result<entities::Product> GetWithVariants(const util::Uuid& id) const override;
  Result<bool> ExistsBySKU(const util::Uuid& organization_id, const std::string& sku,
                           const std::optional<util::Uuid>& exclude_id) const override;
  Result<bool> ExistsByName(const util::Uuid& organization_id, const std::string& name,
                            const std::optional<util::Uuid>& exclude_id) const override;
  Result<bool> HasOrderItems(const util::Uuid& id) const override;
  Status Update(db::Executor& ex, entities::Product& product) const override;
  Status Delete(const util::Uuid& id) const override;
  Result<std::pair<std::vector<entities::Product>, int64_t>> List(const ProductListFilter& filter,
                                                                  int64_t limit,
                                                                  int64_t offset) const override;

 private:
  db::Database& db_;
};

}  // namespace korvel::repository
