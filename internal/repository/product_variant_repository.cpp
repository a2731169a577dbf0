/*
 * Reads and writes the rows of `product_variants` through statements that are set up once and
 * bound anew on each call. Most lookups are scoped by the product id alone; only the lookup by
 * variant ids takes an organization, which it checks through the product. Each method runs a
 * single statement at most on the executor it is given and holds no state, so grouping several of
 * them into one transaction is up to the caller.
 */
#include "internal/repository/product_variant_repository.h"

#include "internal/db/records.h"

namespace korvel::repository {

namespace {

// Must be defined before the statements below, which copy it into their text while the file's
// objects are initialised in order.
const std::string kColumns = db::ColumnList<entities::ProductVariant>();

const db::ComposedStatement kInsertProductVariant{"product_variants_insert",
                                                  db::InsertSql<entities::ProductVariant>()};

// Variants have no organization column: the organization is their product's.
const db::ComposedStatement kSelectProductVariantsByIDsInOrganization{
    "product_variants_select_by_ids_in_organization",
    "SELECT " + kColumns +
        " FROM product_variants WHERE id = ANY($1::uuid[]) "
        "AND product_id IN (SELECT id FROM products WHERE organization_id = $2)"};

const db::ComposedStatement kSelectProductVariantByID{
    "product_variants_select_by_id",
    "SELECT " + kColumns + " FROM product_variants WHERE id = $1 LIMIT 1"};

const db::ComposedStatement kSelectProductVariantsByProduct{
    "product_variants_select_by_product",
    "SELECT " + kColumns + " FROM product_variants WHERE product_id = $1 ORDER BY created_at, id"};

// The rows are ordered over all products together, so those of one product need not be next to
// each other.
const db::ComposedStatement kSelectProductVariantsByProducts{
    "product_variants_select_by_products",
    "SELECT " + kColumns +
        " FROM product_variants WHERE product_id = ANY($1::uuid[]) ORDER BY created_at, id"};

const db::ComposedStatement kSelectProductVariantByProductAndName{
    "product_variants_select_by_product_and_name",
    "SELECT " + kColumns + " FROM product_variants WHERE product_id = $1 AND name = $2 LIMIT 1"};

// Names are compared within one product: "Large" under one product does not clash with "Large"
// under another. A null $3 excludes no variant, and its casts give the parameter a type.
constexpr db::Statement kExistsProductVariantByName{
    "product_variants_exists_by_name",
    "SELECT EXISTS (SELECT 1 FROM product_variants WHERE product_id = $1 AND name = $2 "
    "AND ($3::uuid IS NULL OR id <> $3::uuid))"};

const db::ComposedStatement kUpdateProductVariant{"product_variants_update",
                                                  db::UpdateSql<entities::ProductVariant>()};

constexpr db::Statement kDeleteProductVariant{"product_variants_delete",
                                              "DELETE FROM product_variants WHERE id = $1"};

Result<std::vector<entities::ProductVariant>> ReadAll(const Result<pqxx::result>& rows) {
  return db::ReadRows<entities::ProductVariant>(rows);
}

}  // namespace

class ProductVariantRepositoryImpl final : public ProductVariantRepository {
 public:
  // Completes the variant before its values are bound, then replaces it with the stored row that
  // the insert returns.
  Status Create(db::Executor& ex, entities::ProductVariant& variant) const override {
    variant.BeforeCreate();
    variant.ApplyInsertDefaults();
    KORVEL_TRY(variant, db::ReadOne<entities::ProductVariant>(
                            ex.QueryOne(kInsertProductVariant, db::InsertParams(variant))));
    return {};
  }

  Result<entities::ProductVariant> GetByID(db::Executor& ex, const util::Uuid& id) const override {
    return db::ReadOne<entities::ProductVariant>(
        ex.QueryOne(kSelectProductVariantByID, db::Params::Of(id)));
  }

  // Ids of variants whose product belongs to another organization are silently left out, so the
  // result can be shorter than `ids`. The statement sets no order; match the rows by id.
  Result<std::vector<entities::ProductVariant>> GetByIDsInOrganization(
      db::Executor& ex, const util::Uuid& organization_id,
      const std::vector<util::Uuid>& ids) const override {
    if (ids.empty()) return std::vector<entities::ProductVariant>{};
    return ReadAll(
        ex.Exec(kSelectProductVariantsByIDsInOrganization, db::Params::Of(ids, organization_id)));
  }

  Result<std::vector<entities::ProductVariant>> GetByProductID(
      db::Executor& ex, const util::Uuid& product_id) const override {
    return ReadAll(ex.Exec(kSelectProductVariantsByProduct, db::Params::Of(product_id)));
  }

  // Returns one flat list, which the caller splits by product_id. If A1, B1 and A2 were created in
  // that order, they come back in that order, and appending them one by one keeps A1 before A2. No
  // product ids give an empty list without a query.
  Result<std::vector<entities::ProductVariant>> GetByProductIDs(
      db::Executor& ex, const std::vector<util::Uuid>& product_ids) const override {
    if (product_ids.empty()) return std::vector<entities::ProductVariant>{};
    return ReadAll(ex.Exec(kSelectProductVariantsByProducts, db::Params::Of(product_ids)));
  }

  Result<entities::ProductVariant> GetByProductAndName(db::Executor& ex,
                                                       const util::Uuid& product_id,
                                                       const std::string& name) const override {
    return db::ReadOne<entities::ProductVariant>(
        ex.QueryOne(kSelectProductVariantByProductAndName, db::Params::Of(product_id, name)));
  }

  Result<bool> ExistsByName(db::Executor& ex, const util::Uuid& product_id, const std::string& name,
                            const std::optional<util::Uuid>& exclude_id) const override {
    return db::ReadScalar<bool>(
        ex.QueryOne(kExistsProductVariantByName, db::Params::Of(product_id, name, exclude_id)));
  }

  // Refreshes updated_at in the caller's record before binding it. Success means that the
  // statement ran, not that a row with this id was found.
  Status Update(db::Executor& ex, entities::ProductVariant& variant) const override {
    variant.updated_at = util::Now();
    KORVEL_CHECK(ex.Exec(kUpdateProductVariant, db::UpdateParams(variant)));
    return {};
  }

  // Succeeds also when no variant has the id, so deleting twice is no error.
  Status Delete(db::Executor& ex, const util::Uuid& id) const override {
    KORVEL_CHECK(ex.Exec(kDeleteProductVariant, db::Params::Of(id)));
    return {};
  }
};

std::unique_ptr<ProductVariantRepository> NewProductVariantRepository() {
  return std::make_unique<ProductVariantRepositoryImpl>();
}

}  // namespace korvel::repository
