/*
 * Declares the concrete product store behind the ProductRepository interface. It has no fields and
 * its methods are const, so nothing carries over from one call to the next: the connection or
 * transaction comes in with the executor, and several calls belong to one transaction when they
 * are given the same one. Create and Update take the record by non-const reference so that values
 * can flow back into it, while reads hand out new values wrapped in a Result.
 */
#pragma once

#include "internal/repository/product_repository.h"

namespace korvel::repository {

class ProductRepositoryImpl final : public ProductRepository {
 public:
  Status Create(db::Executor& ex, entities::Product& product) const override;
  // No organization id is taken, so the product found may belong to any organization. A caller
  // acting for one organization can use GetByIDsInOrganization with a single id instead.
  Result<entities::Product> GetByID(db::Executor& ex, const util::Uuid& id) const override;
  Result<std::vector<entities::Product>> GetByIDsInOrganization(
      db::Executor& ex, const util::Uuid& organization_id,
      const std::vector<util::Uuid>& ids) const override;
  Result<entities::Product> GetWithVariants(db::Executor& ex, const util::Uuid& id) const override;
  Result<std::vector<entities::Product>> GetByOrganization(
      db::Executor& ex, const util::Uuid& organization_id) const override;
  Result<std::vector<entities::Product>> GetByCategory(
      db::Executor& ex, const util::Uuid& organization_id,
      const util::Uuid& category_id) const override;
  Result<std::vector<entities::Product>> GetActiveByCategoryID(
      db::Executor& ex, const util::Uuid& organization_id,
      const util::Uuid& category_id) const override;
  Result<std::vector<entities::Product>> GetByBusinessType(
      db::Executor& ex, const util::Uuid& organization_id,
      const std::string& business_type) const override;
  Result<std::vector<entities::Product>> GetLowCostProducts(db::Executor& ex,
                                                            const util::Uuid& organization_id,
                                                            double highest_cost) const override;
  Result<entities::Product> GetBySKU(db::Executor& ex, const util::Uuid& organization_id,
                                     const std::string& sku) const override;
  Result<entities::Product> GetByName(db::Executor& ex, const util::Uuid& organization_id,
                                      const std::string& name) const override;
  // Passing a product's own id as exclude_id lets it keep its current SKU without counting as a
  // duplicate of itself; std::nullopt tests against all products of the organization.
  Result<bool> ExistsBySKU(db::Executor& ex, const util::Uuid& organization_id,
                           const std::string& sku,
                           const std::optional<util::Uuid>& exclude_id) const override;
  Result<bool> ExistsByName(db::Executor& ex, const util::Uuid& organization_id,
                            const std::string& name,
                            const std::optional<util::Uuid>& exclude_id) const override;
  Result<bool> HasOrderItems(db::Executor& ex, const util::Uuid& id) const override;
  Status Update(db::Executor& ex, entities::Product& product) const override;
  Status UpdateActiveStatus(db::Executor& ex, const util::Uuid& organization_id,
                            const util::Uuid& id, bool is_active) const override;
  Status Delete(db::Executor& ex, const util::Uuid& id) const override;
  // The count ignores paging: with 45 matching rows, limit 20 and offset 40, the page holds 5
  // products and the count is still 45.
  Result<std::pair<std::vector<entities::Product>, int64_t>> List(db::Executor& ex,
                                                                  const ProductListFilter& filter,
                                                                  int64_t limit,
                                                                  int64_t offset) const override;
  Result<int64_t> Count(db::Executor& ex, const ProductListFilter& filter) const override;
};

}  // namespace korvel::repository
