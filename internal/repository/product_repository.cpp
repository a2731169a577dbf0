/*
 * Reads and writes the rows of `products`, and loads the variants where a caller wants a product
 * or a page together with them. The SQL stands ready as named statements; a method binds its
 * values in the order of the statement's $n and turns the rows into entities, or passes the error
 * on. List and Count pick their condition through the same test, so a page's total and a separate
 * count agree on what matches. Nothing is kept between calls: whether several statements see the
 * same data depends on the transaction behind the executor.
 */
#include "internal/repository/product_repository.h"

#include <string_view>
#include <unordered_map>

#include "internal/db/records.h"
#include "internal/util/strings.h"

namespace korvel::repository {

namespace {

// Has to stay above the statements built from it: objects in one source file are initialised from
// top to bottom, so a statement placed earlier would read a string that does not exist yet.
const std::string kProductColumns = db::ColumnList<entities::Product>();

const db::ComposedStatement kInsertProduct{"products_insert", db::InsertSql<entities::Product>()};

// There is no ORDER BY, so the rows come in no set order, and an id given twice still yields one
// row. Callers match the results by id, not by position.
const db::ComposedStatement kSelectProductsByIDsInOrganization{
    "products_select_by_ids_in_organization",
    "SELECT " + kProductColumns +
        " FROM products WHERE id = ANY($1::uuid[]) AND organization_id = $2"};

const db::ComposedStatement kSelectProductByID{
    "products_select_by_id", "SELECT " + kProductColumns + " FROM products WHERE id = $1 LIMIT 1"};

// The id breaks ties between products with the same created_at, for example those inserted in one
// batch, so repeated reads give the same order.
const db::ComposedStatement kSelectProductsByOrganization{
    "products_select_by_organization",
    "SELECT " + kProductColumns +
        " FROM products WHERE organization_id = $1 ORDER BY created_at, id"};

const db::ComposedStatement kSelectProductsByCategory{
    "products_select_by_category",
    "SELECT " + kProductColumns +
        " FROM products WHERE organization_id = $1 AND category_id = $2 ORDER BY created_at, id"};

const db::ComposedStatement kSelectActiveProductsByCategory{
    "products_select_active_by_category",
    "SELECT " + kProductColumns +
        " FROM products WHERE organization_id = $1 AND category_id = $2 AND is_active = true "
        "ORDER BY created_at, id"};

const db::ComposedStatement kSelectProductsByBusinessType{
    "products_select_by_business_type",
    "SELECT " + kProductColumns +
        " FROM products WHERE organization_id = $1 AND business_type = $2 ORDER BY created_at, id"};

// A product without a cost is left out, since a comparison with NULL is not true. With a bound of
// 5, a cost of 5.00 matches and 5.01 does not.
const db::ComposedStatement kSelectLowCostProducts{
    "products_select_low_cost",
    "SELECT " + kProductColumns +
        " FROM products WHERE organization_id = $1 AND cost <= $2::numeric AND is_active = true "
        "ORDER BY created_at, id"};

const db::ComposedStatement kSelectProductBySKU{
    "products_select_by_sku",
    "SELECT " + kProductColumns + " FROM products WHERE organization_id = $1 AND sku = $2 LIMIT 1"};

// Without an ORDER BY, PostgreSQL is free to choose the row if several products share the name.
const db::ComposedStatement kSelectProductByName{
    "products_select_by_name",
    "SELECT " + kProductColumns +
        " FROM products WHERE organization_id = $1 AND name = $2 LIMIT 1"};

// The order runs across all the products asked for, not product by product. Rows may arrive as A1,
// B1, A2; List appends them one at a time, so A still ends up with A1 before A2.
const db::ComposedStatement kSelectProductVariantsOfProducts{
    "products_select_variants_of_page",
    "SELECT " + db::ColumnList<entities::ProductVariant>() +
        " FROM product_variants WHERE product_id = ANY($1::uuid[]) ORDER BY created_at, id"};

// The columns of a product (p) joined with its variants (v), as FoldProductsWithVariants reads
// them: the product's first, then the variant's.
const std::string kProductThenVariantColumns =
    db::ColumnList<entities::Product>("p") + ", " + db::ColumnList<entities::ProductVariant>("v");

// A product and its variants in one statement: one row per variant in variant order (created_at,
// then id), or one row with null variant columns for a product without variants.
const db::ComposedStatement kSelectProductWithVariants{
    "products_select_with_variants",
    "SELECT " + kProductThenVariantColumns +
        " FROM products p LEFT JOIN product_variants v ON v.product_id = p.id WHERE p.id = $1 "
        "ORDER BY v.created_at, v.id"};

// A null $3 excludes nothing, as suits a new product; an existing product passes its own id so
// that its own SKU does not count as taken. The casts give PostgreSQL a type for $3, which it
// cannot infer from IS NULL alone.
constexpr db::Statement kExistsProductBySKU{
    "products_exists_by_sku",
    "SELECT EXISTS (SELECT 1 FROM products WHERE organization_id = $1 AND sku = $2 "
    "AND ($3::uuid IS NULL OR id <> $3::uuid))"};

constexpr db::Statement kExistsProductByName{
    "products_exists_by_name",
    "SELECT EXISTS (SELECT 1 FROM products WHERE organization_id = $1 AND name = $2 "
    "AND ($3::uuid IS NULL OR id <> $3::uuid))"};

// Asks for the product id alone, with no organization. EXISTS can stop at the first matching item,
// so a product with many orders costs no more than one with few.
constexpr db::Statement kExistsProductOrderItems{
    "products_exists_order_items",
    "SELECT EXISTS (SELECT 1 FROM order_items WHERE product_id = $1)"};

const db::ComposedStatement kUpdateProduct{"products_update", db::UpdateSql<entities::Product>()};

// The organization is part of the condition, so an id that belongs to another organization changes
// no row and looks the same to UpdateActiveStatus as an id that does not exist.
constexpr db::Statement kUpdateProductActiveStatus{
    "products_update_active_status",
    "UPDATE products SET is_active = $3, updated_at = $4 WHERE organization_id = $1 AND id = $2"};

constexpr db::Statement kDeleteProduct{"products_delete", "DELETE FROM products WHERE id = $1"};

// Filters: $1 organization, $2 category, $3 business type, $4 active flag, $5 search pattern,
// $6 lowest price, $7 highest price; NULL leaves a filter out.
#define KORVEL_PRODUCT_LIST_WHERE                                                \
  "WHERE organization_id = $1 AND ($2::uuid IS NULL OR category_id = $2::uuid) " \
  "AND ($3::text IS NULL OR business_type = $3::text) "                          \
  "AND ($4::boolean IS NULL OR is_active = $4::boolean) "                        \
  "AND ($5::text IS NULL OR (name ILIKE $5::text OR description ILIKE $5::text " \
  "OR sku ILIKE $5::text)) "                                                     \
  "AND ($6::numeric IS NULL OR price >= $6::numeric) "                           \
  "AND ($7::numeric IS NULL OR price <= $7::numeric) "

// The shared condition is a macro because adjacent literals are joined at compile time, which
// keeps this statement constexpr and holds count and page to the same filters. A std::string could
// not be used here.
constexpr db::Statement kCountProducts{"products_count_list",
                                       "SELECT count(*) FROM products " KORVEL_PRODUCT_LIST_WHERE};

// Limit and offset are $8 and $9 because the shared condition uses up $1 to $7. The condition ends
// in a space, which keeps ORDER BY apart from it.
const db::ComposedStatement kListProducts{"products_list",
                                          "SELECT " + kProductColumns +
                                              " FROM products " KORVEL_PRODUCT_LIST_WHERE
                                              "ORDER BY created_at, id LIMIT $8 OFFSET $9"};

#undef KORVEL_PRODUCT_LIST_WHERE

// The list as the back office opens it, with no filter but the organization (see ListQuery in
// list_query.h): the page (along idx_products_organization_created_at_id) with the count (from
// idx_products_organization_id alone) on each of its rows. Page and count stay apart from the
// variants: joined to them as well, the statement's cached plan estimates the bound limit
// generically and costs more than a plan for the actual values, so PostgreSQL planned it anew
// on every run (about a third more of its CPU per list than the separate statements).
constexpr db::Statement kCountProductsOfOrganization{
    "products_count_of_organization", "SELECT count(*) FROM products WHERE organization_id = $1"};

// The count is column 0, so the product's columns start at 1, which is where List reads them. $1
// serves both the count and the page, so the two cannot differ in organization.
const db::ComposedStatement kListProductsOfOrganizationCounted{
    "products_list_of_organization_counted",
    "SELECT (SELECT count(*) FROM products WHERE organization_id = $1), " + kProductColumns +
        " FROM products WHERE organization_id = $1 ORDER BY created_at, id LIMIT $2 OFFSET $3"};

// Builds the values for $1 to $7 of the shared condition, in that order. An unset filter still
// takes its place as a null; leaving it out would shift the later ones. With only a search text
// set, the values are the organization, three nulls, the pattern and two nulls. List adds limit
// and offset behind them.
db::Params FilterParams(const ProductListFilter& filter) {
  db::Params params =
      db::Params::Of(filter.organization_id, filter.category_id, filter.business_type);
  // Tests whether the filter is set, not its value: a request for inactive products has it set to
  // false and must be bound as false, not as null.
  if (filter.is_active) {
    params.Add(*filter.is_active);
  } else {
    params.Add(nullptr);
  }
  // Stays empty without a search text and is then bound as null in the place of $5.
  std::optional<std::string> pattern;
  if (filter.search) pattern = util::LikePattern(*filter.search);
  params.Add(pattern);
  // The lowest price must come first, as $6, and the highest second, as $7. A bound of 0 is set
  // and so is applied; only an unset one becomes null.
  for (const auto& bound : {filter.price_min, filter.price_max}) {
    if (bound) {
      params.Add(*bound);
    } else {
      params.Add(nullptr);
    }
  }
  return params;
}

// Has to name each optional filter that FilterParams binds. One added there but not here would be
// ignored whenever it is the only one set, because List and Count would take the short statements,
// which know only the organization. Set values count whatever they hold, so `is_active` set to
// false makes this return false.
bool FiltersOnlyByOrganization(const ProductListFilter& filter) {
  return !filter.category_id && !filter.business_type && !filter.is_active && !filter.search &&
         !filter.price_min && !filter.price_max;
}

// Takes the whole Result, so a query can be passed straight in and its error travels on through
// the return value.
Result<std::vector<entities::Product>> ReadProducts(const Result<pqxx::result>& rows) {
  return db::ReadRows<entities::Product>(rows);
}

Result<entities::Product> ReadProduct(const Result<pqxx::row>& row) {
  return db::ReadOne<entities::Product>(row);
}

// The products of rows that hold a product's columns from column `first` on and a variant's
// right after them (null when the product has none), consecutive rows of one product holding
// its variants in order.
Result<std::vector<entities::Product>> FoldProductsWithVariants(const pqxx::result& rows,
                                                                int first) {
  // The product's columns are counted once, on the first call. If a product had 20 columns, a
  // variant would start at column 20 for `first` 0 and at column 21 for `first` 1. The offset
  // holds only while the SELECT lists all the product's columns directly before the variant's.
  static const int variant_first_offset = db::ColumnCount<entities::Product>();
  const int variant_first = first + variant_first_offset;
  std::vector<entities::Product> products;
  // Points into the text held by `rows` instead of copying it; this works because the result
  // outlives the loop.
  std::string_view current_id;
  for (const auto& row : rows) {
    const std::string_view id = row[first].c_str();
    // The first product column must be the id, as it is what tells products apart. Only
    // neighbouring rows are compared, so a product whose rows were not next to each other would
    // appear twice. The empty() test makes the first row start a product whatever its id text, so
    // back() below has an element to refer to.
    if (products.empty() || id != current_id) {
      KORVEL_TRY(auto product, db::ReadRowAt<entities::Product>(row, first));
      products.push_back(std::move(product));
      current_id = id;
    }
    // A null here is the LEFT JOIN's row for a product without variants. Rows (P, v1), (P, v2),
    // (Q, null) give two products: P with two variants and Q with an empty list. Without the
    // check, Q's nulls would be read as a variant.
    if (row[variant_first].is_null()) continue;
    KORVEL_TRY(auto variant, db::ReadRowAt<entities::ProductVariant>(row, variant_first));
    products.back().ProductVariants.push_back(std::move(variant));
  }
  return products;
}

}  // namespace

class ProductRepositoryImpl final : public ProductRepository {
 public:
  // The two preparing calls must come before InsertParams, which takes the values to insert from
  // `product`. The record is then replaced by the row the database returns, so the caller sees
  // what was stored.
  Status Create(db::Executor& ex, entities::Product& product) const override {
    product.BeforeCreate();
    product.ApplyInsertDefaults();
    KORVEL_TRY(product, db::ReadOne<entities::Product>(
                            ex.QueryOne(kInsertProduct, db::InsertParams(product))));
    return {};
  }

  Result<entities::Product> GetByID(db::Executor& ex, const util::Uuid& id) const override {
    return ReadProduct(ex.QueryOne(kSelectProductByID, db::Params::Of(id)));
  }

  Result<std::vector<entities::Product>> GetByIDsInOrganization(
      db::Executor& ex, const util::Uuid& organization_id,
      const std::vector<util::Uuid>& ids) const override {
    // No ids can match no product, so the database is not asked.
    if (ids.empty()) return std::vector<entities::Product>{};
    // The ids are $1 and the organization $2, the reverse of this method's own parameters.
    return ReadProducts(
        ex.Exec(kSelectProductsByIDsInOrganization, db::Params::Of(ids, organization_id)));
  }

  Result<entities::Product> GetWithVariants(db::Executor& ex, const util::Uuid& id) const override {
    KORVEL_TRY(const auto rows, ex.Exec(kSelectProductWithVariants, db::Params::Of(id)));
    KORVEL_TRY(auto products, FoldProductsWithVariants(rows, 0));
    // A product without variants still yields one row, so an empty list can only mean that the
    // product itself does not exist.
    if (products.empty()) return Fail(NotFoundError());
    return std::move(products.front());
  }

  Result<std::vector<entities::Product>> GetByOrganization(
      db::Executor& ex, const util::Uuid& organization_id) const override {
    return ReadProducts(ex.Exec(kSelectProductsByOrganization, db::Params::Of(organization_id)));
  }

  Result<std::vector<entities::Product>> GetByCategory(
      db::Executor& ex, const util::Uuid& organization_id,
      const util::Uuid& category_id) const override {
    return ReadProducts(
        ex.Exec(kSelectProductsByCategory, db::Params::Of(organization_id, category_id)));
  }

  Result<std::vector<entities::Product>> GetActiveByCategoryID(
      db::Executor& ex, const util::Uuid& organization_id,
      const util::Uuid& category_id) const override {
    return ReadProducts(
        ex.Exec(kSelectActiveProductsByCategory, db::Params::Of(organization_id, category_id)));
  }

  Result<std::vector<entities::Product>> GetByBusinessType(
      db::Executor& ex, const util::Uuid& organization_id,
      const std::string& business_type) const override {
    return ReadProducts(
        ex.Exec(kSelectProductsByBusinessType, db::Params::Of(organization_id, business_type)));
  }

  Result<std::vector<entities::Product>> GetLowCostProducts(db::Executor& ex,
                                                            const util::Uuid& organization_id,
                                                            double highest_cost) const override {
    return ReadProducts(
        ex.Exec(kSelectLowCostProducts, db::Params::Of(organization_id, highest_cost)));
  }

  Result<entities::Product> GetBySKU(db::Executor& ex, const util::Uuid& organization_id,
                                     const std::string& sku) const override {
    return ReadProduct(ex.QueryOne(kSelectProductBySKU, db::Params::Of(organization_id, sku)));
  }

  Result<entities::Product> GetByName(db::Executor& ex, const util::Uuid& organization_id,
                                      const std::string& name) const override {
    return ReadProduct(ex.QueryOne(kSelectProductByName, db::Params::Of(organization_id, name)));
  }

  Result<bool> ExistsBySKU(db::Executor& ex, const util::Uuid& organization_id,
                           const std::string& sku,
                           const std::optional<util::Uuid>& exclude_id) const override {
    return db::ReadScalar<bool>(
        ex.QueryOne(kExistsProductBySKU, db::Params::Of(organization_id, sku, exclude_id)));
  }

  Result<bool> ExistsByName(db::Executor& ex, const util::Uuid& organization_id,
                            const std::string& name,
                            const std::optional<util::Uuid>& exclude_id) const override {
    return db::ReadScalar<bool>(
        ex.QueryOne(kExistsProductByName, db::Params::Of(organization_id, name, exclude_id)));
  }

  Result<bool> HasOrderItems(db::Executor& ex, const util::Uuid& id) const override {
    return db::ReadScalar<bool>(ex.QueryOne(kExistsProductOrderItems, db::Params::Of(id)));
  }

  // The new time is set before the parameters are built, so it is written with the rest, and it
  // stays in `product` even if the statement fails. The number of changed rows is not looked at:
  // an id without a row still returns success, unlike in UpdateActiveStatus.
  Status Update(db::Executor& ex, entities::Product& product) const override {
    product.updated_at = util::Now();
    KORVEL_CHECK(ex.Exec(kUpdateProduct, db::UpdateParams(product)));
    return {};
  }

  Status UpdateActiveStatus(db::Executor& ex, const util::Uuid& organization_id,
                            const util::Uuid& id, bool is_active) const override {
    KORVEL_TRY(const int64_t affected,
               ex.ExecAffected(kUpdateProductActiveStatus,
                               db::Params::Of(organization_id, id, is_active, util::Now())));
    // PostgreSQL counts the rows the condition matched, even when the value stays the same.
    // Activating a product that is already active gives 1 and succeeds; 0 means that the
    // organization has no such product.
    if (affected == 0) return Fail(NotFoundError());
    return {};
  }

  // Deleting an id without a row is a success as well. HasOrderItems is not consulted here; a
  // caller that wants to keep ordered products asks it first.
  Status Delete(db::Executor& ex, const util::Uuid& id) const override {
    KORVEL_CHECK(ex.Exec(kDeleteProduct, db::Params::Of(id)));
    return {};
  }

  // Gets the page and the total first, by one of two ways, then the variants for the page. With no
  // filter but the organization that takes two statements, otherwise three; an empty page skips
  // the variants.
  Result<std::pair<std::vector<entities::Product>, int64_t>> List(db::Executor& ex,
                                                                  const ProductListFilter& filter,
                                                                  int64_t limit,
                                                                  int64_t offset) const override {
    int64_t total = 0;
    std::vector<entities::Product> products;
    if (FiltersOnlyByOrganization(filter)) {
      KORVEL_TRY(const auto rows, ex.Exec(kListProductsOfOrganizationCounted,
                                          db::Params::Of(filter.organization_id, limit, offset)));
      if (rows.empty()) {  // a page past the end: the count still answers
        // The total is a column of the page's rows, so without rows it has to be asked for
        // separately. With 45 products, limit 20 and offset 60, the page is empty and the total is
        // still 45.
        KORVEL_TRY(total,
                   db::ReadScalar<int64_t>(ex.QueryOne(kCountProductsOfOrganization,
                                                       db::Params::Of(filter.organization_id))));
        return std::make_pair(std::move(products), total);
      }
      // The same total stands on each row, so the first is enough; the check above ensures there
      // is one.
      KORVEL_TRY(total, db::ReadValue<int64_t>(rows[0][0]));
      products.reserve(rows.size());
      for (const auto& row : rows) {
        // Starts at column 1, as column 0 holds the total.
        KORVEL_TRY(auto product, db::ReadRowAt<entities::Product>(row, 1));
        products.push_back(std::move(product));
      }
    } else {
      // Three statements rather than one joined page: with its filters bound as parameters the
      // page is planned anew on every run, and planning the joined statement costs PostgreSQL
      // more than the two statements it saves.
      db::Params params = FilterParams(filter);
      // Must run before limit and offset are added: the count has only $1 to $7, and PostgreSQL
      // refuses a statement given more values than it has parameters. A product committed between
      // this statement and the next can be in the page but not in the total, unless the
      // transaction keeps one snapshot.
      KORVEL_TRY(total, db::ReadScalar<int64_t>(ex.QueryOne(kCountProducts, params)));
      params.Add(limit);
      params.Add(offset);
      KORVEL_TRY(products, ReadProducts(ex.Exec(kListProducts, params)));
      if (products.empty()) return std::make_pair(std::move(products), total);
    }

    // The variants of the whole page in one statement, handed out to their products.
    std::vector<util::Uuid> ids;
    // Both branches have returned by now if the page is empty, so there is at least one id to ask
    // for.
    ids.reserve(products.size());
    for (const auto& product : products) ids.push_back(product.id);
    KORVEL_TRY(auto variants, db::ReadRows<entities::ProductVariant>(
                                  ex.Exec(kSelectProductVariantsOfProducts, db::Params::Of(ids))));
    // Maps a product's id to its position in the page, so each variant finds its product without a
    // search through the list. Positions hold because `products` is neither reordered nor resized
    // from here on.
    std::unordered_map<util::Uuid, size_t> index;
    for (size_t i = 0; i < products.size(); ++i) index.emplace(products[i].id, i);
    for (auto& variant : variants) {
      // Uses find, as operator[] would add an unknown id with position 0 and hand the variant to
      // the first product.
      auto it = index.find(variant.product_id);
      if (it != index.end()) products[it->second].ProductVariants.push_back(std::move(variant));
    }
    return std::make_pair(std::move(products), total);
  }

  // Chooses its statement by the same test as List, so the same filter gives the same total as
  // long as the data does not change.
  Result<int64_t> Count(db::Executor& ex, const ProductListFilter& filter) const override {
    if (FiltersOnlyByOrganization(filter)) {
      return db::ReadScalar<int64_t>(
          ex.QueryOne(kCountProductsOfOrganization, db::Params::Of(filter.organization_id)));
    }
    return db::ReadScalar<int64_t>(ex.QueryOne(kCountProducts, FilterParams(filter)));
  }
};

// The caller owns the object and sees only the interface, whose virtual destructor lets it be
// destroyed through that type.
std::unique_ptr<ProductRepository> NewProductRepository() {
  return std::make_unique<ProductRepositoryImpl>();
}

}  // namespace korvel::repository
