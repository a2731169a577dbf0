/*
 * Declares the class behind the ProductVariantProcessor interface. Its public methods fall into
 * two groups: those that take a variant or product id alone, and those that address a variant
 * under its product. Both settle ownership through the private loaders first and share Save for
 * updates, so a change to the ownership or merge rules belongs in the private part.
 */
#pragma once

#include "internal/db/postgres.h"
#include "internal/processor/product_variant_processor.h"
#include "internal/repository/product_repository.h"
#include "internal/repository/product_variant_repository.h"

namespace korvel::processor {

// Instances have no state of their own beyond the three references, and the methods are const.
class ProductVariantProcessorImpl final : public ProductVariantProcessor {
 public:
  ProductVariantProcessorImpl(const repository::ProductVariantRepository& variants,
                              const repository::ProductRepository& products, db::Database& database)
      : variants_(variants), products_(products), db_(database) {}

  // The product id comes from the request body, so it has to be checked against the organization
  // like an id from a route.
  Result<models::ProductVariantResponse> CreateProductVariant(
      const util::Uuid& organization_id,
      const models::CreateProductVariantRequest& req) const override;
  Result<models::ProductVariantResponse> UpdateProductVariant(
      const util::Uuid& organization_id, const util::Uuid& id,
      const models::UpdateProductVariantRequest& req) const override;
  Status DeleteProductVariant(const util::Uuid& organization_id,
                              const util::Uuid& id) const override;
  Result<models::ProductVariantResponse> GetProductVariantByID(const util::Uuid& organization_id,
                                                               const util::Uuid& id) const override;
  // Answers a missing product with an empty list, where ListVariantsOfProduct answers it with an
  // error.
  Result<std::vector<models::ProductVariantResponse>> GetProductVariantsByProductID(
      const util::Uuid& organization_id, const util::Uuid& product_id) const override;
  Result<std::vector<models::ProductVariantResponse>> ListVariantsOfProduct(
      const util::Uuid& organization_id, const util::Uuid& product_id) const override;
  // Needs both ids to match: a variant of a sibling product is refused even inside the same
  // organization.
  Result<models::ProductVariantResponse> UpdateVariantOfProduct(
      const util::Uuid& organization_id, const util::Uuid& product_id, const util::Uuid& id,
      const models::UpdateProductVariantRequest& req) const override;
  Status DeleteVariantOfProduct(const util::Uuid& organization_id, const util::Uuid& product_id,
                                const util::Uuid& id) const override;

 private:
  // The product when it exists in the organization, else the not-found error.
  Status CheckProduct(const util::Uuid& organization_id, const util::Uuid& product_id) const;
  // The variant when its product belongs to the organization, else the not-found error.
  Result<entities::ProductVariant> LoadOwned(const util::Uuid& organization_id,
                                             const util::Uuid& id) const;
  // The variant when it is one of the product's and the product the organization's.
  Result<entities::ProductVariant> LoadOfProduct(const util::Uuid& organization_id,
                                                 const util::Uuid& product_id,
                                                 const util::Uuid& id) const;
  // Applies the given fields to `variant` and saves it.
  Result<models::ProductVariantResponse> Save(entities::ProductVariant variant,
                                              const models::UpdateProductVariantRequest& req) const;

  // References, not owners: whoever builds the processor keeps these alive for as long as it is
  // used.
  const repository::ProductVariantRepository& variants_;
  const repository::ProductRepository& products_;
  db::Database& db_;
};

}  // namespace korvel::processor
