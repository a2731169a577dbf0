#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/models/category.h"
#include "internal/repository/category_repository.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::processor {

// The filters of the category list.
using CategoryFilters = entities::CategoryListFilter;

struct CategoryList {
  std::vector<models::CategoryResponse> categories;
  int64_t total = 0;
};

// Business rules of categories: names are unique within an organization, and a category with
// products cannot be deleted. Every operation acts within `organization_id`; a category of
// another organization is answered exactly like one that does not exist.
class CategoryProcessor {
 public:
  virtual ~CategoryProcessor() = default;
  virtual Result<models::CategoryResponse> CreateCategory(
      const models::CreateCategoryRequest& req) const = 0;
  virtual Result<models::CategoryResponse> UpdateCategory(
      const util::Uuid& organization_id, const util::Uuid& id,
      const models::UpdateCategoryRequest& req) const = 0;
  virtual Status DeleteCategory(const util::Uuid& organization_id, const util::Uuid& id) const = 0;
  virtual Result<models::CategoryResponse> GetCategoryByID(const util::Uuid& organization_id,
                                                           const util::Uuid& id) const = 0;
  virtual Result<CategoryList> ListCategories(const CategoryFilters& filters, int64_t page,
                                              int64_t limit) const = 0;
};

std::unique_ptr<CategoryProcessor> NewCategoryProcessor(
    const repository::CategoryRepository& categories, db::Database& database);

}  // namespace korvel::processor
