#include "internal/service/product_variant_service_impl.h"

#include "internal/constants/http_errors.h"

namespace korvel::service {

namespace {

constexpr const char* kEntity = "product_variant_service";

contract::Response Failure(const Error& err) {
  return contract::BuildErrorResponse(
      {contract::NewResponseError(constants::kCodeInternal, kEntity, err.message)});
}

}  // namespace

// The internal and API variant records are the same types, so no conversion runs here.

contract::Response ProductVariantServiceImpl::CreateProductVariant(
    const appcontext::ContextInfo& ctx, const contract::CreateProductVariantRequest& req) const {
  auto created = processor_.CreateProductVariant(ctx.OrganizationID, req);
  if (!created) return Failure(created.error());
  return contract::BuildSuccessResponse(created->ToJson());
}

contract::Response ProductVariantServiceImpl::UpdateProductVariant(
    const appcontext::ContextInfo& ctx, const util::Uuid& id,
    const contract::UpdateProductVariantRequest& req) const {
  auto updated = processor_.UpdateProductVariant(ctx.OrganizationID, id, req);
  if (!updated) return Failure(updated.error());
  return contract::BuildSuccessResponse(*updated);
}

contract::Response ProductVariantServiceImpl::DeleteProductVariant(
    const appcontext::ContextInfo& ctx, const util::Uuid& id) const {
  if (auto deleted = processor_.DeleteProductVariant(ctx.OrganizationID, id); !deleted) {
    return Failure(deleted.error());
  }
  return contract::BuildSuccessResponse(
      contract::Json{{"message", "Product variant deleted successfully"}});
}

contract::Response ProductVariantServiceImpl::GetProductVariantByID(
    const appcontext::ContextInfo& ctx, const util::Uuid& id) const {
  auto variant = processor_.GetProductVariantByID(ctx.OrganizationID, id);
  if (!variant) return Failure(variant.error());
  return contract::BuildSuccessResponse(*variant);
}

contract::Response ProductVariantServiceImpl::GetProductVariantsByProductID(
    const appcontext::ContextInfo& ctx, const util::Uuid& product_id) const {
  auto variants = processor_.GetProductVariantsByProductID(ctx.OrganizationID, product_id);
  if (!variants) return Failure(variants.error());
  contract::Json list = contract::Json::array();
  for (const auto& variant : *variants) list.push_back(variant.ToJson());
  return contract::BuildSuccessResponse(std::move(list));
}

Result<contract::ProductVariantResponse> ProductVariantServiceImpl::CreateVariantOfProduct(
    const appcontext::ContextInfo& ctx, const util::Uuid& product_id,
    contract::CreateProductVariantRequest req) const {
  req.product_id = product_id;
  return processor_.CreateProductVariant(ctx.OrganizationID, req);
}

Result<std::vector<contract::ProductVariantResponse>>
ProductVariantServiceImpl::ListVariantsOfProduct(const appcontext::ContextInfo& ctx,
                                                 const util::Uuid& product_id) const {
  return processor_.ListVariantsOfProduct(ctx.OrganizationID, product_id);
}

Result<contract::ProductVariantResponse> ProductVariantServiceImpl::UpdateVariantOfProduct(
    const appcontext::ContextInfo& ctx, const util::Uuid& product_id, const util::Uuid& id,
    const contract::UpdateProductVariantRequest& req) const {
  return processor_.UpdateVariantOfProduct(ctx.OrganizationID, product_id, id, req);
}

Status ProductVariantServiceImpl::DeleteVariantOfProduct(const appcontext::ContextInfo& ctx,
                                                         const util::Uuid& product_id,
                                                         const util::Uuid& id) const {
  return processor_.DeleteVariantOfProduct(ctx.OrganizationID, product_id, id);
}

}  // namespace korvel::service
