// The variant component (processor and repository, and the service envelope) against the real
// schema: name uniqueness per product, partial updates with merged metadata, tenant scope, and
// the answer when the unique index settles a race the name check let through.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "internal/appcontext/context.h"
#include "internal/processor/product_variant_processor.h"
#include "internal/repository/product_repository.h"
#include "internal/repository/product_variant_repository.h"
#include "internal/service/product_variant_service.h"
#include "tests/support/clashing_writer.h"
#include "tests/support/seed.h"
#include "tests/support/test_database.h"

namespace korvel::processor {
namespace {

using nlohmann::json;

// Inserts an organization with one category and returns the organization id.
util::Uuid InsertOrganization(testing::TestDatabase& tdb, const std::string& name) {
  // Writes only the organizations row; the category a product needs is made by InsertProduct. The
  // name goes into the SQL text as it is, so it must not contain a single quote.
  util::Uuid org = util::Uuid::NewV4();
  tdb.Exec("INSERT INTO organizations (id, name, plan_type, created_at, updated_at) VALUES ('" +
           org.ToString() + "', '" + name + "', 'basic', now(), now())");
  return org;
}

// Gives each product a category of its own, named after it and in the same organization, so
// callers need to keep only the product id.
util::Uuid InsertProduct(testing::TestDatabase& tdb, const util::Uuid& org,
                         const std::string& name) {
  const auto category = testing::Seed(tdb, testing::CategoryRow(org, "cat " + name));
  return testing::Seed(tdb, testing::ProductRow(org, category.id, name, 5)).id;
}

// The processor runs on real repositories and a real database, and the organization is passed with
// each call. That lets a test act as another organization without building a second processor.
class ProductVariantTest : public ::testing::Test {
 protected:
  // Members are initialized in the order they are declared, not in the order of this list. The
  // organization must exist before the product, and tdb_ before both, so reordering the
  // declarations below would break the setup.
  ProductVariantTest()
      : org_(InsertOrganization(tdb_, "Org A")), product_(InsertProduct(tdb_, org_, "Latte")) {}

  // A valid request with modifier 1, cost 0.5 and no metadata. Tests change single fields of it or
  // rely on these values after a partial update.
  models::CreateProductVariantRequest Variant(const util::Uuid& product, std::string name) {
    models::CreateProductVariantRequest req;
    req.product_id = product;
    req.name = std::move(name);
    req.price_modifier = 1;
    req.cost = 0.5;
    return req;
  }

  testing::TestDatabase tdb_;
  const std::unique_ptr<repository::ProductVariantRepository> variants_ =
      repository::NewProductVariantRepository();
  const std::unique_ptr<repository::ProductRepository> products_ =
      repository::NewProductRepository();
  // Built from the two repositories and the database, so it has to be declared after them.
  const std::unique_ptr<ProductVariantProcessor> processor_ =
      NewProductVariantProcessor(*variants_, *products_, tdb_.Db());
  util::Uuid org_;
  util::Uuid product_;
};

TEST_F(ProductVariantTest, NamesAreUniquePerProductOnly) {
  ASSERT_TRUE(processor_->CreateProductVariant(org_, Variant(product_, "Large")));
  auto again = processor_->CreateProductVariant(org_, Variant(product_, "Large"));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "variant with name 'Large' already exists for this product");

  // Exact comparison: another letter case is another name.
  EXPECT_TRUE(processor_->CreateProductVariant(org_, Variant(product_, "large")));
  util::Uuid other = InsertProduct(tdb_, org_, "Mocha");
  EXPECT_TRUE(processor_->CreateProductVariant(org_, Variant(other, "Large")));
  // Three rows remain: "Large" and "large" for the first product and "Large" for the second. The
  // refused duplicate has left nothing behind.
  EXPECT_EQ(tdb_.Count("SELECT count(*) FROM product_variants"), 3);
}

TEST_F(ProductVariantTest, CreateStoresNegativeModifierAndDefaultMetadata) {
  // The request carries no metadata, so both the returned record and the stored row must show an
  // empty object instead of null.
  auto req = Variant(product_, "Small");
  req.price_modifier = -1.5;
  auto created = processor_->CreateProductVariant(org_, req);
  ASSERT_TRUE(created) << created.error().message;
  EXPECT_EQ(created->price_modifier, -1.5);
  EXPECT_EQ(created->metadata, contract::Json::object());
  // Casting to text shows what the columns really hold, without the number and JSON conversions of
  // the repository. The modifier -1.5 is stored with two decimals, as -1.50.
  auto stored = tdb_.Exec(
      "SELECT price_modifier::text, metadata::text FROM product_variants "
      "WHERE id = '" +
      created->id.ToString() + "'");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0][0].as<std::string>(), "-1.50");
  EXPECT_EQ(stored[0][1].as<std::string>(), "{}");
}

TEST_F(ProductVariantTest, UpdateChangesOnlyGivenFieldsAndMergesMetadata) {
  auto req = Variant(product_, "Large");
  req.metadata = json{{"b", 2}};
  auto created = processor_->CreateProductVariant(org_, req);
  ASSERT_TRUE(created);
  // A second variant of the same product, whose name the rename at the end runs into.
  ASSERT_TRUE(processor_->CreateProductVariant(org_, Variant(product_, "Small")));

  models::UpdateProductVariantRequest update;
  update.cost = 0.75;
  update.name = "Large";  // its own name: no conflict with itself
  // Metadata is merged by key, not replaced: the stored {"b": 2} and the given {"a": 1} become an
  // object with both keys.
  update.metadata = json{{"a", 1}};
  auto updated = processor_->UpdateProductVariant(org_, created->id, update);
  ASSERT_TRUE(updated) << updated.error().message;
  EXPECT_EQ(updated->cost, 0.75);
  // The request leaves the modifier unset, so it keeps the 1 it was created with.
  EXPECT_EQ(updated->price_modifier, 1);
  EXPECT_EQ(updated->metadata, (contract::Json{{"a", 1}, {"b", 2}}));

  // A fresh read proves that the merged result was saved and not only returned by the update.
  auto reread = processor_->GetProductVariantByID(org_, created->id);
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->cost, 0.75);
  EXPECT_EQ(reread->metadata, (contract::Json{{"a", 1}, {"b", 2}}));

  // The name check leaves out the variant being updated but still finds its siblings, so taking
  // the name "Small" is refused.
  models::UpdateProductVariantRequest rename;
  rename.name = "Small";
  auto clash = processor_->UpdateProductVariant(org_, created->id, rename);
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error().message, "variant with name 'Small' already exists for this product");
}

// A foreign record is answered exactly like one that does not exist, so the caller cannot tell the
// two cases apart.
TEST_F(ProductVariantTest, AnotherOrganizationsProductIsMissing) {
  util::Uuid other_org = InsertOrganization(tdb_, "Org B");
  util::Uuid foreign_product = InsertProduct(tdb_, other_org, "Tea");
  auto created = processor_->CreateProductVariant(other_org, Variant(foreign_product, "Cup"));
  ASSERT_TRUE(created);

  // Creation looks the product up within the caller's organization first, so the error speaks of
  // the product and not of the variant.
  auto create = processor_->CreateProductVariant(org_, Variant(foreign_product, "Mug"));
  ASSERT_FALSE(create);
  EXPECT_EQ(create.error().message, "invalid product: record not found");

  auto get = processor_->GetProductVariantByID(org_, created->id);
  ASSERT_FALSE(get);
  EXPECT_EQ(get.error().message, "product variant not found: record not found");

  models::UpdateProductVariantRequest update;
  update.cost = 9;
  auto upd = processor_->UpdateProductVariant(org_, created->id, update);
  ASSERT_FALSE(upd);
  EXPECT_EQ(upd.error().message, "product variant not found: record not found");

  auto del = processor_->DeleteProductVariant(org_, created->id);
  ASSERT_FALSE(del);
  EXPECT_EQ(del.error().message, "product variant not found: record not found");
  // The one row is "Cup", made by its own organization: the refused create added nothing and the
  // refused delete removed nothing.
  EXPECT_EQ(tdb_.Count("SELECT count(*) FROM product_variants"), 1);

  // The list does not fail for a foreign product; it succeeds with no variants.
  auto list = processor_->GetProductVariantsByProductID(org_, foreign_product);
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->empty());
}

TEST_F(ProductVariantTest, ListAndDelete) {
  auto none = processor_->GetProductVariantsByProductID(org_, product_);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  // An unknown product gives the same empty list as a known product without variants, so an empty
  // answer does not prove that the product exists.
  auto unknown = processor_->GetProductVariantsByProductID(org_, util::Uuid::NewV4());
  ASSERT_TRUE(unknown);
  EXPECT_TRUE(unknown->empty());

  auto first = processor_->CreateProductVariant(org_, Variant(product_, "S"));
  auto second = processor_->CreateProductVariant(org_, Variant(product_, "M"));
  ASSERT_TRUE(first && second);
  auto list = processor_->GetProductVariantsByProductID(org_, product_);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  // "S" was created first and comes first, although "M" would lead in alphabetical order, so the
  // list is not sorted by name.
  EXPECT_EQ((*list)[0].name, "S");
  EXPECT_EQ((*list)[1].name, "M");

  ASSERT_TRUE(processor_->DeleteProductVariant(org_, first->id));
  auto gone = processor_->GetProductVariantByID(org_, first->id);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message, "product variant not found: record not found");
}

TEST_F(ProductVariantTest, UniqueIndexDecidesARaceWithTheSameMessage) {
  // Created before the clashing writer is installed, since afterwards its own insert would fail as
  // well.
  auto small = processor_->CreateProductVariant(org_, Variant(product_, "Small"));
  ASSERT_TRUE(small);
  // From here on every variant write finds its name taken by a concurrent writer, after the
  // name check passed.
  testing::AddClashingWriter(tdb_, "product_variants");

  // No "Large" is stored yet, so the processor's name check passes and the insert itself fails.
  // The index error must be turned into the message the check would have given.
  auto created = processor_->CreateProductVariant(org_, Variant(product_, "Large"));
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().message, "variant with name 'Large' already exists for this product");

  models::UpdateProductVariantRequest rename;
  rename.name = "Large";
  // The update takes the same path: the check lets the new name through and the index refuses the
  // write.
  auto clash = processor_->UpdateProductVariant(org_, small->id, rename);
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error().message, "variant with name 'Large' already exists for this product");
  // Only "Small" is left, so neither the failed writes nor the clashing ones leave a row behind.
  EXPECT_EQ(tdb_.Count("SELECT count(*) FROM product_variants"), 1);
}

TEST_F(ProductVariantTest, ServiceWritesEnvelopes) {
  const auto service = service::NewProductVariantService(*processor_);
  appcontext::ContextInfo ctx;
  ctx.OrganizationID = org_;

  // The helper's request is passed to the service unchanged; the organization travels separately
  // in the context.
  contract::CreateProductVariantRequest req = Variant(product_, "Large");
  contract::Response ok = service->CreateProductVariant(ctx, req);
  ASSERT_TRUE(ok.success);
  EXPECT_EQ(ok.data["name"], "Large");

  // A failure comes back inside the response rather than as an error value: the processor's
  // message becomes the cause, next to a code and the name of the service.
  contract::Response dup = service->CreateProductVariant(ctx, req);
  ASSERT_TRUE(dup.HasErrors());
  EXPECT_EQ(dup.errors->front().code, "900");
  EXPECT_EQ(dup.errors->front().entity, "product_variant_service");
  EXPECT_EQ(dup.errors->front().cause, "variant with name 'Large' already exists for this product");

  contract::Response list = service->GetProductVariantsByProductID(ctx, util::Uuid::NewV4());
  ASSERT_TRUE(list.success);
  // With no variants the data is an empty array, not null, so a client can loop over it without a
  // special case.
  EXPECT_TRUE(list.data.is_array());
  EXPECT_TRUE(list.data.empty());

  // The id leaves the service as JSON text and has to be parsed back before it can be used. Delete
  // answers with a message object instead of the removed record.
  contract::Response deleted = service->DeleteProductVariant(
      ctx, util::Uuid::Parse(ok.data["id"].get<std::string>()).value());
  ASSERT_TRUE(deleted.success);
  EXPECT_EQ(deleted.data, (contract::Json{{"message", "Product variant deleted successfully"}}));
}

}  // namespace
}  // namespace korvel::processor
