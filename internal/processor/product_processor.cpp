#include "internal/processor/product_processor.h"

#include "internal/mappers/product_mapper.h"
#include "internal/util/paging.h"

namespace korvel::processor {

namespace {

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
  if (err.IsUniqueViolation()) {
    if (err.constraint == "uq_products_organization_sku") {
      return Error(SKUTaken(product.sku.value_or("")));
    }
    if (err.constraint == "uq_products_organization_name") return Error(NameTaken(product.name));
  }
  return Wrap(step, err);
}

}  // namespace

Result<entities::Product> ProductProcessorImpl::LoadOwned(const util::Uuid& organization_id,
                                                          const util::Uuid& id) const {
  auto product = products_.GetByID(id);
  if (!product) return product;
  if (product->organization_id != organization_id) return Fail(NotFoundError());
  return product;
}

Status ProductProcessorImpl::CheckCategory(const util::Uuid& organization_id,
                                           const util::Uuid& category_id) const {
  auto category = categories_.GetByID(category_id);
  if (!category) return Fail(Wrap("invalid category", category.error()));
  if (category->organization_id != organization_id) {
    return Fail(Wrap("invalid category", NotFoundError()));
  }
  return {};
}

Status ProductProcessorImpl::CheckSKUFree(const util::Uuid& organization_id, const std::string& sku,
                                          const std::optional<util::Uuid>& exclude_id) const {
  auto exists = products_.ExistsBySKU(organization_id, sku, exclude_id);
  if (!exists) return Fail(Wrap("failed to check SKU uniqueness", exists.error()));
  if (*exists) return Fail(SKUTaken(sku));
  return {};
}

Status ProductProcessorImpl::CheckNameFree(const util::Uuid& organization_id,
                                           const std::string& name,
                                           const std::optional<util::Uuid>& exclude_id) const {
  auto exists = products_.ExistsByName(organization_id, name, exclude_id);
  if (!exists) return Fail(Wrap("failed to check product name uniqueness", exists.error()));
  if (*exists) return Fail(NameTaken(name));
  return {};
}

Status ProductProcessorImpl::CreateInventoryForAllOutlets(
    db::Executor& ex, const Result<std::vector<entities::Outlet>>& outlets,
    const util::Uuid& product_id, int64_t initial_stock, int64_t reorder_level) const {
  if (!outlets) return Fail(Wrap("failed to get outlets for organization", outlets.error()));
  if (outlets->empty()) return Fail("no outlets found for organization");
  std::vector<entities::Inventory> records;
  records.reserve(outlets->size());
  for (const auto& outlet : *outlets) {
    entities::Inventory record;
    record.outlet_id = outlet.id;
    record.product_id = product_id;
    record.quantity = initial_stock;
    record.reorder_level = reorder_level;
    records.push_back(std::move(record));
  }
  if (auto created = inventory_.BulkCreate(ex, records); !created) {
    return Fail(Wrap("failed to bulk create inventory records", created.error()));
  }
  return {};
}

Result<models::ProductResponse> ProductProcessorImpl::CreateProduct(
    const models::CreateProductRequest& req) const {
  if (auto category = CheckCategory(req.organization_id, req.category_id); !category) {
    return Fail(category.error());
  }
  if (req.sku && !req.sku->empty()) {
    if (auto free = CheckSKUFree(req.organization_id, *req.sku, std::nullopt); !free) {
      return Fail(free.error());
    }
  }
  if (auto free = CheckNameFree(req.organization_id, req.name, std::nullopt); !free) {
    return Fail(free.error());
  }

  // The outlets are read before the transaction opens so that it holds one connection only;
  // a failure of that read is reported at the stock-record step.
  Result<std::vector<entities::Outlet>> outlets = std::vector<entities::Outlet>{};
  if (req.create_inventory) outlets = outlets_.GetByOrganizationID(req.organization_id);

  entities::Product product = mappers::NewProductWithDefaults(req);
  Status written = database_.RunInTransaction([&](db::Executor& ex) -> Status {
    if (auto created = products_.Create(ex, product); !created) {
      return Fail(ProductWriteFailure("failed to create product", created.error(), product));
    }
    for (const auto& body :
         req.variants.value_or(std::vector<models::CreateProductVariantRequest>{})) {
      auto exists = variants_.ExistsByName(ex, product.id, body.name, std::nullopt);
      if (!exists) return Fail(Wrap("failed to check variant name uniqueness", exists.error()));
      if (*exists) return Fail(VariantNameTaken(body.name));
      entities::ProductVariant variant;
      variant.product_id = product.id;
      variant.name = body.name;
      variant.price_modifier = body.price_modifier;
      variant.cost = body.cost;
      variant.metadata = entities::Metadata(body.metadata.value_or(nlohmann::json::object()));
      if (auto created = variants_.Create(ex, variant); !created) {
        const Error& err = created.error();
        if (err.IsUniqueViolation() && err.constraint == "uq_product_variants_product_name") {
          return Fail(VariantNameTaken(body.name));
        }
        return Fail(Wrap("failed to create product variant", err));
      }
    }
    if (req.create_inventory) {
      auto stocked = CreateInventoryForAllOutlets(
          ex, outlets, product.id, req.initial_stock.value_or(0), req.reorder_level.value_or(0));
      if (!stocked) return Fail(Wrap("failed to create inventory records", stocked.error()));
    }
    return {};
  });
  if (!written) return Fail(written.error());

  auto stored = products_.GetWithVariants(product.id);
  if (!stored) return Fail(Wrap("failed to retrieve created product", stored.error()));
  return std::move(*stored);
}

Result<models::ProductResponse> ProductProcessorImpl::UpdateProduct(
    const util::Uuid& organization_id, const util::Uuid& id,
    const models::UpdateProductRequest& req) const {
  auto product = LoadOwned(organization_id, id);
  if (!product) return Fail(Wrap("product not found", product.error()));
  if (req.category_id) {
    if (auto category = CheckCategory(product->organization_id, *req.category_id); !category) {
      return Fail(category.error());
    }
  }
  if (req.sku && !req.sku->empty() && *req.sku != product->sku.value_or("")) {
    if (auto free = CheckSKUFree(product->organization_id, *req.sku, id); !free) {
      return Fail(free.error());
    }
  }
  if (req.name && *req.name != product->name) {
    if (auto free = CheckNameFree(product->organization_id, *req.name, id); !free) {
      return Fail(free.error());
    }
  }
  mappers::MergeProductUpdate(*product, req);

  Status written = database_.RunInTransaction([&](db::Executor& ex) -> Status {
    if (auto saved = products_.Update(ex, *product); !saved) {
      return Fail(ProductWriteFailure("failed to update product", saved.error(), *product));
    }
    if (req.reorder_level) {
      auto levels = inventory_.UpdateReorderLevel(ex, id, *req.reorder_level);
      if (!levels) {
        return Fail(Wrap("failed to update reorder levels",
                         Wrap("failed to update inventory reorder level", levels.error())));
      }
    }
    return {};
  });
  if (!written) return Fail(written.error());

  auto stored = products_.GetWithVariants(id);
  if (!stored) return Fail(Wrap("failed to retrieve updated product", stored.error()));
  return std::move(*stored);
}

Status ProductProcessorImpl::DeleteProduct(const util::Uuid& organization_id,
                                           const util::Uuid& id) const {
  auto product = LoadOwned(organization_id, id);
  if (!product) return Fail(Wrap("product not found", product.error()));
  auto has_stock = inventory_.ExistsByProduct(id);
  if (!has_stock) return Fail(Wrap("failed to check product relations", has_stock.error()));
  auto has_items = products_.HasOrderItems(id);
  if (!has_items) return Fail(Wrap("failed to check product relations", has_items.error()));
  if (*has_stock) return Fail("cannot delete product: it has inventory records associated with it");
  if (*has_items) return Fail("cannot delete product: it has order items associated with it");
  if (auto deleted = products_.Delete(id); !deleted) {
    return Fail(Wrap("failed to delete product", deleted.error()));
  }
  return {};
}

Result<models::ProductResponse> ProductProcessorImpl::GetProductByID(
    const util::Uuid& organization_id, const util::Uuid& id) const {
  auto product = products_.GetWithVariants(id);
  if (!product) return Fail(Wrap("product not found", product.error()));
  if (product->organization_id != organization_id) {
    return Fail(Wrap("product not found", NotFoundError()));
  }
  return std::move(*product);
}

Result<ProductList> ProductProcessorImpl::ListProducts(const ProductFilters& filters, int64_t page,
                                                       int64_t limit) const {
  repository::ProductListFilter filter{
      filters.organization_id, filters.category_id, filters.business_type, filters.is_active,
      filters.search,          filters.price_min,   filters.price_max};
  auto listed = products_.List(filter, limit, binding::Paging{page, limit}.Offset());
  if (!listed) return Fail(Wrap("failed to list products", listed.error()));
  ProductList out;
  out.total = listed->second;
  out.products = std::move(listed->first);
  return out;
}

}  // namespace korvel::processor
