/*
 * Declares the category interface and its factory. Operations take the caller's context rather
 * than a bare organization ID, so the implementation decides the scope and a handler need not pass
 * it separately.
 */
#pragma once

#include <memory>

#include "internal/appcontext/context.h"
#include "internal/contract/category.h"
#include "internal/http/envelope.h"
#include "internal/processor/category_processor.h"
#include "internal/util/uuid.h"

namespace korvel::service {

// Categories of the caller's organization. Every operation returns a finished envelope; a
// processor failure becomes one entry {code "900", entity "category_service"}.
class CategoryService {
 public:
  virtual ~CategoryService() = default;
  virtual contract::Response CreateCategory(const appcontext::ContextInfo& ctx,
                                            const contract::CreateCategoryRequest& req) const = 0;
  // The reply echoes page and limit from the request beside the total count and the number of
  // pages.
  virtual contract::Response ListCategories(const appcontext::ContextInfo& ctx,
                                            const contract::ListCategoriesRequest& req) const = 0;
  virtual contract::Response GetCategoryByID(const appcontext::ContextInfo& ctx,
                                             const util::Uuid& id) const = 0;
  // The ID names the category to change; the organization still comes from ctx.
  virtual contract::Response UpdateCategory(const appcontext::ContextInfo& ctx,
                                            const util::Uuid& id,
                                            const contract::UpdateCategoryRequest& req) const = 0;
  virtual contract::Response DeleteCategory(const appcontext::ContextInfo& ctx,
                                            const util::Uuid& id) const = 0;
};

// The returned service belongs to the caller and refers to the processor without owning it, so
// destroy the service first.
std::unique_ptr<CategoryService> NewCategoryService(const processor::CategoryProcessor& processor);

}  // namespace korvel::service
