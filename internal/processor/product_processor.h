#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/models/product.h"
#include "internal/repository/category_repository.h"
#include "internal/repository/inventory_repository.h"
#include "internal/repository/outlet_repository.h"
#include "internal/repository/product_repository.h"
#include "internal/repository/product_variant_repository.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::processor {

// The filters of the product list.
using ProductFilters = entities::ProductListFilter;

struct ProductList {
  std::vector<models::ProductResponse> products;
  int64_t total = 0;
};

// Business rules of products: the category must exist in the organization, SKU and name are
// unique within it, variants and stock records are written with the product in one
// transaction, the reorder level of an update reaches every stock record of the product, and
// a product with stock records or order items cannot be deleted. A product or category of
// another organization is answered exactly like one that does not exist.
class ProductProcessor {
 public:
  virtual ~ProductProcessor() = default;
  virtual Result<models::ProductResponse> CreateProduct(
      const models::CreateProductRequest& req) const = 0;
  virtual Result<models::ProductResponse> UpdateProduct(
      const util::Uuid& organization_id, const util::Uuid& id,
      const models::UpdateProductRequest& req) const = 0;
  virtual Status DeleteProduct(const util::Uuid& organization_id, const util::Uuid& id) const = 0;
  virtual Result<models::ProductResponse> GetProductByID(const util::Uuid& organization_id,
                                                         const util::Uuid& id) const = 0;
  virtual Result<ProductList> ListProducts(const ProductFilters& filters, int64_t page,
                                           int64_t limit) const = 0;
};

std::unique_ptr<ProductProcessor> NewProductProcessor(
    const repository::ProductRepository& products, const repository::CategoryRepository& categories,
    const repository::ProductVariantRepository& variants,
    const repository::InventoryRepository& inventory, const repository::OutletRepository& outlets,
    db::Database& database);

}  // namespace korvel::processor
