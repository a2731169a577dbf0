#include "internal/processor/product_variant_processor.h"

namespace korvel::processor {

namespace {

std::string VariantNameTaken(const std::string& name) {
  return "variant with name '" + name + "' already exists for this product";
}

// A write refused by the name index lost a race with a concurrent writer: it gets the same
// answer as the check before the write.
Error VariantWriteFailure(const char* step, const Error& err, const std::string& name) {
  if (err.IsUniqueViolation() && err.constraint == "uq_product_variants_product_name") {
    return Error(VariantNameTaken(name));
  }
  return Wrap(step, err);
}

Status CheckNameFree(const repository::ProductVariantRepository& variants,
                     const util::Uuid& product_id, const std::string& name,
                     const std::optional<util::Uuid>& exclude_id) {
  auto exists = variants.ExistsByName(product_id, name, exclude_id);
  if (!exists) return Fail(Wrap("failed to check variant name uniqueness", exists.error()));
  if (*exists) return Fail(VariantNameTaken(name));
  return {};
}

}  // namespace

Status ProductVariantProcessorImpl::CheckProduct(const util::Uuid& organization_id,
                                                 const util::Uuid& product_id) const {
  auto product = products_.GetByID(product_id);
  if (!product) return Fail(product.error());
  if (product->organization_id != organization_id) return Fail(NotFoundError());
  return {};
}

Result<entities::ProductVariant> ProductVariantProcessorImpl::LoadOwned(
    const util::Uuid& organization_id, const util::Uuid& id) const {
  auto variant = variants_.GetByID(id);
  if (!variant) return variant;
  if (auto owned = CheckProduct(organization_id, variant->product_id); !owned) {
    if (owned.error().IsNotFound()) return Fail(NotFoundError());
    return Fail(owned.error());
  }
  return variant;
}

Result<models::ProductVariantResponse> ProductVariantProcessorImpl::CreateProductVariant(
    const util::Uuid& organization_id, const models::CreateProductVariantRequest& req) const {
  if (auto product = CheckProduct(organization_id, req.product_id); !product) {
    return Fail(Wrap("invalid product", product.error()));
  }
  if (auto free = CheckNameFree(variants_, req.product_id, req.name, std::nullopt); !free) {
    return Fail(free.error());
  }
  entities::ProductVariant variant;
  variant.product_id = req.product_id;
  variant.name = req.name;
  variant.price_modifier = req.price_modifier;
  variant.cost = req.cost;
  variant.metadata = entities::Metadata(req.metadata.value_or(nlohmann::json::object()));
  if (auto created = variants_.Create(variant); !created) {
    return Fail(VariantWriteFailure("failed to create product variant", created.error(), req.name));
  }
  return variant;
}

Result<models::ProductVariantResponse> ProductVariantProcessorImpl::UpdateProductVariant(
    const util::Uuid& organization_id, const util::Uuid& id,
    const models::UpdateProductVariantRequest& req) const {
  auto variant = LoadOwned(organization_id, id);
  if (!variant) return Fail(Wrap("product variant not found", variant.error()));
  if (req.name && *req.name != variant->name) {
    if (auto free = CheckNameFree(variants_, variant->product_id, *req.name, id); !free) {
      return Fail(free.error());
    }
  }
  if (req.name) variant->name = *req.name;
  if (req.price_modifier) variant->price_modifier = *req.price_modifier;
  if (req.cost) variant->cost = *req.cost;
  nlohmann::json& stored = variant->metadata.Ensure();
  if (!stored.is_object()) stored = nlohmann::json::object();
  if (req.metadata && req.metadata->is_object()) {
    for (const auto& [key, value] : req.metadata->items()) stored[key] = value;
  }
  if (auto saved = variants_.Update(*variant); !saved) {
    return Fail(
        VariantWriteFailure("failed to update product variant", saved.error(), variant->name));
  }
  return std::move(*variant);
}

Status ProductVariantProcessorImpl::DeleteProductVariant(const util::Uuid& organization_id,
                                                         const util::Uuid& id) const {
  auto variant = LoadOwned(organization_id, id);
  if (!variant) return Fail(Wrap("product variant not found", variant.error()));
  if (auto deleted = variants_.Delete(id); !deleted) {
    return Fail(Wrap("failed to delete product variant", deleted.error()));
  }
  return {};
}

Result<models::ProductVariantResponse> ProductVariantProcessorImpl::GetProductVariantByID(
    const util::Uuid& organization_id, const util::Uuid& id) const {
  auto variant = LoadOwned(organization_id, id);
  if (!variant) return Fail(Wrap("product variant not found", variant.error()));
  return std::move(*variant);
}

Result<std::vector<models::ProductVariantResponse>>
ProductVariantProcessorImpl::GetProductVariantsByProductID(const util::Uuid& organization_id,
                                                           const util::Uuid& product_id) const {
  std::vector<models::ProductVariantResponse> out;
  // Another organization's product lists like a product that does not exist: empty.
  if (auto owned = CheckProduct(organization_id, product_id); !owned) {
    if (owned.error().IsNotFound()) return out;
    return Fail(Wrap("failed to get product variants", owned.error()));
  }
  auto variants = variants_.GetByProductID(product_id);
  if (!variants) return Fail(Wrap("failed to get product variants", variants.error()));
  out.reserve(variants->size());
  for (const auto& variant : *variants) out.push_back(variant);
  return out;
}

}  // namespace korvel::processor
