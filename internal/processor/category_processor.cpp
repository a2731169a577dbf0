/*
 * Applies the rules for categories between the callers and the repository. Operations on an
 * existing category first load it through one ownership check, so a foreign id ends as not found
 * before anything is changed or counted. Names are checked before a write to give a readable
 * answer, and the unique index settles what that check cannot see. The stored rows are turned into
 * replies by a mapper that shows them as restaurant categories.
 */
#include "internal/processor/category_processor.h"

#include "internal/constants/enums.h"
#include "internal/mappers/category_mapper.h"
#include "internal/util/paging.h"

namespace korvel::processor {

namespace {

// Must equal the constraint name the database reports; otherwise a lost race comes back as a plain
// write failure instead of the name-taken answer.
constexpr const char* kNameIndex = "uq_categories_organization_name";

// Shared by the early check and the index violation, so both give the same text.
std::string NameTaken(const std::string& name) {
  return "category with name '" + name + "' already exists for this organization";
}

// A write refused by the name index lost a race with a concurrent writer: it gets the same
// answer as the check before the write.
Error WriteFailure(const char* step, const Error& err, const std::string& name) {
  // Both conditions are needed: a violation of some other unique constraint says nothing about the
  // name and keeps its own error.
  if (err.IsUniqueViolation() && err.constraint == kNameIndex) return Error(NameTaken(name));
  return Wrap(step, err);
}

// `exclude_id` leaves one category out of the search: an update passes its own id, a creation
// passes none.
Status CheckNameFree(const repository::CategoryRepository& categories, db::Executor& ex,
                     const util::Uuid& organization_id, const std::string& name,
                     const std::optional<util::Uuid>& exclude_id) {
  KORVEL_TRY_WRAP(const bool exists, categories.ExistsByName(ex, organization_id, name, exclude_id),
                  "failed to check category name uniqueness");
  if (exists) return Fail(NameTaken(name));
  return {};
}

}  // namespace

class CategoryProcessorImpl final : public CategoryProcessor {
 public:
  CategoryProcessorImpl(const repository::CategoryRepository& categories, db::Database& database)
      : categories_(categories), db_(database) {}

  Result<models::CategoryResponse> CreateCategory(
      const models::CreateCategoryRequest& req) const override {
    KORVEL_CHECK(CheckNameFree(categories_, db_, req.organization_id, req.name, std::nullopt));
    entities::Category category;
    category.organization_id = req.organization_id;
    category.name = req.name;
    category.description = req.description;
    // Business type and sort order are fixed here instead of being read from the request.
    category.business_type = constants::kBusinessTypeRestaurant;
    category.metadata = entities::Metadata(nlohmann::json{{"sort_order", 0}});
    if (auto created = categories_.Create(db_, category); !created) {
      return Fail(WriteFailure("failed to create category", created.error(), req.name));
    }
    return mappers::CategoryShownAsRestaurant(category);
  }

  Result<models::CategoryResponse> UpdateCategory(
      const util::Uuid& organization_id, const util::Uuid& id,
      const models::UpdateCategoryRequest& req) const override {
    KORVEL_TRY_WRAP(auto category, LoadOwned(organization_id, id), "category not found");
    // Sending the current name again skips the lookup. With a new name the row's own id is
    // excluded from the search.
    if (req.name && *req.name != category.name) {
      KORVEL_CHECK(CheckNameFree(categories_, db_, category.organization_id, *req.name, id));
    }
    // Absent fields keep their stored values, since the whole loaded row is written back.
    if (req.name) category.name = *req.name;
    if (req.description) category.description = *req.description;
    category.metadata.Ensure();
    if (auto saved = categories_.Update(db_, category); !saved) {
      // By now category.name holds the requested name, so the message names the one that clashed.
      return Fail(WriteFailure("failed to update category", saved.error(), category.name));
    }
    return mappers::CategoryShownAsRestaurant(category);
  }

  Status DeleteCategory(const util::Uuid& organization_id, const util::Uuid& id) const override {
    KORVEL_CHECK_WRAP(LoadOwned(organization_id, id), "category not found");
    // The count goes by category id alone, so the ownership check has to come first; otherwise the
    // refusal would reveal another organization's product count.
    KORVEL_TRY_WRAP(const int64_t products, categories_.CountProducts(db_, id),
                    "failed to check category products");
    if (products > 0) {
      return Fail("cannot delete category: it has " + std::to_string(products) +
                  " products associated with it");
    }
    KORVEL_CHECK_WRAP(categories_.Delete(db_, id), "failed to delete category");
    return {};
  }

  Result<models::CategoryResponse> GetCategoryByID(const util::Uuid& organization_id,
                                                   const util::Uuid& id) const override {
    KORVEL_TRY_WRAP(auto category, LoadOwned(organization_id, id), "category not found");
    return mappers::CategoryShownAsRestaurant(category);
  }

  Result<CategoryList> ListCategories(const CategoryFilters& filters, int64_t page,
                                      int64_t limit) const override {
    // The filters go through unchanged, so a restriction to one organization must already be in
    // them. Page and limit are used as given, without normalizing.
    KORVEL_TRY_WRAP(auto listed,
                    categories_.List(db_, filters, limit, binding::Paging{page, limit}.Offset()),
                    "failed to list categories");
    CategoryList out;
    // The total is the repository's own figure, not the number of rows on this page.
    out.total = listed.second;
    out.categories.reserve(listed.first.size());
    for (const auto& category : listed.first) {
      out.categories.push_back(mappers::CategoryShownAsRestaurant(category));
    }
    return out;
  }

 private:
  // The category when it exists in the organization; otherwise the not-found error.
  Result<entities::Category> LoadOwned(const util::Uuid& organization_id,
                                       const util::Uuid& id) const {
    // A failed lookup is returned as it is; the callers put "category not found" in front of it.
    auto category = categories_.GetByID(db_, id);
    if (!category) return category;
    // A category of another organization gets the plain not-found error, so the answer does not
    // confirm that the id exists.
    if (category->organization_id != organization_id) return Fail(NotFoundError());
    return category;
  }

  // Borrowed, like the database below; both must outlive the processor.
  const repository::CategoryRepository& categories_;
  db::Database& db_;
};

std::unique_ptr<CategoryProcessor> NewCategoryProcessor(
    const repository::CategoryRepository& categories, db::Database& database) {
  return std::make_unique<CategoryProcessorImpl>(categories, database);
}

}  // namespace korvel::processor
