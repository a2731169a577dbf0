/*
 * Declares the concrete variant store behind ProductVariantRepository, stateless like the
 * interface, with each call working on the executor it is handed.
 */
#pragma once

#include "internal/repository/product_variant_repository.h"

namespace korvel::repository {

class ProductVariantRepositoryImpl final : public ProductVariantRepository {
 public:
  Status Create(db::Executor& ex, entities::ProductVariant& variant) const override;
  Result<entities::ProductVariant> GetByID(db::Executor& ex, const util::Uuid& id) const override;
  // The organization is checked through the owning product, since a variant row does not carry
  // one; the other lookups here do not check it.
  Result<std::vector<entities::ProductVariant>> GetByIDsInOrganization(
      db::Executor& ex, const util::Uuid& organization_id,
      const std::vector<util::Uuid>& ids) const override;
  Result<std::vector<entities::ProductVariant>> GetByProductID(
      db::Executor& ex, const util::Uuid& product_id) const override;
  Result<std::vector<entities::ProductVariant>> GetByProductIDs(
      db::Executor& ex, const std::vector<util::Uuid>& product_ids) const override;
  // Names are looked up within one product, so two products may each have a variant called "Large"
  // without affecting each other here or in ExistsByName.
  Result<entities::ProductVariant> GetByProductAndName(db::Executor& ex,
                                                       const util::Uuid& product_id,
                                                       const std::string& name) const override;
  Result<bool> ExistsByName(db::Executor& ex, const util::Uuid& product_id, const std::string& name,
                            const std::optional<util::Uuid>& exclude_id) const override;
  Status Update(db::Executor& ex, entities::ProductVariant& variant) const override;
  Status Delete(db::Executor& ex, const util::Uuid& id) const override;
};

}  // namespace korvel::repository
