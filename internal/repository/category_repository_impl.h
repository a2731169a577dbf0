/*
 * Declares the concrete category repository, covering each operation of CategoryRepository for
 * callers that hold the interface. Create and Update take the record by non-const reference
 * because they write to it: the first replaces it with the stored row, the second sets its
 * updated_at. The other operations return their result or just a status.
 */
#pragma once

#include "internal/repository/category_repository.h"

namespace korvel::repository {

// Has no data members, so what links several calls is the executor: they succeed or fail together
// only when the caller passes the same open transaction to each.
class CategoryRepositoryImpl final : public CategoryRepository {
 public:
  Status Create(db::Executor& ex, entities::Category& category) const override;
  Result<entities::Category> GetByID(db::Executor& ex, const util::Uuid& id) const override;
  Result<std::vector<entities::Category>> GetByOrganization(
      db::Executor& ex, const util::Uuid& organization_id) const override;
  Result<std::vector<entities::Category>> GetByBusinessType(
      db::Executor& ex, const util::Uuid& organization_id,
      const std::string& business_type) const override;
  Result<entities::Category> GetByName(db::Executor& ex, const util::Uuid& organization_id,
                                       const std::string& name) const override;
  Result<int64_t> CountProducts(db::Executor& ex, const util::Uuid& id) const override;
  Result<bool> ExistsByName(db::Executor& ex, const util::Uuid& organization_id,
                            const std::string& name,
                            const std::optional<util::Uuid>& exclude_id) const override;
  Status Update(db::Executor& ex, entities::Category& category) const override;
  Status Delete(db::Executor& ex, const util::Uuid& id) const override;
  Result<std::pair<std::vector<entities::Category>, int64_t>> List(db::Executor& ex,
                                                                   const CategoryListFilter& filter,
                                                                   int64_t limit,
                                                                   int64_t offset) const override;
  Result<int64_t> Count(db::Executor& ex, const CategoryListFilter& filter) const override;
};

}  // namespace korvel::repository
