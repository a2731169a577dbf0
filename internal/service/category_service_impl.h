/*
 * Binds the category interface to a processor. The object holds one reference and its methods are
 * const, so calls share no changing state of its own.
 */
#pragma once

#include "internal/processor/category_processor.h"
#include "internal/service/category_service.h"

namespace korvel::service {

class CategoryServiceImpl final : public CategoryService {
 public:
  // Do not pass a temporary: it would bind to the const reference and be gone once the full
  // expression ends.
  explicit CategoryServiceImpl(const processor::CategoryProcessor& processor)
      : processor_(processor) {}

  contract::Response CreateCategory(const appcontext::ContextInfo& ctx,
                                    const contract::CreateCategoryRequest& req) const override;
  contract::Response ListCategories(const appcontext::ContextInfo& ctx,
                                    const contract::ListCategoriesRequest& req) const override;
  contract::Response GetCategoryByID(const appcontext::ContextInfo& ctx,
                                     const util::Uuid& id) const override;
  contract::Response UpdateCategory(const appcontext::ContextInfo& ctx, const util::Uuid& id,
                                    const contract::UpdateCategoryRequest& req) const override;
  contract::Response DeleteCategory(const appcontext::ContextInfo& ctx,
                                    const util::Uuid& id) const override;

 private:
  // Not owned; it must live at least as long as the service.
  const processor::CategoryProcessor& processor_;
};

}  // namespace korvel::service
