/*
 * Manages products together with their variants and per-outlet stock records. Create and update
 * run their category, SKU and name checks first, then write in one transaction, then load the
 * stored product with its variants for the answer. The checks give a readable refusal early;
 * ProductWriteFailure gives the same refusal when a unique index rejects the product write later.
 * Lookups by id answer a product of another organization as not found, and delete refuses a
 * product that still has stock records or order items.
 */
#include "internal/processor/product_processor.h"

#include "internal/mappers/product_mapper.h"
#include "internal/util/paging.h"

namespace korvel::processor {

namespace {

// Kept in one place because both the check before the write and the index violation during it
// answer with this text.
std::string SKUTaken(const std::string& sku) {
  return "product with SKU '" + sku + "' already exists for this organization";
}
std::string NameTaken(const std::string& name) {
  return "product with name '" + name + "' already exists for this organization";
}
std::string VariantNameTaken(const std::string& name) {
  return "variant with name '" + name + "' already exists for this product";
}

// A write refused by a unique index lost a race with a concurrent writer: it gets the same
// answer as the check before the write. Any other failure is wrapped with `step`.
Error ProductWriteFailure(const char* step, const Error& err, const entities::Product& product) {
  // The violated constraint's name selects the message. A unique violation on an index not named
  // here falls through to the wrapped error, so renaming one of these indexes in the schema would
  // lose the readable answer.
  if (err.IsUniqueViolation()) {
    if (err.constraint == "uq_products_organization_sku") {
      return Error(SKUTaken(product.sku.value_or("")));
    }
    if (err.constraint == "uq_products_organization_name") return Error(NameTaken(product.name));
  }
  return Wrap(step, err);
}

}  // namespace

class ProductProcessorImpl final : public ProductProcessor {
 public:
  ProductProcessorImpl(const repository::ProductRepository& products,
                       const repository::CategoryRepository& categories,
                       const repository::ProductVariantRepository& variants,
                       const repository::InventoryRepository& inventory,
                       const repository::OutletRepository& outlets, db::Database& database)
      : products_(products),
        categories_(categories),
        variants_(variants),
        inventory_(inventory),
        outlets_(outlets),
        database_(database) {}

  Result<models::ProductResponse> CreateProduct(
      const models::CreateProductRequest& req) const override {
    KORVEL_CHECK(CheckCategory(req.organization_id, req.category_id));
    if (req.sku && !req.sku->empty()) {
      KORVEL_CHECK(CheckSKUFree(req.organization_id, *req.sku, std::nullopt));
    }
    KORVEL_CHECK(CheckNameFree(req.organization_id, req.name, std::nullopt));

    // The outlets are read before the transaction opens so that it holds one connection only;
    // a failure of that read is reported at the stock-record step.
    Result<std::vector<entities::Outlet>> outlets = std::vector<entities::Outlet>{};
    // Without create_inventory the list stays an empty success and is never looked at.
    if (req.create_inventory)
      outlets = outlets_.GetByOrganizationID(database_, req.organization_id);

    entities::Product product = mappers::NewProductWithDefaults(req);
    // The writes go through `ex`, which belongs to the transaction, so product, variants and stock
    // records are stored together or not at all. A write on database_ in here would not be part of
    // it.
    Status written = database_.RunInTransaction([&](db::Executor& ex) -> Status {
      if (auto created = products_.Create(ex, product); !created) {
        return Fail(ProductWriteFailure("failed to create product", created.error(), product));
      }
      for (const auto& body :
           req.variants.value_or(std::vector<models::CreateProductVariantRequest>{})) {
        // Asked through `ex`, so it sees the variants inserted earlier in this loop: a request
        // with two variants named "Large" inserts the first and is refused at the second, which
        // undoes the product as well.
        KORVEL_TRY_WRAP(const bool exists,
                        variants_.ExistsByName(ex, product.id, body.name, std::nullopt),
                        "failed to check variant name uniqueness");
        if (exists) return Fail(VariantNameTaken(body.name));
        entities::ProductVariant variant;
        variant.product_id = product.id;
        variant.name = body.name;
        variant.price_modifier = body.price_modifier;
        variant.cost = body.cost;
        // Missing metadata is stored as an empty JSON object, not as null.
        variant.metadata = entities::Metadata(body.metadata.value_or(nlohmann::json::object()));
        if (auto created = variants_.Create(ex, variant); !created) {
          const Error& err = created.error();
          if (err.IsUniqueViolation() && err.constraint == "uq_product_variants_product_name") {
            return Fail(VariantNameTaken(body.name));
          }
          return Fail(Wrap("failed to create product variant", err));
        }
      }
      // Missing stock and reorder numbers count as 0. An organization without outlets makes the
      // whole create fail with "failed to create inventory records: no outlets found for
      // organization".
      if (req.create_inventory) {
        KORVEL_CHECK_WRAP(
            CreateInventoryForAllOutlets(ex, outlets, product.id, req.initial_stock.value_or(0),
                                         req.reorder_level.value_or(0)),
            "failed to create inventory records");
      }
      return {};
    });
    KORVEL_CHECK(written);
    // Runs after the transaction has ended, so an error here does not undo the product that was
    // written.
    KORVEL_TRY_WRAP(auto stored, products_.GetWithVariants(database_, product.id),
                    "failed to retrieve created product");
    return stored;
  }

  Result<models::ProductResponse> UpdateProduct(
      const util::Uuid& organization_id, const util::Uuid& id,
      const models::UpdateProductRequest& req) const override {
    KORVEL_TRY_WRAP(auto product, LoadOwned(organization_id, id), "product not found");
    if (req.category_id) KORVEL_CHECK(CheckCategory(product.organization_id, *req.category_id));
    // A stored product without a SKU compares as "". Sending "A1" for "A1" needs no lookup, "B2"
    // for "A1" does, and an empty SKU is never looked up. The product's own id is excluded.
    if (req.sku && !req.sku->empty() && *req.sku != product.sku.value_or("")) {
      KORVEL_CHECK(CheckSKUFree(product.organization_id, *req.sku, id));
    }
    if (req.name && *req.name != product.name) {
      KORVEL_CHECK(CheckNameFree(product.organization_id, *req.name, id));
    }
    // Must follow the checks above, which compare the request with the stored values before they
    // are merged.
    mappers::MergeProductUpdate(product, req);

    Status written = database_.RunInTransaction([&](db::Executor& ex) -> Status {
      if (auto saved = products_.Update(ex, product); !saved) {
        return Fail(ProductWriteFailure("failed to update product", saved.error(), product));
      }
      // Reorder levels live in the stock records, not in the product row, and are changed in the
      // same transaction so that a failure here keeps the product update from being stored too.
      if (req.reorder_level) {
        auto levels = inventory_.UpdateReorderLevel(ex, id, *req.reorder_level);
        if (!levels) {
          return Fail(Wrap("failed to update reorder levels",
                           Wrap("failed to update inventory reorder level", levels.error())));
        }
      }
      return {};
    });
    KORVEL_CHECK(written);
    KORVEL_TRY_WRAP(auto stored, products_.GetWithVariants(database_, id),
                    "failed to retrieve updated product");
    return stored;
  }

  Status DeleteProduct(const util::Uuid& organization_id, const util::Uuid& id) const override {
    KORVEL_CHECK_WRAP(LoadOwned(organization_id, id), "product not found");
    KORVEL_TRY_WRAP(const bool has_stock, inventory_.ExistsByProduct(database_, id),
                    "failed to check product relations");
    // Both relations are read before either is judged, so a failure of this read is reported even
    // when stock records alone would refuse the delete. With both present, the stock message wins.
    KORVEL_TRY_WRAP(const bool has_items, products_.HasOrderItems(database_, id),
                    "failed to check product relations");
    if (has_stock)
      return Fail("cannot delete product: it has inventory records associated with it");
    if (has_items) return Fail("cannot delete product: it has order items associated with it");
    KORVEL_CHECK_WRAP(products_.Delete(database_, id), "failed to delete product");
    return {};
  }

  Result<models::ProductResponse> GetProductByID(const util::Uuid& organization_id,
                                                 const util::Uuid& id) const override {
    // LoadOwned is not used because the answer needs the variants, so the organization is compared
    // here on the row loaded with them.
    KORVEL_TRY_WRAP(auto product, products_.GetWithVariants(database_, id), "product not found");
    if (product.organization_id != organization_id) {
      return Fail(Wrap("product not found", NotFoundError()));
    }
    return product;
  }

  Result<ProductList> ListProducts(const ProductFilters& filters, int64_t page,
                                   int64_t limit) const override {
    // The filters are passed on unchanged, so an organization restriction has to be in them
    // already.
    KORVEL_TRY_WRAP(
        auto listed,
        products_.List(database_, filters, limit, binding::Paging{page, limit}.Offset()),
        "failed to list products");
    return ProductList{std::move(listed.first), listed.second};
  }

 private:
  Result<entities::Product> LoadOwned(const util::Uuid& organization_id,
                                      const util::Uuid& id) const {
    auto product = products_.GetByID(database_, id);
    // The repository's error is returned as it came; callers add "product not found" in front.
    if (!product) return product;
    if (product->organization_id != organization_id) return Fail(NotFoundError());
    return product;
  }

  // The category when it exists in the organization, else the not-found error.
  Status CheckCategory(const util::Uuid& organization_id, const util::Uuid& category_id) const {
    auto category = categories_.GetByID(database_, category_id);
    if (!category) return Fail(Wrap("invalid category", category.error()));
    if (category->organization_id != organization_id) {
      return Fail(Wrap("invalid category", NotFoundError()));
    }
    return {};
  }

  // `exclude_id` is empty on create and the product's own id on update, so that a product does not
  // collide with itself.
  Status CheckSKUFree(const util::Uuid& organization_id, const std::string& sku,
                      const std::optional<util::Uuid>& exclude_id) const {
    KORVEL_TRY_WRAP(const bool exists,
                    products_.ExistsBySKU(database_, organization_id, sku, exclude_id),
                    "failed to check SKU uniqueness");
    if (exists) return Fail(SKUTaken(sku));
    return {};
  }

  Status CheckNameFree(const util::Uuid& organization_id, const std::string& name,
                       const std::optional<util::Uuid>& exclude_id) const {
    KORVEL_TRY_WRAP(const bool exists,
                    products_.ExistsByName(database_, organization_id, name, exclude_id),
                    "failed to check product name uniqueness");
    if (exists) return Fail(NameTaken(name));
    return {};
  }

  // One stock record per outlet, inserted in batches inside the caller's transaction.
  Status CreateInventoryForAllOutlets(db::Executor& ex,
                                      const Result<std::vector<entities::Outlet>>& outlets,
                                      const util::Uuid& product_id, int64_t initial_stock,
                                      int64_t reorder_level) const {
    // CreateProduct passes the outlet read on unchecked, so this test has to come before the list
    // is used.
    if (!outlets) return Fail(Wrap("failed to get outlets for organization", outlets.error()));
    if (outlets->empty()) return Fail("no outlets found for organization");
    std::vector<entities::Inventory> records;
    records.reserve(outlets->size());
    // Three outlets and an initial stock of 10 give three records of 10 each; the amount is not
    // divided among them.
    for (const auto& outlet : *outlets) {
      entities::Inventory record;
      record.outlet_id = outlet.id;
      record.product_id = product_id;
      record.quantity = initial_stock;
      record.reorder_level = reorder_level;
      records.push_back(std::move(record));
    }
    KORVEL_CHECK_WRAP(inventory_.BulkCreate(ex, records),
                      "failed to bulk create inventory records");
    return {};
  }

  // Borrowed, not owned: the repositories and the database must outlive the processor.
  const repository::ProductRepository& products_;
  const repository::CategoryRepository& categories_;
  const repository::ProductVariantRepository& variants_;
  const repository::InventoryRepository& inventory_;
  const repository::OutletRepository& outlets_;
  db::Database& database_;
};

std::unique_ptr<ProductProcessor> NewProductProcessor(
    const repository::ProductRepository& products, const repository::CategoryRepository& categories,
    const repository::ProductVariantRepository& variants,
    const repository::InventoryRepository& inventory, const repository::OutletRepository& outlets,
    db::Database& database) {
  return std::make_unique<ProductProcessorImpl>(products, categories, variants, inventory, outlets,
                                                database);
}

}  // namespace korvel::processor
