#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/category.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

using CategoryListFilter = entities::CategoryListFilter;

// Statements over the table `categories`. Every operation runs on the executor it is given
// (the pool, or an open transaction so that a caller can join several calls). Every lookup by
// organization, business type or name takes the organization id and filters by it, so no
// caller can read another organization's categories through them.
class CategoryRepository {
 public:
  virtual ~CategoryRepository() = default;

  // Inserts the record; id, times and defaults are filled in place from the stored row.
  virtual Status Create(db::Executor& ex, entities::Category& category) const = 0;
  // The row with that id, or the "record not found" error.
  virtual Result<entities::Category> GetByID(db::Executor& ex, const util::Uuid& id) const = 0;
  // All categories of the organization, in creation order.
  virtual Result<std::vector<entities::Category>> GetByOrganization(
      db::Executor& ex, const util::Uuid& organization_id) const = 0;
  // The organization's categories of that business type, in creation order.
  virtual Result<std::vector<entities::Category>> GetByBusinessType(
      db::Executor& ex, const util::Uuid& organization_id,
      const std::string& business_type) const = 0;
  // The organization's category of exactly that name, or the "record not found" error.
  virtual Result<entities::Category> GetByName(db::Executor& ex, const util::Uuid& organization_id,
                                               const std::string& name) const = 0;
  // The number of products (active or not) in the category.
  virtual Result<int64_t> CountProducts(db::Executor& ex, const util::Uuid& id) const = 0;
  // Whether the organization has a category of exactly that name, other than `exclude_id`.
  virtual Result<bool> ExistsByName(db::Executor& ex, const util::Uuid& organization_id,
                                    const std::string& name,
                                    const std::optional<util::Uuid>& exclude_id) const = 0;
  // Saves every column of the record; `updated_at` is refreshed in place.
  virtual Status Update(db::Executor& ex, entities::Category& category) const = 0;
  virtual Status Delete(db::Executor& ex, const util::Uuid& id) const = 0;
  // One page in creation order (created_at, then id) and the count of all matching rows.
  virtual Result<std::pair<std::vector<entities::Category>, int64_t>> List(
      db::Executor& ex, const CategoryListFilter& filter, int64_t limit, int64_t offset) const = 0;
  // The number of rows List matches for the same filter, without paging.
  virtual Result<int64_t> Count(db::Executor& ex, const CategoryListFilter& filter) const = 0;
};

std::unique_ptr<CategoryRepository> NewCategoryRepository();

}  // namespace korvel::repository
