/*
 * Creates, changes, deletes and reads the variants of products on behalf of one organization.
 * Ownership is settled through the product: CheckProduct compares the product's organization, and
 * LoadOwned and LoadOfProduct build on it before a variant reaches Save or the repository's
 * Delete. A name is checked before the write, and a refusal by the database index is turned into
 * the same error. Failures travel as Error values whose code is set before a text prefix is
 * wrapped around them. The repository calls run directly on the database handle, with no
 * transaction joining them.
 */
#include "internal/processor/product_variant_processor.h"

#include "internal/constants/http_errors.h"

namespace korvel::processor {

namespace {

// `err` naming what refused it, for the routes to answer.
Error Coded(Error err, const char* code) {
  // Replaces a code that is already set; the message stays as it was.
  err.code = code;
  return err;
}

Error VariantNameTaken(const std::string& name) {
  return Coded(Error("variant with name '" + name + "' already exists for this product"),
               constants::kCodeVariantNameTaken);
}

// A missing record named as such; any other failure passes as it is.
Error MissingAs(Error err, const char* code) {
  // A failed query therefore does not get this code, which lets a caller tell it from a record
  // that is absent.
  return err.IsNotFound() ? Coded(std::move(err), code) : std::move(err);
}

// A write refused by the name index lost a race with a concurrent writer: it gets the same
// answer as the check before the write.
Error VariantWriteFailure(const char* step, const Error& err, const std::string& name) {
  // The literal must equal the index name in the database schema. A unique violation on another
  // constraint is wrapped like an ordinary failure and not reported as a taken name.
  if (err.IsUniqueViolation() && err.constraint == "uq_product_variants_product_name") {
    return VariantNameTaken(name);
  }
  return Wrap(step, err);
}

// Create passes no `exclude_id`; a rename passes the variant's own id so that its row does not
// count as a clash. The answer holds only at the moment of the query, so each write still has to
// go through VariantWriteFailure.
Status CheckNameFree(const repository::ProductVariantRepository& variants, db::Executor& ex,
                     const util::Uuid& product_id, const std::string& name,
                     const std::optional<util::Uuid>& exclude_id) {
  KORVEL_TRY_WRAP(const bool exists, variants.ExistsByName(ex, product_id, name, exclude_id),
                  "failed to check variant name uniqueness");
  if (exists) return Fail(VariantNameTaken(name));
  return {};
}

}  // namespace

// Keeps references only, so the repositories and the database must outlive it.
class ProductVariantProcessorImpl final : public ProductVariantProcessor {
 public:
  ProductVariantProcessorImpl(const repository::ProductVariantRepository& variants,
                              const repository::ProductRepository& products, db::Database& database)
      : variants_(variants), products_(products), db_(database) {}

  Result<models::ProductVariantResponse> CreateProductVariant(
      const util::Uuid& organization_id,
      const models::CreateProductVariantRequest& req) const override {
    // Ownership comes before the name check, so a caller learns nothing about the names used in
    // another organization's product.
    if (auto owned = CheckProduct(organization_id, req.product_id); !owned) {
      return Fail(
          Wrap("invalid product", MissingAs(owned.error(), constants::kCodeProductNotFound)));
    }
    KORVEL_CHECK(CheckNameFree(variants_, db_, req.product_id, req.name, std::nullopt));
    entities::ProductVariant variant;
    variant.product_id = req.product_id;
    variant.name = req.name;
    variant.price_modifier = req.price_modifier;
    variant.cost = req.cost;
    // Absent metadata is stored as an empty object, the shape that Save merges into.
    variant.metadata = entities::Metadata(req.metadata.value_or(nlohmann::json::object()));
    if (auto created = variants_.Create(db_, variant); !created) {
      return Fail(
          VariantWriteFailure("failed to create product variant", created.error(), req.name));
    }
    // Answers from the entity handed to Create, without reading the row again.
    return variant;
  }

  Result<models::ProductVariantResponse> UpdateProductVariant(
      const util::Uuid& organization_id, const util::Uuid& id,
      const models::UpdateProductVariantRequest& req) const override {
    // The prefix goes on a failed read as well as on a missing variant; only the missing one gets
    // the variant code.
    KORVEL_TRY_WRAP(auto variant, LoadOwned(organization_id, id), "product variant not found");
    return Save(std::move(variant), req);
  }

  Status DeleteProductVariant(const util::Uuid& organization_id,
                              const util::Uuid& id) const override {
    // The loaded variant is dropped: the call is made for its ownership check, because Delete
    // receives nothing but the id.
    KORVEL_CHECK_WRAP(LoadOwned(organization_id, id), "product variant not found");
    KORVEL_CHECK_WRAP(variants_.Delete(db_, id), "failed to delete product variant");
    return {};
  }

  Result<models::ProductVariantResponse> GetProductVariantByID(
      const util::Uuid& organization_id, const util::Uuid& id) const override {
    KORVEL_TRY_WRAP(auto variant, LoadOwned(organization_id, id), "product variant not found");
    return variant;
  }

  // Only a not-found product turns into an empty list. A failed read of the product or of its
  // variants is still returned as an error.
  Result<std::vector<models::ProductVariantResponse>> GetProductVariantsByProductID(
      const util::Uuid& organization_id, const util::Uuid& product_id) const override {
    std::vector<models::ProductVariantResponse> out;
    // Another organization's product lists like a product that does not exist: empty.
    if (auto owned = CheckProduct(organization_id, product_id); !owned) {
      if (owned.error().IsNotFound()) return out;
      return Fail(Wrap("failed to get product variants", owned.error()));
    }
    KORVEL_TRY_WRAP(out, variants_.GetByProductID(db_, product_id),
                    "failed to get product variants");
    return out;
  }

  // Unlike GetProductVariantsByProductID, this fails for a missing product, so the caller can tell
  // it from a product that has no variants.
  Result<std::vector<models::ProductVariantResponse>> ListVariantsOfProduct(
      const util::Uuid& organization_id, const util::Uuid& product_id) const override {
    if (auto owned = CheckProduct(organization_id, product_id); !owned) {
      return Fail(
          Wrap("product not found", MissingAs(owned.error(), constants::kCodeProductNotFound)));
    }
    KORVEL_TRY_WRAP(auto out, variants_.GetByProductID(db_, product_id),
                    "failed to get product variants");
    return out;
  }

  Result<models::ProductVariantResponse> UpdateVariantOfProduct(
      const util::Uuid& organization_id, const util::Uuid& product_id, const util::Uuid& id,
      const models::UpdateProductVariantRequest& req) const override {
    // LoadOfProduct has already put prefix and code on its failures, so they pass on here without
    // a second prefix.
    KORVEL_TRY(auto variant, LoadOfProduct(organization_id, product_id, id));
    return Save(std::move(variant), req);
  }

  Status DeleteVariantOfProduct(const util::Uuid& organization_id, const util::Uuid& product_id,
                                const util::Uuid& id) const override {
    // Delete does not know the product, so the match between variant and product has to be settled
    // first.
    KORVEL_CHECK(LoadOfProduct(organization_id, product_id, id));
    KORVEL_CHECK_WRAP(variants_.Delete(db_, id), "failed to delete product variant");
    return {};
  }

 private:
  // The product when it exists in the organization, else the not-found error.
  Status CheckProduct(const util::Uuid& organization_id, const util::Uuid& product_id) const {
    KORVEL_TRY(const auto product, products_.GetByID(db_, product_id));
    // The error has no code added here, because the callers differ in what they make of it: a
    // missing product, a missing variant or an empty list.
    if (product.organization_id != organization_id) return Fail(NotFoundError());
    return {};
  }

  // The variant when its product belongs to the organization, else the not-found error.
  Result<entities::ProductVariant> LoadOwned(const util::Uuid& organization_id,
                                             const util::Uuid& id) const {
    auto variant = variants_.GetByID(db_, id);
    if (!variant) return Fail(MissingAs(variant.error(), constants::kCodeVariantNotFound));
    if (auto owned = CheckProduct(organization_id, variant->product_id); !owned) {
      // The caller asked for a variant, so the missing or foreign product is reported as a missing
      // variant. A product code here would reveal that the variant id exists.
      if (owned.error().IsNotFound()) {
        return Fail(Coded(NotFoundError(), constants::kCodeVariantNotFound));
      }
      return Fail(owned.error());
    }
    return variant;
  }

  // The variant when it is one of the product's and the product the organization's.
  Result<entities::ProductVariant> LoadOfProduct(const util::Uuid& organization_id,
                                                 const util::Uuid& product_id,
                                                 const util::Uuid& id) const {
    // The product is judged before the variant is read, so with both ids wrong the answer is the
    // missing product.
    if (auto owned = CheckProduct(organization_id, product_id); !owned) {
      return Fail(
          Wrap("product not found", MissingAs(owned.error(), constants::kCodeProductNotFound)));
    }
    auto variant = variants_.GetByID(db_, id);
    // Replaced by the missing error so that the branch below answers both cases alike.
    if (variant && variant->product_id != product_id) variant = Fail(NotFoundError());
    if (!variant) {
      return Fail(Wrap("product variant not found",
                       MissingAs(variant.error(), constants::kCodeVariantNotFound)));
    }
    return variant;
  }

  // Applies the given fields to `variant` and saves it.
  Result<models::ProductVariantResponse> Save(
      entities::ProductVariant variant, const models::UpdateProductVariantRequest& req) const {
    // Sending the current name back costs no query and cannot clash with itself.
    if (req.name && *req.name != variant.name) {
      KORVEL_CHECK(CheckNameFree(variants_, db_, variant.product_id, *req.name, variant.id));
    }
    // Presence is tested, not value: a price modifier or cost of 0 is applied, while an absent
    // field keeps what is stored.
    if (req.name) variant.name = *req.name;
    if (req.price_modifier) variant.price_modifier = *req.price_modifier;
    if (req.cost) variant.cost = *req.cost;
    nlohmann::json& stored = variant.metadata.Ensure();
    // Indexing by key throws in nlohmann::json on an array or a scalar, so such a stored value is
    // replaced by an empty object. This happens even when the request brings no metadata.
    if (!stored.is_object()) stored = nlohmann::json::object();
    if (req.metadata && req.metadata->is_object()) {
      // Merges at the top level only: stored {"a":1,"b":2} with request {"b":3} gives
      // {"a":1,"b":3}. A nested object is replaced whole, and a null is stored as null without
      // removing its key.
      for (const auto& [key, value] : req.metadata->items()) stored[key] = value;
    }
    // `variant.name` already holds the requested name, so a refusal quotes the name that clashed.
    if (auto saved = variants_.Update(db_, variant); !saved) {
      return Fail(
          VariantWriteFailure("failed to update product variant", saved.error(), variant.name));
    }
    return variant;
  }

  const repository::ProductVariantRepository& variants_;
  const repository::ProductRepository& products_;
  db::Database& db_;
};

std::unique_ptr<ProductVariantProcessor> NewProductVariantProcessor(
    const repository::ProductVariantRepository& variants,
    const repository::ProductRepository& products, db::Database& database) {
  return std::make_unique<ProductVariantProcessorImpl>(variants, products, database);
}

}  // namespace korvel::processor
