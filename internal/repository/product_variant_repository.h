#pragma once

#include <optional>
#include <string>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/product_variant.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

// Statements over the table `product_variants`. The overloads taking a db::Executor first run
// inside the caller's transaction (product creation).
class ProductVariantRepository {
 public:
  virtual ~ProductVariantRepository() = default;

  // Inserts the variant; id, times and defaults are filled in place from the stored row.
  virtual Status Create(db::Executor& ex, entities::ProductVariant& variant) const = 0;
  virtual Status Create(entities::ProductVariant& variant) const = 0;
  virtual Result<entities::ProductVariant> GetByID(const util::Uuid& id) const = 0;
  // The variants among `ids` whose product belongs to the organization, in one statement.
  virtual Result<std::vector<entities::ProductVariant>> GetByIDsInOrganization(
      db::Executor& ex, const util::Uuid& organization_id,
      const std::vector<util::Uuid>& ids) const = 0;
  // All variants of the product in creation order; empty when there are none.
  virtual Result<std::vector<entities::ProductVariant>> GetByProductID(
      const util::Uuid& product_id) const = 0;
  // The variants of many products in one statement (creation order within each product).
  virtual Result<std::vector<entities::ProductVariant>> GetByProductIDs(
      const std::vector<util::Uuid>& product_ids) const = 0;
  virtual Result<entities::ProductVariant> GetByProductAndName(const util::Uuid& product_id,
                                                               const std::string& name) const = 0;
  // Whether the product has a variant of exactly that name, other than `exclude_id`.
  virtual Result<bool> ExistsByName(db::Executor& ex, const util::Uuid& product_id,
                                    const std::string& name,
                                    const std::optional<util::Uuid>& exclude_id) const = 0;
  virtual Result<bool> ExistsByName(const util::Uuid& product_id, const std::string& name,
                                    const std::optional<util::Uuid>& exclude_id) const = 0;
  // Saves every column; `updated_at` is refreshed in place.
  virtual Status Update(entities::ProductVariant& variant) const = 0;
  virtual Status Delete(const util::Uuid& id) const = 0;
};

class ProductVariantRepositoryImpl final : public ProductVariantRepository {
 public:
  explicit ProductVariantRepositoryImpl(db::Database& database) : db_(database) {}

  Status Create(db::Executor& ex, entities::ProductVariant& variant) const override;
  Status Create(entities::ProductVariant& variant) const override;
  Result<entities::ProductVariant> GetByID(const util::Uuid& id) const override;
  Result<std::vector<entities::ProductVariant>> GetByIDsInOrganization(
      db::Executor& ex, const util::Uuid& organization_id,
      const std::vector<util::Uuid>& ids) const override;
  Result<std::vector<entities::ProductVariant>> GetByProductID(
      const util::Uuid& product_id) const override;
  Result<std::vector<entities::ProductVariant>> GetByProductIDs(
      const std::vector<util::Uuid>& product_ids) const override;
  Result<entities::ProductVariant> GetByProductAndName(const util::Uuid& product_id,
                                                       const std::string& name) const override;
  Result<bool> ExistsByName(db::Executor& ex, const util::Uuid& product_id, const std::string& name,
                            const std::optional<util::Uuid>& exclude_id) const override;
  Result<bool> ExistsByName(const util::Uuid& product_id, const std::string& name,
                            const std::optional<util::Uuid>& exclude_id) const override;
  Status Update(entities::ProductVariant& variant) const override;
  Status Delete(const util::Uuid& id) const override;

 private:
  db::Database& db_;
};

}  // namespace korvel::repository
