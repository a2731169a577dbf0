/*
 * Serves category operations by calling the processor and packing its outcome into a response
 * envelope. The organization is taken from the caller's context on every call and handed to the
 * processor with the request data. A failed result leaves through Failure, a good one through
 * BuildSuccessResponse, so callers get a Response either way and have no Result to check.
 */
#include "internal/service/category_service.h"

#include "internal/constants/http_errors.h"
#include "internal/util/paging.h"

namespace korvel::service {

namespace {

constexpr const char* kEntity = "category_service";

// Only the message of the error travels on; its kind is dropped, so failures differ to the client
// by their text alone.
contract::Response Failure(const Error& err) {
  return contract::BuildErrorResponse(
      {contract::NewResponseError(constants::kCodeInternal, kEntity, err.message)});
}

}  // namespace

class CategoryServiceImpl final : public CategoryService {
 public:
  explicit CategoryServiceImpl(const processor::CategoryProcessor& processor)
      : processor_(processor) {}

  contract::Response CreateCategory(const appcontext::ContextInfo& ctx,
                                    const contract::CreateCategoryRequest& req) const override {
    // The braces fill the processor's argument by position, so the order organization, name,
    // description matters.
    auto created = processor_.CreateCategory({ctx.OrganizationID, req.name, req.description});
    if (!created) return Failure(created.error());
    return contract::BuildSuccessResponse(*created);
  }

  contract::Response ListCategories(const appcontext::ContextInfo& ctx,
                                    const contract::ListCategoriesRequest& req) const override {
    processor::CategoryFilters filters = req;
    // Set after the copy from the request, so the caller's own organization replaces whatever the
    // copy brought along. Done the other way round, the copy would overwrite it.
    filters.organization_id = ctx.OrganizationID;
    auto listed = processor_.ListCategories(filters, req.page, req.limit);
    if (!listed) return Failure(listed.error());
    contract::ListCategoriesResponse out;
    // Moves only the list; the total in the same result is still read below.
    out.categories = std::move(listed->categories);
    out.total_count = listed->total;
    out.page = req.page;
    out.limit = req.limit;
    // Uses the limit of the request, the same one the page was read with, so the page count fits
    // the pages the client receives.
    out.total_pages = binding::TotalPages(listed->total, req.limit);
    return contract::BuildSuccessResponse(out);
  }

  contract::Response GetCategoryByID(const appcontext::ContextInfo& ctx,
                                     const util::Uuid& id) const override {
    auto category = processor_.GetCategoryByID(ctx.OrganizationID, id);
    if (!category) return Failure(category.error());
    return contract::BuildSuccessResponse(*category);
  }

  contract::Response UpdateCategory(const appcontext::ContextInfo& ctx, const util::Uuid& id,
                                    const contract::UpdateCategoryRequest& req) const override {
    auto updated = processor_.UpdateCategory(ctx.OrganizationID, id, req);
    if (!updated) return Failure(updated.error());
    return contract::BuildSuccessResponse(*updated);
  }

  contract::Response DeleteCategory(const appcontext::ContextInfo& ctx,
                                    const util::Uuid& id) const override {
    // The organization goes first and the category second. Both are UUIDs, so swapped arguments
    // would still compile.
    if (auto deleted = processor_.DeleteCategory(ctx.OrganizationID, id); !deleted) {
      return Failure(deleted.error());
    }
    // There is no record to return after a delete, so the data is just a message.
    return contract::BuildSuccessResponse(
        contract::Json{{"message", "Category deleted successfully"}});
  }

 private:
  // Borrowed; it must stay alive as long as the service.
  const processor::CategoryProcessor& processor_;
};

std::unique_ptr<CategoryService> NewCategoryService(const processor::CategoryProcessor& processor) {
  return std::make_unique<CategoryServiceImpl>(processor);
}

}  // namespace korvel::service
