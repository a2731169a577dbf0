/*
 * Turns category calls into finished envelopes. Each operation passes the caller's organization
 * and the request to the processor, then answers through Failure or a success envelope. No error
 * leaves as a Result, so callers tell the outcome from the envelope alone.
 */
#include "internal/service/category_service_impl.h"

#include "internal/constants/http_errors.h"
#include "internal/util/paging.h"

namespace korvel::service {

namespace {

constexpr const char* kEntity = "category_service";

// Carries over only the message; the error's kind is not passed on, so different kinds of failure
// share one code.
contract::Response Failure(const Error& err) {
  return contract::BuildErrorResponse(
      {contract::NewResponseError(constants::kCodeInternal, kEntity, err.message)});
}

}  // namespace

contract::Response CategoryServiceImpl::CreateCategory(
    const appcontext::ContextInfo& ctx, const contract::CreateCategoryRequest& req) const {
  // The organization comes from the caller's context, not from the request.
  auto created = processor_.CreateCategory({ctx.OrganizationID, req.name, req.description});
  if (!created) return Failure(created.error());
  return contract::BuildSuccessResponse(*created);
}

contract::Response CategoryServiceImpl::ListCategories(
    const appcontext::ContextInfo& ctx, const contract::ListCategoriesRequest& req) const {
  processor::CategoryFilters filters = req;
  // Set after the request has been copied into the filters; in the other order the copy would
  // replace it.
  filters.organization_id = ctx.OrganizationID;
  auto listed = processor_.ListCategories(filters, req.page, req.limit);
  if (!listed) return Failure(listed.error());
  contract::ListCategoriesResponse out;
  // Moved out, so the list in the result must not be read after this; the total is still used
  // below.
  out.categories = std::move(listed->categories);
  out.total_count = listed->total;
  out.page = req.page;
  out.limit = req.limit;
  out.total_pages = binding::TotalPages(listed->total, req.limit);
  return contract::BuildSuccessResponse(out);
}

contract::Response CategoryServiceImpl::GetCategoryByID(const appcontext::ContextInfo& ctx,
                                                        const util::Uuid& id) const {
  auto category = processor_.GetCategoryByID(ctx.OrganizationID, id);
  if (!category) return Failure(category.error());
  return contract::BuildSuccessResponse(*category);
}

contract::Response CategoryServiceImpl::UpdateCategory(
    const appcontext::ContextInfo& ctx, const util::Uuid& id,
    const contract::UpdateCategoryRequest& req) const {
  auto updated = processor_.UpdateCategory(ctx.OrganizationID, id, req);
  if (!updated) return Failure(updated.error());
  return contract::BuildSuccessResponse(*updated);
}

contract::Response CategoryServiceImpl::DeleteCategory(const appcontext::ContextInfo& ctx,
                                                       const util::Uuid& id) const {
  if (auto deleted = processor_.DeleteCategory(ctx.OrganizationID, id); !deleted) {
    return Failure(deleted.error());
  }
  // A delete leaves no category to return, so success carries a fixed message instead.
  return contract::BuildSuccessResponse(
      contract::Json{{"message", "Category deleted successfully"}});
}

}  // namespace korvel::service
