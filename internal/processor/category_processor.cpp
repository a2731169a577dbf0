#include "internal/processor/category_processor.h"

#include "internal/constants/enums.h"
#include "internal/mappers/category_mapper.h"
#include "internal/util/binding.h"

namespace korvel::processor {

namespace {

constexpr const char* kNameIndex = "uq_categories_organization_name";

std::string NameTaken(const std::string& name) {
  return "category with name '" + name + "' already exists for this organization";
}

// A write refused by the name index lost a race with a concurrent writer: it gets the same
// answer as the check before the write.
Error WriteFailure(const char* step, const Error& err, const std::string& name) {
  if (err.IsUniqueViolation() && err.constraint == kNameIndex) return Error(NameTaken(name));
  return Wrap(step, err);
}

Status CheckNameFree(const repository::CategoryRepository& categories,
                     const util::Uuid& organization_id, const std::string& name,
                     const std::optional<util::Uuid>& exclude_id) {
  auto exists = categories.ExistsByName(organization_id, name, exclude_id);
  if (!exists) return Fail(Wrap("failed to check category name uniqueness", exists.error()));
  if (*exists) return Fail(NameTaken(name));
  return {};
}

}  // namespace

Result<entities::Category> CategoryProcessorImpl::LoadOwned(const util::Uuid& organization_id,
                                                            const util::Uuid& id) const {
  auto category = categories_.GetByID(id);
  if (!category) return category;
  if (category->organization_id != organization_id) return Fail(NotFoundError());
  return category;
}

Result<models::CategoryResponse> CategoryProcessorImpl::CreateCategory(
    const models::CreateCategoryRequest& req) const {
  if (auto free = CheckNameFree(categories_, req.organization_id, req.name, std::nullopt); !free) {
    return Fail(free.error());
  }
  entities::Category category;
  category.organization_id = req.organization_id;
  category.name = req.name;
  category.description = req.description;
  category.business_type = constants::kBusinessTypeRestaurant;
  nlohmann::json metadata = {{"sort_order", req.sort_order}};
  if (req.image_url) metadata["image_url"] = *req.image_url;
  category.metadata = entities::Metadata(std::move(metadata));
  if (auto created = categories_.Create(category); !created) {
    return Fail(WriteFailure("failed to create category", created.error(), req.name));
  }
  return mappers::CategoryEntityToResponse(category);
}

Result<models::CategoryResponse> CategoryProcessorImpl::UpdateCategory(
    const util::Uuid& organization_id, const util::Uuid& id,
    const models::UpdateCategoryRequest& req) const {
  auto category = LoadOwned(organization_id, id);
  if (!category) return Fail(Wrap("category not found", category.error()));
  if (req.name && *req.name != category->name) {
    if (auto free = CheckNameFree(categories_, category->organization_id, *req.name, id); !free) {
      return Fail(free.error());
    }
  }
  if (req.name) category->name = *req.name;
  if (req.description) category->description = *req.description;
  nlohmann::json& metadata = category->metadata.Ensure();
  if (req.image_url) metadata["image_url"] = *req.image_url;
  if (req.sort_order) metadata["sort_order"] = *req.sort_order;
  if (auto saved = categories_.Update(*category); !saved) {
    return Fail(WriteFailure("failed to update category", saved.error(), category->name));
  }
  return mappers::CategoryEntityToResponse(*category);
}

Status CategoryProcessorImpl::DeleteCategory(const util::Uuid& organization_id,
                                             const util::Uuid& id) const {
  auto category = LoadOwned(organization_id, id);
  if (!category) return Fail(Wrap("category not found", category.error()));
  auto products = categories_.CountProducts(id);
  if (!products) return Fail(Wrap("failed to check category products", products.error()));
  if (*products > 0) {
    return Fail("cannot delete category: it has " + std::to_string(*products) +
                " products associated with it");
  }
  if (auto deleted = categories_.Delete(id); !deleted) {
    return Fail(Wrap("failed to delete category", deleted.error()));
  }
  return {};
}

Result<models::CategoryResponse> CategoryProcessorImpl::GetCategoryByID(
    const util::Uuid& organization_id, const util::Uuid& id) const {
  auto category = LoadOwned(organization_id, id);
  if (!category) return Fail(Wrap("category not found", category.error()));
  return mappers::CategoryEntityToResponse(*category);
}

Result<CategoryList> CategoryProcessorImpl::ListCategories(const CategoryFilters& filters,
                                                           int64_t page, int64_t limit) const {
  repository::CategoryListFilter filter{filters.organization_id, filters.business_type,
                                        filters.search};
  auto listed = categories_.List(filter, limit, binding::Paging{page, limit}.Offset());
  if (!listed) return Fail(Wrap("failed to list categories", listed.error()));
  CategoryList out;
  out.total = listed->second;
  out.categories.reserve(listed->first.size());
  for (const auto& category : listed->first) {
    out.categories.push_back(mappers::CategoryEntityToResponse(category));
  }
  return out;
}

}  // namespace korvel::processor
