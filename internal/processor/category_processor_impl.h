/*
 * Declares the category processor that enforces the rules of its interface on top of a category
 * repository and a database, both supplied by the creator.
 */
#pragma once

#include "internal/db/postgres.h"
#include "internal/processor/category_processor.h"
#include "internal/repository/category_repository.h"

namespace korvel::processor {

// Holds no state of its own beyond two references, so its methods are const and each call reads
// the category afresh.
class CategoryProcessorImpl final : public CategoryProcessor {
 public:
  CategoryProcessorImpl(const repository::CategoryRepository& categories, db::Database& database)
      : categories_(categories), db_(database) {}

  Result<models::CategoryResponse> CreateCategory(
      const models::CreateCategoryRequest& req) const override;
  Result<models::CategoryResponse> UpdateCategory(
      const util::Uuid& organization_id, const util::Uuid& id,
      const models::UpdateCategoryRequest& req) const override;
  Status DeleteCategory(const util::Uuid& organization_id, const util::Uuid& id) const override;
  Result<models::CategoryResponse> GetCategoryByID(const util::Uuid& organization_id,
                                                   const util::Uuid& id) const override;
  Result<CategoryList> ListCategories(const CategoryFilters& filters, int64_t page,
                                      int64_t limit) const override;

 private:
  // The category when it exists in the organization; otherwise the not-found error.
  Result<entities::Category> LoadOwned(const util::Uuid& organization_id,
                                       const util::Uuid& id) const;

  // Borrowed, like the database below: both must outlive the processor. The repository gets the
  // database passed into each call instead of being tied to one here.
  const repository::CategoryRepository& categories_;
  db::Database& db_;
};

}  // namespace korvel::processor
