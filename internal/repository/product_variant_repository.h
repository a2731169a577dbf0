#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/product_variant.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

// Statements over the table `product_variants`. Every operation runs on the executor it is
// given (the pool, or an open transaction such as the one creating a product).
class ProductVariantRepository {
 public:
  virtual ~ProductVariantRepository() = default;

  // Inserts the variant; id, times and defaults are filled in place from the stored row.
  virtual Status Create(db::Executor& ex, entities::ProductVariant& variant) const = 0;
  virtual Result<entities::ProductVariant> GetByID(db::Executor& ex,
                                                   const util::Uuid& id) const = 0;
  // The variants among `ids` whose product belongs to the organization, in one statement.
  virtual Result<std::vector<entities::ProductVariant>> GetByIDsInOrganization(
      db::Executor& ex, const util::Uuid& organization_id,
      const std::vector<util::Uuid>& ids) const = 0;
  // All variants of the product in creation order; empty when there are none.
  virtual Result<std::vector<entities::ProductVariant>> GetByProductID(
      db::Executor& ex, const util::Uuid& product_id) const = 0;
  // The variants of many products in one statement (creation order within each product).
  virtual Result<std::vector<entities::ProductVariant>> GetByProductIDs(
      db::Executor& ex, const std::vector<util::Uuid>& product_ids) const = 0;
  virtual Result<entities::ProductVariant> GetByProductAndName(db::Executor& ex,
                                                               const util::Uuid& product_id,
                                                               const std::string& name) const = 0;
  // Whether the product has a variant of exactly that name, other than `exclude_id`.
  virtual Result<bool> ExistsByName(db::Executor& ex, const util::Uuid& product_id,
                                    const std::string& name,
                                    const std::optional<util::Uuid>& exclude_id) const = 0;
  // Saves every column; `updated_at` is refreshed in place.
  virtual Status Update(db::Executor& ex, entities::ProductVariant& variant) const = 0;
  virtual Status Delete(db::Executor& ex, const util::Uuid& id) const = 0;
};

std::unique_ptr<ProductVariantRepository> NewProductVariantRepository();

}  // namespace korvel::repository
