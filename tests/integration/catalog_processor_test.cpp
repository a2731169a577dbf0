// Category and product rules against the real schema where the HTTP tests cannot reach:
// stock records past one insert batch, a failing reorder-level step undoing the product
// change, and unique indexes settling races that the read-before-write checks let through.

#include <gtest/gtest.h>

#include <string>

#include "internal/processor/category_processor.h"
#include "internal/processor/product_processor.h"
#include "internal/repository/category_repository.h"
#include "internal/repository/inventory_repository.h"
#include "internal/repository/outlet_repository_impl.h"
#include "internal/repository/product_repository.h"
#include "internal/repository/product_variant_repository.h"
#include "tests/support/forwarding_inventory_repository.h"
#include "tests/support/test_database.h"

namespace korvel::processor {
namespace {

// Name and SKU checks that always answer "free", as when a concurrent writer inserts the same
// value between the check and the write.
class RacingCategoryRepository final : public repository::CategoryRepository {
 public:
  explicit RacingCategoryRepository(const repository::CategoryRepository& real) : real_(real) {}
  Status Create(entities::Category& c) const override { return real_.Create(c); }
  Result<entities::Category> GetByID(const util::Uuid& id) const override {
    return real_.GetByID(id);
  }
  Result<std::vector<entities::Category>> GetByOrganization(const util::Uuid& org) const override {
    return real_.GetByOrganization(org);
  }
  Result<std::vector<entities::Category>> GetByBusinessType(
      const util::Uuid& org, const std::string& type) const override {
    return real_.GetByBusinessType(org, type);
  }
  Result<entities::Category> GetByName(const util::Uuid& org,
                                       const std::string& name) const override {
    return real_.GetByName(org, name);
  }
  Result<int64_t> CountProducts(const util::Uuid& id) const override {
    return real_.CountProducts(id);
  }
  Result<bool> ExistsByName(const util::Uuid&, const std::string&,
                            const std::optional<util::Uuid>&) const override {
    return false;
  }
  Status Update(entities::Category& c) const override { return real_.Update(c); }
  Status Delete(const util::Uuid& id) const override { return real_.Delete(id); }
  Result<std::pair<std::vector<entities::Category>, int64_t>> List(
      const repository::CategoryListFilter& f, int64_t limit, int64_t offset) const override {
    return real_.List(f, limit, offset);
  }
  Result<int64_t> Count(const repository::CategoryListFilter& f) const override {
    return real_.Count(f);
  }

 private:
  const repository::CategoryRepository& real_;
};

class RacingProductRepository final : public repository::ProductRepository {
 public:
  explicit RacingProductRepository(const repository::ProductRepository& real) : real_(real) {}
  Status Create(db::Executor& ex, entities::Product& p) const override {
    return real_.Create(ex, p);
  }
  Result<entities::Product> GetByID(const util::Uuid& id) const override {
    return real_.GetByID(id);
  }
  Result<std::vector<entities::Product>> GetByIDsInOrganization(
      db::Executor& ex, const util::Uuid& org, const std::vector<util::Uuid>& ids) const override {
    return real_.GetByIDsInOrganization(ex, org, ids);
  }
  Result<entities::Product> GetWithVariants(const util::Uuid& id) const override {
    return real_.GetWithVariants(id);
  }
  Result<std::vector<entities::Product>> GetByOrganization(const util::Uuid& org) const override {
    return real_.GetByOrganization(org);
  }
  Result<std::vector<entities::Product>> GetByCategory(const util::Uuid& org,
                                                       const util::Uuid& cat) const override {
    return real_.GetByCategory(org, cat);
  }
  Result<std::vector<entities::Product>> GetActiveByCategoryID(
      const util::Uuid& org, const util::Uuid& cat) const override {
    return real_.GetActiveByCategoryID(org, cat);
  }
  Result<std::vector<entities::Product>> GetByBusinessType(const util::Uuid& org,
                                                           const std::string& type) const override {
    return real_.GetByBusinessType(org, type);
  }
  Result<std::vector<entities::Product>> GetLowCostProducts(const util::Uuid& org,
                                                            double cost) const override {
    return real_.GetLowCostProducts(org, cost);
  }
  Result<entities::Product> GetBySKU(const util::Uuid& org, const std::string& sku) const override {
    return real_.GetBySKU(org, sku);
  }
  Result<entities::Product> GetByName(const util::Uuid& org,
                                      const std::string& name) const override {
    return real_.GetByName(org, name);
  }
  Result<bool> ExistsBySKU(const util::Uuid&, const std::string&,
                           const std::optional<util::Uuid>&) const override {
    return false;
  }
  Result<bool> ExistsByName(const util::Uuid&, const std::string&,
                            const std::optional<util::Uuid>&) const override {
    return false;
  }
  Result<bool> HasOrderItems(const util::Uuid& id) const override {
    return real_.HasOrderItems(id);
  }
  Status Update(db::Executor& ex, entities::Product& p) const override {
    return real_.Update(ex, p);
  }
  Status UpdateActiveStatus(const util::Uuid& org, const util::Uuid& id,
                            bool active) const override {
    return real_.UpdateActiveStatus(org, id, active);
  }
  Status Delete(const util::Uuid& id) const override { return real_.Delete(id); }
  Result<std::pair<std::vector<entities::Product>, int64_t>> List(
      const repository::ProductListFilter& f, int64_t limit, int64_t offset) const override {
    return real_.List(f, limit, offset);
  }
  Result<int64_t> Count(const repository::ProductListFilter& f) const override {
    return real_.Count(f);
  }

 private:
  const repository::ProductRepository& real_;
};

// Stock records whose reorder-level write fails.
class FailingReorderInventory final : public korvel::testing::ForwardingInventoryRepository {
 public:
  explicit FailingReorderInventory(const repository::InventoryRepository& real)
      : ForwardingInventoryRepository(real), real_(real) {}
  Status BulkCreate(db::Executor& ex, std::vector<entities::Inventory>& r) const override {
    return real_.BulkCreate(ex, r);
  }
  Status UpdateReorderLevel(db::Executor&, const util::Uuid&, int64_t) const override {
    return Fail("disk full");
  }
  Result<bool> ExistsByProduct(const util::Uuid& id) const override {
    return real_.ExistsByProduct(id);
  }

 private:
  const repository::InventoryRepository& real_;
};

class CatalogProcessorTest : public ::testing::Test {
 protected:
  CatalogProcessorTest()
      : categories_(tdb_.Db()),
        products_(tdb_.Db()),
        variants_(tdb_.Db()),
        inventory_(tdb_.Db()),
        org_(util::Uuid::NewV4()) {
    tdb_.Exec("INSERT INTO organizations (id, name, plan_type, created_at, updated_at) VALUES ('" +
              org_.ToString() + "', 'Org', 'basic', now(), now())");
    models::CreateCategoryRequest cat;
    cat.organization_id = org_;
    cat.name = "Drinks";
    CategoryProcessorImpl processor(categories_);
    category_ = processor.CreateCategory(cat).value().id;
  }

  ProductProcessorImpl Processor(const repository::ProductRepository& products,
                                 const repository::InventoryRepository& inventory) {
    return ProductProcessorImpl(products, categories_, variants_, inventory, outlets_, tdb_.Db());
  }

  models::CreateProductRequest Product(std::string name) const {
    models::CreateProductRequest req;
    req.organization_id = org_;
    req.category_id = category_;
    req.name = std::move(name);
    req.price = 2;
    return req;
  }

  void AddOutlets(int n) {
    tdb_.Exec(
        "INSERT INTO outlets (organization_id, name, currency, is_active, created_at, updated_at) "
        "SELECT '" +
        org_.ToString() + "', 'Outlet ' || g, 'USD', true, now(), now() FROM generate_series(1, " +
        std::to_string(n) + ") AS g");
  }

  testing::TestDatabase tdb_;
  repository::CategoryRepositoryImpl categories_;
  repository::ProductRepositoryImpl products_;
  repository::ProductVariantRepositoryImpl variants_;
  repository::InventoryRepositoryImpl inventory_;
  repository::OutletRepositoryImpl outlets_;
  util::Uuid org_;
  util::Uuid category_;
};

TEST_F(CatalogProcessorTest, StockRecordsSpanSeveralInsertBatches) {
  AddOutlets(250);
  auto req = Product("Cola");
  req.create_inventory = true;
  req.initial_stock = 3;
  req.reorder_level = 1;
  auto created = Processor(products_, inventory_).CreateProduct(req);
  ASSERT_TRUE(created) << created.error().message;
  const std::string id = created->id.ToString();
  EXPECT_EQ(tdb_.Count("SELECT count(*) FROM inventory WHERE product_id = '" + id +
                       "' AND quantity = 3 AND reorder_level = 1"),
            250);
  EXPECT_EQ(
      tdb_.Count("SELECT count(DISTINCT outlet_id) FROM inventory WHERE product_id = '" + id + "'"),
      250);
}

TEST_F(CatalogProcessorTest, FailingReorderLevelKeepsTheProductAsItWas) {
  AddOutlets(2);
  auto req = Product("Cola");
  req.create_inventory = true;
  req.reorder_level = 1;
  auto created = Processor(products_, inventory_).CreateProduct(req);
  ASSERT_TRUE(created);

  FailingReorderInventory failing(inventory_);
  models::UpdateProductRequest update;
  update.name = "Cola Zero";
  update.price = 9;
  update.reorder_level = 5;
  auto updated = Processor(products_, failing).UpdateProduct(org_, created->id, update);
  ASSERT_FALSE(updated);
  EXPECT_EQ(updated.error().message,
            "failed to update reorder levels: failed to update inventory reorder level: disk full");
  auto stored = products_.GetByID(created->id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->name, "Cola");
  EXPECT_EQ(stored->price, 2);
  EXPECT_EQ(tdb_.Count("SELECT count(*) FROM inventory WHERE reorder_level = 1"), 2);
}

TEST_F(CatalogProcessorTest, UniqueIndexesAnswerRacesLikeTheChecks) {
  RacingProductRepository racing(products_);
  ProductProcessorImpl processor = Processor(racing, inventory_);
  auto first = Product("Cola");
  first.sku = "C-1";
  ASSERT_TRUE(processor.CreateProduct(first));

  auto same_name = Product("Cola");
  auto by_name = processor.CreateProduct(same_name);
  ASSERT_FALSE(by_name);
  EXPECT_EQ(by_name.error().message,
            "product with name 'Cola' already exists for this organization");

  auto same_sku = Product("Pepsi");
  same_sku.sku = "C-1";
  auto by_sku = processor.CreateProduct(same_sku);
  ASSERT_FALSE(by_sku);
  EXPECT_EQ(by_sku.error().message, "product with SKU 'C-1' already exists for this organization");
  EXPECT_EQ(tdb_.Count("SELECT count(*) FROM products"), 1);

  auto other = processor.CreateProduct(Product("Fanta"));
  ASSERT_TRUE(other);
  models::UpdateProductRequest rename;
  rename.name = "Cola";
  auto renamed = processor.UpdateProduct(org_, other->id, rename);
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error().message,
            "product with name 'Cola' already exists for this organization");

  RacingCategoryRepository racing_categories(categories_);
  CategoryProcessorImpl categories(racing_categories);
  models::CreateCategoryRequest dup;
  dup.organization_id = org_;
  dup.name = "Drinks";
  auto cat = categories.CreateCategory(dup);
  ASSERT_FALSE(cat);
  EXPECT_EQ(cat.error().message,
            "category with name 'Drinks' already exists for this organization");
}

}  // namespace
}  // namespace korvel::processor
