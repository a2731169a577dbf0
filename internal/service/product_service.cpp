/*
 * Serves product operations by scoping each one to the organization in the request context and
 * passing it to the processor. Creation and listing put that organization into the object they
 * send; the other operations pass it as the first argument. A failed result becomes an error
 * envelope and a good one a success envelope. The listing also assembles its own reply with paging
 * figures.
 */
#include "internal/service/product_service.h"

#include "internal/constants/http_errors.h"
#include "internal/util/paging.h"

namespace korvel::service {

namespace {

constexpr const char* kEntity = "product_service";

// Every failure gets the same code and entity; the processor's message is the only part that
// varies.
contract::Response Failure(const Error& err) {
  return contract::BuildErrorResponse(
      {contract::NewResponseError(constants::kCodeInternal, kEntity, err.message)});
}

}  // namespace

class ProductServiceImpl final : public ProductService {
 public:
  explicit ProductServiceImpl(const processor::ProductProcessor& processor)
      : processor_(processor) {}

  contract::Response CreateProduct(const appcontext::ContextInfo& ctx,
                                   const contract::CreateProductRequest& req) const override {
    // Pairs the client's request with the caller's organization, so the processor receives both in
    // one object.
    models::CreateProductRequest create{req, ctx.OrganizationID};
    auto created = processor_.CreateProduct(create);
    if (!created) return Failure(created.error());
    return contract::BuildSuccessResponse(*created);
  }

  contract::Response ListProducts(const appcontext::ContextInfo& ctx,
                                  const contract::ListProductsRequest& req) const override {
    processor::ProductFilters filters = req;
    // Set after the conversion from req so that the caller's organization is the one that counts,
    // whatever the conversion filled in.
    filters.organization_id = ctx.OrganizationID;
    // Page and limit go on just as they are in req, and the reply echoes the same values.
    auto listed = processor_.ListProducts(filters, req.page, req.limit);
    if (!listed) return Failure(listed.error());
    contract::ListProductsResponse out;
    // Moves the list out instead of copying it. listed->products must not be read after this,
    // while listed->total is a separate member and still holds its value.
    out.products = std::move(listed->products);
    out.total_count = listed->total;
    out.page = req.page;
    out.limit = req.limit;
    // Derived from the full total and the requested limit, not from the number of products on this
    // page.
    out.total_pages = binding::TotalPages(listed->total, req.limit);
    return contract::BuildSuccessResponse(out);
  }

  contract::Response GetProductByID(const appcontext::ContextInfo& ctx,
                                    const util::Uuid& id) const override {
    auto product = processor_.GetProductByID(ctx.OrganizationID, id);
    if (!product) return Failure(product.error());
    return contract::BuildSuccessResponse(*product);
  }

  contract::Response UpdateProduct(const appcontext::ContextInfo& ctx, const util::Uuid& id,
                                   const contract::UpdateProductRequest& req) const override {
    auto updated = processor_.UpdateProduct(ctx.OrganizationID, id, req);
    if (!updated) return Failure(updated.error());
    return contract::BuildSuccessResponse(*updated);
  }

  contract::Response DeleteProduct(const appcontext::ContextInfo& ctx,
                                   const util::Uuid& id) const override {
    // The result is needed only for the failure check, so its scope ends with the if.
    if (auto deleted = processor_.DeleteProduct(ctx.OrganizationID, id); !deleted) {
      return Failure(deleted.error());
    }
    return contract::BuildSuccessResponse(
        contract::Json{{"message", "Product deleted successfully"}});
  }

 private:
  const processor::ProductProcessor& processor_;
};

// Stores a reference to the processor in the new service, so the processor must outlive it.
std::unique_ptr<ProductService> NewProductService(const processor::ProductProcessor& processor) {
  return std::make_unique<ProductServiceImpl>(processor);
}

}  // namespace korvel::service
