/*
 * Reads and writes the rows of `categories` by binding values to fixed SQL statements and turning
 * the returned rows into entities. The statement texts are built once at namespace scope, and each
 * method picks one, binds its parameters by position and runs it on the executor it was given.
 * List and Count both go through CategoryListQuery, which pairs a count statement with a page
 * statement and the parameters they share. The repository class keeps no state of its own, and a
 * failed call comes back to the caller as an error in the result.
 */
#include "internal/repository/category_repository.h"

#include "internal/db/records.h"
#include "internal/repository/list_query.h"
#include "internal/util/strings.h"

namespace korvel::repository {

namespace {

// Must stay above the statements that splice it in: objects in one source file are initialised in
// the order they are defined, so a statement placed earlier would read a string not yet
// constructed.
const std::string kColumns = db::ColumnList<entities::Category>();

const db::ComposedStatement kInsertCategory{"categories_insert",
                                            db::InsertSql<entities::Category>()};

const db::ComposedStatement kSelectCategoryByID{
    "categories_select_by_id", "SELECT " + kColumns + " FROM categories WHERE id = $1 LIMIT 1"};

const db::ComposedStatement kSelectCategoriesByOrganization{
    "categories_select_by_organization",
    "SELECT " + kColumns + " FROM categories WHERE organization_id = $1 ORDER BY created_at, id"};

const db::ComposedStatement kSelectCategoriesByBusinessType{
    "categories_select_by_business_type",
    "SELECT " + kColumns +
        " FROM categories WHERE organization_id = $1 AND business_type = $2 "
        "ORDER BY created_at, id"};

const db::ComposedStatement kSelectCategoryByName{
    "categories_select_by_name",
    "SELECT " + kColumns + " FROM categories WHERE organization_id = $1 AND name = $2 LIMIT 1"};

constexpr db::Statement kCountCategoryProducts{
    "categories_count_products", "SELECT count(*) FROM products WHERE category_id = $1"};

// A NULL $3 excludes nothing, which suits a new category; on a rename, passing the category's own
// id keeps its current name from counting as taken. The uuid cast gives PostgreSQL a type for the
// parameter in the bare NULL test.
constexpr db::Statement kExistsCategoryByName{
    "categories_exists_by_name",
    "SELECT EXISTS (SELECT 1 FROM categories WHERE organization_id = $1 AND name = $2 "
    "AND ($3::uuid IS NULL OR id <> $3::uuid))"};

const db::ComposedStatement kUpdateCategory{"categories_update",
                                            db::UpdateSql<entities::Category>()};

constexpr db::Statement kDeleteCategory{"categories_delete",
                                        "DELETE FROM categories WHERE id = $1"};

// Filters: $1 organization, $2 business type or NULL, $3 search pattern or NULL.
constexpr db::Statement kCountCategories{
    "categories_count_list",
    "SELECT count(*) FROM categories WHERE organization_id = $1 "
    "AND ($2::text IS NULL OR business_type = $2::text) "
    "AND ($3::text IS NULL OR (name ILIKE $3::text OR description ILIKE $3::text))"};

// Its WHERE clause has to stay the same as the one in kCountCategories, or the total would not
// describe the rows being paged. The limit and offset are $4 and $5 because the three filter
// values are bound first.
const db::ComposedStatement kListCategories{
    "categories_list",
    "SELECT " + kColumns +
        " FROM categories WHERE organization_id = $1 "
        "AND ($2::text IS NULL OR business_type = $2::text) "
        "AND ($3::text IS NULL OR (name ILIKE $3::text OR description ILIKE $3::text)) "
        "ORDER BY created_at, id LIMIT $4 OFFSET $5"};

// The list as the back office opens it, with no filter but the organization (see ListQuery):
// the count can be answered from an index of the organization, and the page walks
// idx_categories_organization_created_at_id in its order.
constexpr db::Statement kCountCategoriesOfOrganization{
    "categories_count_of_organization",
    "SELECT count(*) FROM categories WHERE organization_id = $1"};

// Only the organization comes before the paging values here, so limit and offset are $2 and $3
// rather than $4 and $5.
const db::ComposedStatement kListCategoriesOfOrganization{
    "categories_list_of_organization",
    "SELECT " + kColumns +
        " FROM categories WHERE organization_id = $1 ORDER BY created_at, id LIMIT $2 OFFSET $3"};

// The order of the values has to follow $1 to $3 of the filtered statements. An unset business
// type or search still takes its place as NULL, which switches that condition off.
db::Params FilterParams(const CategoryListFilter& filter) {
  std::optional<std::string> pattern;
  if (filter.search) pattern = util::LikePattern(*filter.search);
  return db::Params::Of(filter.organization_id, filter.business_type, pattern);
}

// One set filter is enough to choose the general pair: with only a business type given, $3 is
// bound as NULL and the search condition passes every row. A search that is present but empty
// still counts as set.
ListQuery CategoryListQuery(const CategoryListFilter& filter) {
  if (!filter.business_type && !filter.search) {
    return {kCountCategoriesOfOrganization, kListCategoriesOfOrganization,
            db::Params::Of(filter.organization_id)};
  }
  return {kCountCategories, kListCategories, FilterParams(filter)};
}

Result<std::vector<entities::Category>> ReadCategories(const Result<pqxx::result>& rows) {
  return db::ReadRows<entities::Category>(rows);
}

}  // namespace

class CategoryRepositoryImpl final : public CategoryRepository {
 public:
  Status Create(db::Executor& ex, entities::Category& category) const override {
    // Both calls change the entity in memory, so they have to come before InsertParams reads its
    // fields.
    category.BeforeCreate();
    category.ApplyInsertDefaults();
    KORVEL_TRY(category, db::ReadOne<entities::Category>(
                             ex.QueryOne(kInsertCategory, db::InsertParams(category))));
    return {};
  }

  Result<entities::Category> GetByID(db::Executor& ex, const util::Uuid& id) const override {
    return db::ReadOne<entities::Category>(ex.QueryOne(kSelectCategoryByID, db::Params::Of(id)));
  }

  Result<std::vector<entities::Category>> GetByOrganization(
      db::Executor& ex, const util::Uuid& organization_id) const override {
    return ReadCategories(
        ex.Exec(kSelectCategoriesByOrganization, db::Params::Of(organization_id)));
  }

  Result<std::vector<entities::Category>> GetByBusinessType(
      db::Executor& ex, const util::Uuid& organization_id,
      const std::string& business_type) const override {
    return ReadCategories(
        ex.Exec(kSelectCategoriesByBusinessType, db::Params::Of(organization_id, business_type)));
  }

  Result<entities::Category> GetByName(db::Executor& ex, const util::Uuid& organization_id,
                                       const std::string& name) const override {
    return db::ReadOne<entities::Category>(
        ex.QueryOne(kSelectCategoryByName, db::Params::Of(organization_id, name)));
  }

  Result<int64_t> CountProducts(db::Executor& ex, const util::Uuid& id) const override {
    return db::ReadScalar<int64_t>(ex.QueryOne(kCountCategoryProducts, db::Params::Of(id)));
  }

  Result<bool> ExistsByName(db::Executor& ex, const util::Uuid& organization_id,
                            const std::string& name,
                            const std::optional<util::Uuid>& exclude_id) const override {
    return db::ReadScalar<bool>(
        ex.QueryOne(kExistsCategoryByName, db::Params::Of(organization_id, name, exclude_id)));
  }

  Status Update(db::Executor& ex, entities::Category& category) const override {
    // Set before UpdateParams collects the values, so that the new time is saved with the row. It
    // stays changed in the caller's object even when the statement fails.
    category.updated_at = util::Now();
    KORVEL_CHECK(ex.Exec(kUpdateCategory, db::UpdateParams(category)));
    return {};
  }

  Status Delete(db::Executor& ex, const util::Uuid& id) const override {
    KORVEL_CHECK(ex.Exec(kDeleteCategory, db::Params::Of(id)));
    return {};
  }

  Result<std::pair<std::vector<entities::Category>, int64_t>> List(db::Executor& ex,
                                                                   const CategoryListFilter& filter,
                                                                   int64_t limit,
                                                                   int64_t offset) const override {
    // The count runs first, while the parameters hold just the filter values, because PostgreSQL
    // rejects a statement bound with more parameters than it declares.
    ListQuery query = CategoryListQuery(filter);
    KORVEL_TRY(const int64_t total,
               db::ReadScalar<int64_t>(ex.QueryOne(query.count, query.params)));
    // Limit goes in before offset to match the placeholders. With limit 20 and offset 40, a
    // filtered list binds $4 = 20 and $5 = 40, an unfiltered one $2 = 20 and $3 = 40. An offset
    // past the last row gives an empty page with the total still filled in.
    query.params.Add(limit);
    query.params.Add(offset);
    KORVEL_TRY(auto categories, ReadCategories(ex.Exec(query.page, query.params)));
    return std::make_pair(std::move(categories), total);
  }

  Result<int64_t> Count(db::Executor& ex, const CategoryListFilter& filter) const override {
    const ListQuery query = CategoryListQuery(filter);
    return db::ReadScalar<int64_t>(ex.QueryOne(query.count, query.params));
  }
};

std::unique_ptr<CategoryRepository> NewCategoryRepository() {
  return std::make_unique<CategoryRepositoryImpl>();
}

}  // namespace korvel::repository
