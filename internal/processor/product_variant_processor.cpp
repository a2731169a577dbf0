/*
 * Enforces the variant rules, with ownership always decided through the parent product, because
 * the check compares the product's organization. Operations on an existing variant load it, check
 * its product and only then read, change or delete it. Names are checked before a write, and a
 * violation of the unique index is turned into the same message. Each repository call runs
 * directly on the database handle; no transaction is opened here.
 */
#include "internal/processor/product_variant_processor_impl.h"

namespace korvel::processor {

namespace {

// Single source of the wording for both the early check and the index failure.
std::string VariantNameTaken(const std::string& name) {
  return "variant with name '" + name + "' already exists for this product";
}

// A write refused by the name index lost a race with a concurrent writer: it gets the same
// answer as the check before the write.
Error VariantWriteFailure(const char* step, const Error& err, const std::string& name) {
  // The constraint name must match the index in the schema; other violations are only wrapped with
  // the step.
  if (err.IsUniqueViolation() && err.constraint == "uq_product_variants_product_name") {
    return Error(VariantNameTaken(name));
  }
  return Wrap(step, err);
}

// The scope is one product, so two products may each have a variant called "Large". An update
// passes the variant's own id as `exclude_id`.
Status CheckNameFree(const repository::ProductVariantRepository& variants, db::Executor& ex,
                     const util::Uuid& product_id, const std::string& name,
                     const std::optional<util::Uuid>& exclude_id) {
  KORVEL_TRY_WRAP(const bool exists, variants.ExistsByName(ex, product_id, name, exclude_id),
                  "failed to check variant name uniqueness");
  if (exists) return Fail(VariantNameTaken(name));
  return {};
}

}  // namespace

// Returns the bare error without context, because callers add different wording and two of them
// test it with IsNotFound.
Status ProductVariantProcessorImpl::CheckProduct(const util::Uuid& organization_id,
                                                 const util::Uuid& product_id) const {
  KORVEL_TRY(const auto product, products_.GetByID(db_, product_id));
  if (product.organization_id != organization_id) return Fail(NotFoundError());
  return {};
}

// Two steps: the variant by id, then its product for the organization.
Result<entities::ProductVariant> ProductVariantProcessorImpl::LoadOwned(
    const util::Uuid& organization_id, const util::Uuid& id) const {
  auto variant = variants_.GetByID(db_, id);
  if (!variant) return variant;
  if (auto owned = CheckProduct(organization_id, variant->product_id); !owned) {
    // Replaced with a fresh not-found error, so that a hidden product reads like a missing
    // variant. Other failures, such as a broken query, keep their cause.
    if (owned.error().IsNotFound()) return Fail(NotFoundError());
    return Fail(owned.error());
  }
  return variant;
}

Result<models::ProductVariantResponse> ProductVariantProcessorImpl::CreateProductVariant(
    const util::Uuid& organization_id, const models::CreateProductVariantRequest& req) const {
  // The product must be confirmed before the name check; otherwise the reply about a taken name
  // would reveal variants of another organization.
  KORVEL_CHECK_WRAP(CheckProduct(organization_id, req.product_id), "invalid product");
  KORVEL_CHECK(CheckNameFree(variants_, db_, req.product_id, req.name, std::nullopt));
  entities::ProductVariant variant;
  variant.product_id = req.product_id;
  variant.name = req.name;
  variant.price_modifier = req.price_modifier;
  variant.cost = req.cost;
  variant.metadata = entities::Metadata(req.metadata.value_or(nlohmann::json::object()));
  if (auto created = variants_.Create(db_, variant); !created) {
    return Fail(VariantWriteFailure("failed to create product variant", created.error(), req.name));
  }
  return variant;
}

// Partial update: absent fields keep their stored values, and metadata is merged instead of
// replaced.
Result<models::ProductVariantResponse> ProductVariantProcessorImpl::UpdateProductVariant(
    const util::Uuid& organization_id, const util::Uuid& id,
    const models::UpdateProductVariantRequest& req) const {
  KORVEL_TRY_WRAP(auto variant, LoadOwned(organization_id, id), "product variant not found");
  // Compares with the stored name, so it has to run before the assignment below.
  if (req.name && *req.name != variant.name) {
    KORVEL_CHECK(CheckNameFree(variants_, db_, variant.product_id, *req.name, id));
  }
  if (req.name) variant.name = *req.name;
  if (req.price_modifier) variant.price_modifier = *req.price_modifier;
  if (req.cost) variant.cost = *req.cost;
  // A reference into the variant, so the edits below land in the entity that is saved.
  nlohmann::json& stored = variant.metadata.Ensure();
  // Indexing a JSON array or scalar by a string key throws, so a stored value that is no object is
  // dropped for an empty one.
  if (!stored.is_object()) stored = nlohmann::json::object();
  // Merges top-level keys only. Stored {"a":1,"b":{"x":1}} with request {"b":{"y":2}} becomes
  // {"a":1,"b":{"y":2}}: the nested object is replaced whole. A null value is stored as null and
  // does not remove its key, and metadata that is not an object is ignored.
  if (req.metadata && req.metadata->is_object()) {
    for (const auto& [key, value] : req.metadata->items()) stored[key] = value;
  }
  if (auto saved = variants_.Update(db_, variant); !saved) {
    return Fail(
        VariantWriteFailure("failed to update product variant", saved.error(), variant.name));
  }
  return variant;
}

Status ProductVariantProcessorImpl::DeleteProductVariant(const util::Uuid& organization_id,
                                                         const util::Uuid& id) const {
  // The load serves only as the ownership check; the delete itself goes by id alone.
  KORVEL_CHECK_WRAP(LoadOwned(organization_id, id), "product variant not found");
  KORVEL_CHECK_WRAP(variants_.Delete(db_, id), "failed to delete product variant");
  return {};
}

Result<models::ProductVariantResponse> ProductVariantProcessorImpl::GetProductVariantByID(
    const util::Uuid& organization_id, const util::Uuid& id) const {
  KORVEL_TRY_WRAP(auto variant, LoadOwned(organization_id, id), "product variant not found");
  return variant;
}

// Only not-found becomes an empty list; any other failure of the product check is reported, so an
// outage does not look like a product without variants.
Result<std::vector<models::ProductVariantResponse>>
ProductVariantProcessorImpl::GetProductVariantsByProductID(const util::Uuid& organization_id,
                                                           const util::Uuid& product_id) const {
  std::vector<models::ProductVariantResponse> out;
  // Another organization's product lists like a product that does not exist: empty.
  if (auto owned = CheckProduct(organization_id, product_id); !owned) {
    if (owned.error().IsNotFound()) return out;
    return Fail(Wrap("failed to get product variants", owned.error()));
  }
  KORVEL_TRY_WRAP(out, variants_.GetByProductID(db_, product_id), "failed to get product variants");
  return out;
}

}  // namespace korvel::processor
