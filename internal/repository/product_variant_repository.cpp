#include "internal/repository/product_variant_repository.h"

namespace korvel::repository {

namespace {

constexpr db::Statement kInsertProductVariant{
    "product_variants_insert",
    "INSERT INTO product_variants (id, product_id, name, price_modifier, cost, metadata, "
    "created_at, updated_at) VALUES ($1, $2, $3, $4, $5, COALESCE($6::jsonb, '{}'::jsonb), $7, $8) "
    "RETURNING id, product_id, name, price_modifier, cost, metadata, created_at, updated_at"};

constexpr db::Statement kSelectProductVariantByID{
    "product_variants_select_by_id",
    "SELECT id, product_id, name, price_modifier, cost, metadata, created_at, updated_at "
    "FROM product_variants WHERE id = $1 LIMIT 1"};

constexpr db::Statement kSelectProductVariantsByIDsInOrganization{
    "product_variants_select_by_ids_in_organization",
    "SELECT v.id, v.product_id, v.name, v.price_modifier, v.cost, v.metadata, v.created_at, "
    "v.updated_at FROM product_variants v JOIN products p ON p.id = v.product_id "
    "WHERE v.id = ANY($1::uuid[]) AND p.organization_id = $2"};

constexpr db::Statement kSelectProductVariantsByProduct{
    "product_variants_select_by_product",
    "SELECT id, product_id, name, price_modifier, cost, metadata, created_at, updated_at "
    "FROM product_variants WHERE product_id = $1 ORDER BY created_at, id"};

constexpr db::Statement kSelectProductVariantsByProducts{
    "product_variants_select_by_products",
    "SELECT id, product_id, name, price_modifier, cost, metadata, created_at, updated_at "
    "FROM product_variants WHERE product_id = ANY($1::uuid[]) ORDER BY created_at, id"};

constexpr db::Statement kSelectProductVariantByProductAndName{
    "product_variants_select_by_product_and_name",
    "SELECT id, product_id, name, price_modifier, cost, metadata, created_at, updated_at "
    "FROM product_variants WHERE product_id = $1 AND name = $2 LIMIT 1"};

constexpr db::Statement kExistsProductVariantByName{
    "product_variants_exists_by_name",
    "SELECT EXISTS (SELECT 1 FROM product_variants WHERE product_id = $1 AND name = $2 "
    "AND ($3::uuid IS NULL OR id <> $3::uuid))"};

constexpr db::Statement kUpdateProductVariant{
    "product_variants_update",
    "UPDATE product_variants SET product_id = $2, name = $3, price_modifier = $4, cost = $5, "
    "metadata = $6::jsonb, created_at = $7, updated_at = $8 WHERE id = $1"};

constexpr db::Statement kDeleteProductVariant{"product_variants_delete",
                                              "DELETE FROM product_variants WHERE id = $1"};

Result<std::vector<entities::ProductVariant>> ReadAll(const pqxx::result& rows) {
  std::vector<entities::ProductVariant> variants;
  variants.reserve(rows.size());
  for (const auto& row : rows) {
    auto variant = entities::ProductVariant::FromRow(row);
    if (!variant) return Fail(variant.error());
    variants.push_back(std::move(*variant));
  }
  return variants;
}

}  // namespace

Status ProductVariantRepositoryImpl::Create(db::Executor& ex,
                                            entities::ProductVariant& variant) const {
  variant.BeforeCreate();
  variant.ApplyInsertDefaults();
  auto row =
      ex.QueryOne(kInsertProductVariant,
                  db::Params::Of(variant.id, variant.product_id, variant.name,
                                 variant.price_modifier, variant.cost, variant.metadata.ToParam(),
                                 variant.created_at, variant.updated_at));
  if (!row) return Fail(row.error());
  auto stored = entities::ProductVariant::FromRow(*row);
  if (!stored) return Fail(stored.error());
  variant = std::move(*stored);
  return {};
}

Status ProductVariantRepositoryImpl::Create(entities::ProductVariant& variant) const {
  return Create(db_, variant);
}

Result<entities::ProductVariant> ProductVariantRepositoryImpl::GetByID(const util::Uuid& id) const {
  auto row = db_.QueryOne(kSelectProductVariantByID, db::Params::Of(id));
  if (!row) return Fail(row.error());
  return entities::ProductVariant::FromRow(*row);
}

Result<std::vector<entities::ProductVariant>> ProductVariantRepositoryImpl::GetByIDsInOrganization(
    db::Executor& ex, const util::Uuid& organization_id, const std::vector<util::Uuid>& ids) const {
  std::vector<entities::ProductVariant> out;
  if (ids.empty()) return out;
  auto rows =
      ex.Exec(kSelectProductVariantsByIDsInOrganization, db::Params::Of(ids, organization_id));
  if (!rows) return Fail(rows.error());
  out.reserve(rows->size());
  for (const auto& row : *rows) {
    auto variant = entities::ProductVariant::FromRow(row);
    if (!variant) return Fail(variant.error());
    out.push_back(std::move(*variant));
  }
  return out;
}

Result<std::vector<entities::ProductVariant>> ProductVariantRepositoryImpl::GetByProductID(
    const util::Uuid& product_id) const {
  auto rows = db_.Exec(kSelectProductVariantsByProduct, db::Params::Of(product_id));
  if (!rows) return Fail(rows.error());
  return ReadAll(*rows);
}

Result<std::vector<entities::ProductVariant>> ProductVariantRepositoryImpl::GetByProductIDs(
    const std::vector<util::Uuid>& product_ids) const {
  if (product_ids.empty()) return std::vector<entities::ProductVariant>{};
  auto rows = db_.Exec(kSelectProductVariantsByProducts, db::Params::Of(product_ids));
  if (!rows) return Fail(rows.error());
  return ReadAll(*rows);
}

Result<entities::ProductVariant> ProductVariantRepositoryImpl::GetByProductAndName(
    const util::Uuid& product_id, const std::string& name) const {
  auto row = db_.QueryOne(kSelectProductVariantByProductAndName, db::Params::Of(product_id, name));
  if (!row) return Fail(row.error());
  return entities::ProductVariant::FromRow(*row);
}

Result<bool> ProductVariantRepositoryImpl::ExistsByName(
    db::Executor& ex, const util::Uuid& product_id, const std::string& name,
    const std::optional<util::Uuid>& exclude_id) const {
  auto row = ex.QueryOne(kExistsProductVariantByName, db::Params::Of(product_id, name, exclude_id));
  if (!row) return Fail(row.error());
  return db::GetBool((*row)[0]);
}

Result<bool> ProductVariantRepositoryImpl::ExistsByName(
    const util::Uuid& product_id, const std::string& name,
    const std::optional<util::Uuid>& exclude_id) const {
  return ExistsByName(db_, product_id, name, exclude_id);
}

Status ProductVariantRepositoryImpl::Update(entities::ProductVariant& variant) const {
  variant.updated_at = util::Now();
  auto done =
      db_.Exec(kUpdateProductVariant,
               db::Params::Of(variant.id, variant.product_id, variant.name, variant.price_modifier,
                              variant.cost, variant.metadata.ToJson(), variant.created_at,
                              variant.updated_at));
  if (!done) return Fail(done.error());
  return {};
}

Status ProductVariantRepositoryImpl::Delete(const util::Uuid& id) const {
  auto done = db_.Exec(kDeleteProductVariant, db::Params::Of(id));
  if (!done) return Fail(done.error());
  return {};
}

}  // namespace korvel::repository
