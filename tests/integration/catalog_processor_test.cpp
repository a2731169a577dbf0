// Category and product rules against the real schema where the HTTP tests cannot reach:
// stock records past one insert batch, a failing reorder-level step undoing the product
// change, and unique indexes settling races that the read-before-write checks let through.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "internal/processor/category_processor.h"
#include "internal/processor/product_processor.h"
#include "internal/repository/category_repository.h"
#include "internal/repository/inventory_repository.h"
#include "internal/repository/outlet_repository.h"
#include "internal/repository/product_repository.h"
#include "internal/repository/product_variant_repository.h"
#include "tests/support/clashing_writer.h"
#include "tests/support/test_database.h"

namespace korvel::processor {
namespace {

// Runs the category and product processors directly on a test database with the real repositories,
// without the HTTP layer. The fixture first stores an organization and a category, which the
// product requests refer to; each test then adds outlets or database triggers, calls a processor,
// and checks both the returned error and the rows left behind. Triggers stand in for failures and
// concurrent writers, so they must be installed after the rows a test needs have been created.
class CatalogProcessorTest : public ::testing::Test {
 protected:
  CatalogProcessorTest() : org_(util::Uuid::NewV4()) {
    // The organization is written with plain SQL, and its id is chosen beforehand so that later
    // requests can carry it.
    tdb_.Exec("INSERT INTO organizations (id, name, plan_type, created_at, updated_at) VALUES ('" +
              org_.ToString() + "', 'Org', 'basic', now(), now())");
    models::CreateCategoryRequest cat;
    cat.organization_id = org_;
    cat.name = "Drinks";
    // The members are constructed before the constructor body runs, so the database and the
    // repositories are ready for this call.
    category_ = NewCategoryProcessor(*categories_, tdb_.Db())->CreateCategory(cat).value().id;
  }

  // Builds a new processor over the fixture's repositories on each call; the fixture goes on
  // owning them.
  std::unique_ptr<ProductProcessor> Processor() {
    return NewProductProcessor(*products_, *categories_, *variants_, *inventory_, *outlets_,
                               tdb_.Db());
  }

  // A request with no SKU and no stock records, which tests extend as needed. The price of 2 is
  // the value that the reorder-level test expects to find unchanged.
  models::CreateProductRequest Product(std::string name) const {
    models::CreateProductRequest req;
    req.organization_id = org_;
    req.category_id = category_;
    req.name = std::move(name);
    req.price = 2;
    return req;
  }

  // generate_series includes both ends, so n adds exactly n outlets, named "Outlet 1" to "Outlet
  // n", in a single statement.
  void AddOutlets(int n) {
    tdb_.Exec(
        "INSERT INTO outlets (organization_id, name, currency, is_active, created_at, updated_at) "
        "SELECT '" +
        org_.ToString() + "', 'Outlet ' || g, 'USD', true, now(), now() FROM generate_series(1, " +
        std::to_string(n) + ") AS g");
  }

  // Declared first and therefore destroyed last, after the repositories.
  testing::TestDatabase tdb_;
  const std::unique_ptr<repository::CategoryRepository> categories_ =
      repository::NewCategoryRepository();
  const std::unique_ptr<repository::ProductRepository> products_ =
      repository::NewProductRepository();
  const std::unique_ptr<repository::ProductVariantRepository> variants_ =
      repository::NewProductVariantRepository();
  const std::unique_ptr<repository::InventoryRepository> inventory_ =
      repository::NewInventoryRepository();
  const std::unique_ptr<repository::OutletRepository> outlets_ = repository::NewOutletRepository();
  util::Uuid org_;
  util::Uuid category_;
};

TEST_F(CatalogProcessorTest, StockRecordsSpanSeveralInsertBatches) {
  // The number has to stay above the size of one insert batch, or the test no longer crosses a
  // batch boundary.
  AddOutlets(250);
  auto req = Product("Cola");
  req.create_inventory = true;
  req.initial_stock = 3;
  req.reorder_level = 1;
  auto created = Processor()->CreateProduct(req);
  ASSERT_TRUE(created) << created.error().message;
  const std::string id = created->id.ToString();
  EXPECT_EQ(tdb_.Count("SELECT count(*) FROM inventory WHERE product_id = '" + id +
                       "' AND quantity = 3 AND reorder_level = 1"),
            250);
  // The row count alone would not notice a batch written twice for the same outlets. 250 distinct
  // outlets beside 250 matching rows show that each outlet got its record.
  EXPECT_EQ(
      tdb_.Count("SELECT count(DISTINCT outlet_id) FROM inventory WHERE product_id = '" + id + "'"),
      250);
}

TEST_F(CatalogProcessorTest, FailingReorderLevelKeepsTheProductAsItWas) {
  AddOutlets(2);
  auto req = Product("Cola");
  req.create_inventory = true;
  req.reorder_level = 1;
  auto created = Processor()->CreateProduct(req);
  ASSERT_TRUE(created);

  // The stock records refuse the reorder-level write.
  tdb_.Exec(
      "CREATE FUNCTION refuse_reorder_level() RETURNS trigger LANGUAGE plpgsql AS $$ "
      "BEGIN RAISE EXCEPTION 'disk full'; END $$; "
      "CREATE TRIGGER refuse_reorder_level BEFORE UPDATE OF reorder_level ON inventory "
      "FOR EACH ROW EXECUTE FUNCTION refuse_reorder_level();");
  // The trigger fires on updates of reorder_level, so it had to come after the product was
  // created. Name and price change in the same request to show whether the product's part is
  // undone with the failed step.
  models::UpdateProductRequest update;
  update.name = "Cola Zero";
  update.price = 9;
  update.reorder_level = 5;
  auto updated = Processor()->UpdateProduct(org_, created->id, update);
  ASSERT_FALSE(updated);
  // Only the start of the message and the trigger's text are compared; what the database layer
  // puts between them is left open.
  const std::string step =
      "failed to update reorder levels: failed to update inventory reorder level: ";
  EXPECT_EQ(updated.error().message.substr(0, step.size()), step) << updated.error().message;
  EXPECT_NE(updated.error().message.find("disk full"), std::string::npos)
      << updated.error().message;
  // Reads the row through the repository, past the processor, to see what was really stored.
  auto stored = products_->GetByID(tdb_.Db(), created->id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->name, "Cola");
  EXPECT_EQ(stored->price, 2);
  // Two outlets gave two stock records, and both must still hold level 1 instead of 5.
  EXPECT_EQ(tdb_.Count("SELECT count(*) FROM inventory WHERE reorder_level = 1"), 2);
}

TEST_F(CatalogProcessorTest, UniqueIndexesAnswerRacesLikeTheChecks) {
  const auto processor = Processor();
  // Created before the clashing writer is installed, so it succeeds and can serve as the product
  // to rename.
  auto fanta = processor->CreateProduct(Product("Fanta"));
  ASSERT_TRUE(fanta);
  // From here on a concurrent writer stores a clashing product after each check passed: with
  // the same SKU when the write has one, else with the same name.
  testing::AddClashingWriter(
      tdb_, "products",
      "IF NEW.sku IS NOT NULL THEN copy.name := NEW.name || ' elsewhere'; END IF;");

  // Without a SKU the writer's copy keeps the name "Cola", so the name index is the one that
  // refuses.
  auto by_name = processor->CreateProduct(Product("Cola"));
  ASSERT_FALSE(by_name);
  EXPECT_EQ(by_name.error().message,
            "product with name 'Cola' already exists for this organization");

  // With a SKU the copy is renamed to "Pepsi elsewhere", which leaves "C-1" as the clash, and the
  // message must name the SKU.
  auto same_sku = Product("Pepsi");
  same_sku.sku = "C-1";
  auto by_sku = processor->CreateProduct(same_sku);
  ASSERT_FALSE(by_sku);
  EXPECT_EQ(by_sku.error().message, "product with SKU 'C-1' already exists for this organization");

  // An update can lose the same race. Fanta has no SKU, so the clash is again on the name.
  models::UpdateProductRequest rename;
  rename.name = "Sprite";
  auto renamed = processor->UpdateProduct(org_, fanta->id, rename);
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error().message,
            "product with name 'Sprite' already exists for this organization");
  // Just Fanta is left: neither the refused products nor the writer's copies may stay behind.
  EXPECT_EQ(tdb_.Count("SELECT count(*) FROM products"), 1);

  // No adjusting statement is passed here, so the copy keeps the category's name. "Snacks" is new
  // to the table, which lets the check before the write pass.
  testing::AddClashingWriter(tdb_, "categories");
  const auto categories = NewCategoryProcessor(*categories_, tdb_.Db());
  models::CreateCategoryRequest dup;
  dup.organization_id = org_;
  dup.name = "Snacks";
  auto cat = categories->CreateCategory(dup);
  ASSERT_FALSE(cat);
  EXPECT_EQ(cat.error().message,
            "category with name 'Snacks' already exists for this organization");
}

}  // namespace
}  // namespace korvel::processor
