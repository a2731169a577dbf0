/*
 * Handles product variants in two styles over one processor, each call scoped by the organization
 * in the request context. The first group of operations checks the result and returns a finished
 * envelope, replacing any error code with a fixed one. The ...OfProduct group returns the
 * processor's Result or Status untouched, so its callers see the original error and build the
 * answer themselves. Both ways of creating a variant end in the same processor call.
 */
#include "internal/service/product_variant_service.h"

#include "internal/constants/http_errors.h"

namespace korvel::service {

namespace {

constexpr const char* kEntity = "product_variant_service";

// Drops everything in the error except its message. Callers that need the original code must use
// the ...OfProduct operations.
contract::Response Failure(const Error& err) {
  return contract::BuildErrorResponse(
      {contract::NewResponseError(constants::kCodeInternal, kEntity, err.message)});
}

}  // namespace

class ProductVariantServiceImpl final : public ProductVariantService {
 public:
  explicit ProductVariantServiceImpl(const processor::ProductVariantProcessor& processor)
      : processor_(processor) {}

  // The internal and API variant records are the same types, so no conversion runs here.

  contract::Response CreateProductVariant(
      const appcontext::ContextInfo& ctx,
      const contract::CreateProductVariantRequest& req) const override {
    // Here the product comes from req as sent, whereas CreateVariantOfProduct sets it from its own
    // argument.
    auto created = processor_.CreateProductVariant(ctx.OrganizationID, req);
    if (!created) return Failure(created.error());
    return contract::BuildSuccessResponse(created->ToJson());
  }

  contract::Response UpdateProductVariant(
      const appcontext::ContextInfo& ctx, const util::Uuid& id,
      const contract::UpdateProductVariantRequest& req) const override {
    auto updated = processor_.UpdateProductVariant(ctx.OrganizationID, id, req);
    if (!updated) return Failure(updated.error());
    return contract::BuildSuccessResponse(*updated);
  }

  contract::Response DeleteProductVariant(const appcontext::ContextInfo& ctx,
                                          const util::Uuid& id) const override {
    // Success carries no record, so the result lives only long enough to report a failure.
    if (auto deleted = processor_.DeleteProductVariant(ctx.OrganizationID, id); !deleted) {
      return Failure(deleted.error());
    }
    return contract::BuildSuccessResponse(
        contract::Json{{"message", "Product variant deleted successfully"}});
  }

  contract::Response GetProductVariantByID(const appcontext::ContextInfo& ctx,
                                           const util::Uuid& id) const override {
    auto variant = processor_.GetProductVariantByID(ctx.OrganizationID, id);
    if (!variant) return Failure(variant.error());
    return contract::BuildSuccessResponse(*variant);
  }

  contract::Response GetProductVariantsByProductID(const appcontext::ContextInfo& ctx,
                                                   const util::Uuid& product_id) const override {
    auto variants = processor_.GetProductVariantsByProductID(ctx.OrganizationID, product_id);
    if (!variants) return Failure(variants.error());
    // Starts as an explicit array so that a product with no variants gives [] and not null.
    contract::Json list = contract::Json::array();
    for (const auto& variant : *variants) list.push_back(variant.ToJson());
    // The list is local and not used again, so it is moved into the envelope and not copied.
    return contract::BuildSuccessResponse(std::move(list));
  }

  // Takes req by value because it changes product_id; the caller's own object stays as it was.
  Result<contract::ProductVariantResponse> CreateVariantOfProduct(
      const appcontext::ContextInfo& ctx, const util::Uuid& product_id,
      contract::CreateProductVariantRequest req) const override {
    // Must run before the processor call. If the body names product A and the argument is product
    // B, the variant is created under B.
    req.product_id = product_id;
    return processor_.CreateProductVariant(ctx.OrganizationID, req);
  }

  // Returns the records themselves, while GetProductVariantsByProductID turns them into a JSON
  // array in an envelope.
  Result<std::vector<contract::ProductVariantResponse>> ListVariantsOfProduct(
      const appcontext::ContextInfo& ctx, const util::Uuid& product_id) const override {
    return processor_.ListVariantsOfProduct(ctx.OrganizationID, product_id);
  }

  Result<contract::ProductVariantResponse> UpdateVariantOfProduct(
      const appcontext::ContextInfo& ctx, const util::Uuid& product_id, const util::Uuid& id,
      const contract::UpdateProductVariantRequest& req) const override {
    // product_id goes along with id, so the processor knows which product the variant is being
    // addressed under; the plain update passes id alone.
    return processor_.UpdateVariantOfProduct(ctx.OrganizationID, product_id, id, req);
  }

  Status DeleteVariantOfProduct(const appcontext::ContextInfo& ctx, const util::Uuid& product_id,
                                const util::Uuid& id) const override {
    return processor_.DeleteVariantOfProduct(ctx.OrganizationID, product_id, id);
  }

 private:
  // Shared by both groups of operations and not owned; it must outlive the service.
  const processor::ProductVariantProcessor& processor_;
};

// Gives the caller sole ownership of the service, through the interface type.
std::unique_ptr<ProductVariantService> NewProductVariantService(
    const processor::ProductVariantProcessor& processor) {
  return std::make_unique<ProductVariantServiceImpl>(processor);
}

}  // namespace korvel::service
