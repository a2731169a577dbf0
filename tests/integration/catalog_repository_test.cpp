// The category and product lookups that take an organization, against the real schema: each
// returns exactly the caller organization's rows, even where a row of another organization
// shares a name, SKU or category; name and SKU misses, the cost bound of the low-cost lookup,
// the active-flag update across organizations, and counts that agree with the lists.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "internal/repository/category_repository.h"
#include "internal/repository/product_repository.h"
#include "tests/support/seed.h"
#include "tests/support/test_database.h"

namespace korvel::repository {
namespace {

// Two organizations, A and B. B owns a category named like one of A's, a product named and
// SKU'd like one of A's, and a stray product filed under one of A's categories.
class CatalogRepositoryTest : public ::testing::Test {
 protected:
  // Members are set up in declaration order, so tdb_ exists before db_ is bound to it, and labels_
  // and clock_ are ready before the body calls the insert helpers. gtest builds a new fixture for
  // each test, so this seeding runs once per test. Organizations come first, then categories, then
  // products, because each step passes on the ids returned by the one before.
  CatalogRepositoryTest() : db_(tdb_.Db()) {
    org_a_ = InsertOrganization("Org A");
    org_b_ = InsertOrganization("Org B");
    drinks_a_ = InsertCategory(org_a_, "A/Drinks", "Drinks", "restaurant", "Cold drinks");
    snacks_a_ = InsertCategory(org_a_, "A/Snacks", "Snacks", "cafe", "Crisps and nuts");
    InsertCategory(org_a_, "A/Gifts", "Gifts", "retail", "Mugs");
    drinks_b_ = InsertCategory(org_b_, "B/Drinks", "Drinks", "restaurant", "Hot drinks");
    bakery_b_ = InsertCategory(org_b_, "B/Bakery", "Bakery", "cafe", "Bread");

    // The costs of A's products sit around the bound of 2 used later: Cola at 1.5 is below it, Tea
    // at 2 is exactly on it, Chips at 2.01 is just above, and Old Juice at 1 is cheap enough but
    // inactive. Changing one of these numbers changes what the low-cost cases prove.
    cola_a_ = InsertProduct(org_a_, drinks_a_, "A/Cola", "Cola", "C-1", "restaurant", 3, 1.5, true);
    InsertProduct(org_a_, drinks_a_, "A/Tea", "Tea", "T-1", "cafe", 2.5, 2, true);
    InsertProduct(org_a_, drinks_a_, "A/Old Juice", "Old Juice", "J-1", "restaurant", 4, 1, false);
    InsertProduct(org_a_, snacks_a_, "A/Chips", "Chips", "S-1", "restaurant", 5, 2.01, true);
    cola_b_ = InsertProduct(org_b_, drinks_b_, "B/Cola", "Cola", "C-1", "restaurant", 3, 0.5, true);
    InsertProduct(org_b_, bakery_b_, "B/Bun", "Bun", "B-1", "cafe", 1, 1, true);
    // The organization is B but the category is A's. A lookup that filtered by category alone
    // would hand this row to A, and one that took the organization from the category would hide it
    // from B.
    InsertProduct(org_b_, drinks_a_, "B/Stray", "Stray", "X-1", "restaurant", 1, 0.1, true);
  }

  // The id is made here rather than by the database, so it can be returned without reading the row
  // back.
  util::Uuid InsertOrganization(const std::string& name) {
    util::Uuid id = util::Uuid::NewV4();
    tdb_.Exec("INSERT INTO organizations (id, name, plan_type, created_at, updated_at) VALUES ('" +
              id.ToString() + "', '" + name + "', 'basic', now(), now())");
    return id;
  }

  // Rows get creation times one minute apart in insertion order, so lists have a known order.
  util::Time NextCreatedAt() {
    // The counter is raised before use, so the first row gets 00:01. Categories and products share
    // it: the five categories take minutes 1 to 5 and the seven products minutes 6 to 12.
    return *util::ParseDate("2024-01-01") + std::chrono::minutes(++clock_);
  }

  util::Uuid InsertCategory(const util::Uuid& org, const std::string& label,
                            const std::string& name, const std::string& business_type,
                            const std::string& description) {
    entities::Category category = testing::CategoryRow(org, name);
    category.description = description;
    category.business_type = business_type;
    // The chained assignment calls NextCreatedAt once, so both times are equal and the clock moves
    // one step per row. The fixed date in the past also leaves room for the later check that an
    // update raises updated_at.
    category.created_at = category.updated_at = NextCreatedAt();
    util::Uuid id = testing::Seed(tdb_, std::move(category)).id;
    // Names repeat across the organizations, so a test comparing names could not tell A's Drinks
    // from B's. The label keeps them apart and is stored under the id of the seeded row.
    labels_[id] = label;
    return id;
  }

  // Price comes before cost, and both are doubles, so swapped arguments would still compile. Cola
  // of A, for example, has price 3 and cost 1.5.
  util::Uuid InsertProduct(const util::Uuid& org, const util::Uuid& category,
                           const std::string& label, const std::string& name,
                           const std::string& sku, const std::string& business_type, double price,
                           double cost, bool active) {
    entities::Product product = testing::ProductRow(org, category, name, price, cost);
    product.sku = sku;
    product.business_type = business_type;
    product.is_active = active;
    product.created_at = product.updated_at = NextCreatedAt();
    util::Uuid id = testing::Seed(tdb_, std::move(product)).id;
    labels_[id] = label;
    return id;
  }

  // The labels of the rows, in the order returned; a row of unknown id shows as "?".
  template <class Row>
  std::vector<std::string> Labels(const std::vector<Row>& rows) const {
    std::vector<std::string> out;
    for (const auto& row : rows) {
      // The method is const, so it uses find; operator[] would not compile here, and on a mutable
      // map it would add an empty label for an unknown id.
      auto it = labels_.find(row.id);
      out.push_back(it == labels_.end() ? "?" : it->second);
    }
    return out;
  }

  // tdb_ has to stay above db_, which refers to what tdb_.Db() returns. Destruction runs in the
  // reverse order, so the reference and the repositories go before the database.
  testing::TestDatabase tdb_;
  db::Database& db_;
  const std::unique_ptr<repository::CategoryRepository> categories_ =
      repository::NewCategoryRepository();
  const std::unique_ptr<repository::ProductRepository> products_ =
      repository::NewProductRepository();
  // One map serves both categories and products, keyed by row id, which lets the same Labels
  // template work for either type.
  std::map<util::Uuid, std::string> labels_;
  int clock_ = 0;
  util::Uuid org_a_, org_b_;
  util::Uuid drinks_a_, snacks_a_, drinks_b_, bakery_b_;
  util::Uuid cola_a_, cola_b_;
};

using LabelList = std::vector<std::string>;
// This stands in a label list where a row's label would be. No fixture label has this text, so an
// expected miss cannot be confused with a returned row.
const std::string kNotFound = "not found";

TEST_F(CatalogRepositoryTest, CategoryLookupsStayInTheCallersOrganization) {
  using Rows = Result<std::vector<entities::Category>>;
  // A single-row lookup yields its one label, or kNotFound for the "record not found" error.
  auto one = [this](const Result<entities::Category>& found) -> Result<LabelList> {
    // Both the error kind and the exact message must match to count as a miss. Every other error
    // is passed on, so a broken query fails the case with its own message instead of passing as
    // "not found".
    if (!found) {
      if (found.error().IsNotFound() && found.error().message == "record not found") {
        return LabelList{kNotFound};
      }
      return Fail(found.error());
    }
    return Labels(std::vector<entities::Category>{*found});
  };
  // An empty list is a success here, so list cases that match nothing expect {}, while single-row
  // cases expect {kNotFound}.
  auto many = [this](const Rows& rows) -> Result<LabelList> {
    if (!rows) return Fail(rows.error());
    return Labels(*rows);
  };

  struct Case {
    std::string name;
    // Wrapping each call in a function gives lookups with different arguments and result types one
    // table. Nothing is queried while the table is built; the loop runs each lookup under its own
    // trace name.
    std::function<Result<LabelList>()> run;
    LabelList want;
  };
  // The lists are compared element by element, so the creation order is checked along with the
  // content: A's categories must come back as Drinks, Snacks, Gifts. The last case fixes that
  // names match by exact letter case, as "drinks" must not find "Drinks".
  const std::vector<Case> cases = {
      {"organization A",
       [&] { return many(categories_->GetByOrganization(db_, org_a_)); },
       {"A/Drinks", "A/Snacks", "A/Gifts"}},
      {"organization B",
       [&] { return many(categories_->GetByOrganization(db_, org_b_)); },
       {"B/Drinks", "B/Bakery"}},
      {"organization without categories",
       [&] { return many(categories_->GetByOrganization(db_, util::Uuid::NewV4())); },
       {}},
      {"business type of A",
       [&] { return many(categories_->GetByBusinessType(db_, org_a_, "cafe")); },
       {"A/Snacks"}},
      {"business type of B",
       [&] { return many(categories_->GetByBusinessType(db_, org_b_, "cafe")); },
       {"B/Bakery"}},
      {"business type only another organization has",
       [&] { return many(categories_->GetByBusinessType(db_, org_b_, "retail")); },
       {}},
      {"shared name from A",
       [&] { return one(categories_->GetByName(db_, org_a_, "Drinks")); },
       {"A/Drinks"}},
      {"shared name from B",
       [&] { return one(categories_->GetByName(db_, org_b_, "Drinks")); },
       {"B/Drinks"}},
      {"name of another organization",
       [&] { return one(categories_->GetByName(db_, org_b_, "Snacks")); },
       {kNotFound}},
      {"name in another letter case",
       [&] { return one(categories_->GetByName(db_, org_a_, "drinks")); },
       {kNotFound}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = c.run();
    // The assertion has to stop the test, because the next line dereferences the result. A wrong
    // list is only an EXPECT, so the remaining cases still run.
    ASSERT_TRUE(got) << got.error().message;
    EXPECT_EQ(*got, c.want);
  }

  // Count agrees with the total of List for the same filter, also when the page is shorter.
  struct CountCase {
    std::string name;
    CategoryListFilter filter;
    int64_t want;
  };
  // The filter fields are filled by position: organization, business type, search. "DR" finds B's
  // "Drinks", so the search ignores letter case. "bread" occurs only in the description of B's
  // Bakery, so the same search from A must count 0.
  const std::vector<CountCase> counts = {
      {"all of A", {org_a_, std::nullopt, std::nullopt}, 3},
      {"all of B", {org_b_, std::nullopt, std::nullopt}, 2},
      {"business type", {org_a_, "restaurant", std::nullopt}, 1},
      {"search in name or description", {org_b_, std::nullopt, "DR"}, 1},
      {"search matching only another organization", {org_a_, std::nullopt, "bread"}, 0},
  };
  for (const auto& c : counts) {
    SCOPED_TRACE(c.name);
    auto counted = categories_->Count(db_, c.filter);
    ASSERT_TRUE(counted) << counted.error().message;
    // The limit of 1 keeps the page shorter than the total. For all of A the page has room for one
    // category while the total must be 3, so a total taken from the page length would fail.
    auto listed = categories_->List(db_, c.filter, 1, 0);
    ASSERT_TRUE(listed) << listed.error().message;
    EXPECT_EQ(*counted, c.want);
    EXPECT_EQ(*counted, listed->second);
  }
}

TEST_F(CatalogRepositoryTest, ProductLookupsStayInTheCallersOrganization) {
  // The same rule as for categories: only the exact "record not found" error becomes kNotFound,
  // and others surface as failures.
  auto one = [this](const Result<entities::Product>& found) -> Result<LabelList> {
    if (!found) {
      if (found.error().IsNotFound() && found.error().message == "record not found") {
        return LabelList{kNotFound};
      }
      return Fail(found.error());
    }
    return Labels(std::vector<entities::Product>{*found});
  };
  auto many = [this](const Result<std::vector<entities::Product>>& rows) -> Result<LabelList> {
    if (!rows) return Fail(rows.error());
    return Labels(*rows);
  };

  struct Case {
    std::string name;
    std::function<Result<LabelList>()> run;
    LabelList want;
  };
  // drinks_a_ holds products of both organizations, so the category cases pass only if
  // organization and category are applied together: A gets three rows, B only its stray. Old
  // Juice, being inactive, appears in the plain lookups but not in the active or low-cost ones.
  // With the bound 1.49 just under Cola's 1.5, the only product of A that is cheap enough is Old
  // Juice, so the result is empty.
  const std::vector<Case> cases = {
      {"organization A",
       [&] { return many(products_->GetByOrganization(db_, org_a_)); },
       {"A/Cola", "A/Tea", "A/Old Juice", "A/Chips"}},
      {"organization B",
       [&] { return many(products_->GetByOrganization(db_, org_b_)); },
       {"B/Cola", "B/Bun", "B/Stray"}},
      {"category of A from A",
       [&] { return many(products_->GetByCategory(db_, org_a_, drinks_a_)); },
       {"A/Cola", "A/Tea", "A/Old Juice"}},
      {"category of A from B",
       [&] { return many(products_->GetByCategory(db_, org_b_, drinks_a_)); },
       {"B/Stray"}},
      {"category of B from A",
       [&] { return many(products_->GetByCategory(db_, org_a_, drinks_b_)); },
       {}},
      {"active in category of A from A",
       [&] { return many(products_->GetActiveByCategoryID(db_, org_a_, drinks_a_)); },
       {"A/Cola", "A/Tea"}},
      {"active in category of A from B",
       [&] { return many(products_->GetActiveByCategoryID(db_, org_b_, drinks_a_)); },
       {"B/Stray"}},
      {"active in category of B from A",
       [&] { return many(products_->GetActiveByCategoryID(db_, org_a_, bakery_b_)); },
       {}},
      {"business type of A",
       [&] { return many(products_->GetByBusinessType(db_, org_a_, "restaurant")); },
       {"A/Cola", "A/Old Juice", "A/Chips"}},
      {"business type of B",
       [&] { return many(products_->GetByBusinessType(db_, org_b_, "cafe")); },
       {"B/Bun"}},
      {"cost bound included, inactive and dearer left out",
       [&] { return many(products_->GetLowCostProducts(db_, org_a_, 2)); },
       {"A/Cola", "A/Tea"}},
      {"cost bound of B",
       [&] { return many(products_->GetLowCostProducts(db_, org_b_, 2)); },
       {"B/Cola", "B/Bun", "B/Stray"}},
      {"cost bound below every active product of A",
       [&] { return many(products_->GetLowCostProducts(db_, org_a_, 1.49)); },
       {}},
      {"shared SKU from A",
       [&] { return one(products_->GetBySKU(db_, org_a_, "C-1")); },
       {"A/Cola"}},
      {"shared SKU from B",
       [&] { return one(products_->GetBySKU(db_, org_b_, "C-1")); },
       {"B/Cola"}},
      {"SKU of another organization",
       [&] { return one(products_->GetBySKU(db_, org_b_, "T-1")); },
       {kNotFound}},
      {"shared name from A",
       [&] { return one(products_->GetByName(db_, org_a_, "Cola")); },
       {"A/Cola"}},
      {"shared name from B",
       [&] { return one(products_->GetByName(db_, org_b_, "Cola")); },
       {"B/Cola"}},
      {"name of another organization",
       [&] { return one(products_->GetByName(db_, org_a_, "Bun")); },
       {kNotFound}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = c.run();
    ASSERT_TRUE(got) << got.error().message;
    EXPECT_EQ(*got, c.want);
  }

  // Count agrees with the total of List for the same filter, also when the page is shorter.
  struct CountCase {
    std::string name;
    ProductListFilter filter;
    int64_t want;
  };
  // Only the organization is set, and the other criteria keep their defaults. The blocks below
  // then set the fields they need by name, which is why the table is not const.
  auto filter = [](const util::Uuid& org) {
    ProductListFilter f;
    f.organization_id = org;
    return f;
  };
  std::vector<CountCase> counts = {
      {"all of A", filter(org_a_), 4},
      {"all of B", filter(org_b_), 3},
  };
  {
    // Of A's three drinks, Cola and Tea are active and Old Juice is not, which leaves 2. B's stray
    // is active in the same category and would make it 3 if the organization were ignored.
    CountCase c{"active in category", filter(org_a_), 2};
    c.filter.category_id = drinks_a_;
    c.filter.is_active = true;
    counts.push_back(c);
  }
  {
    CountCase c{"category of A from B", filter(org_b_), 1};
    c.filter.category_id = drinks_a_;
    counts.push_back(c);
  }
  {
    // A's restaurant products cost 3 (Cola), 4 (Old Juice) and 5 (Chips). The range 3 to 4 must
    // include both ends to give 2. Tea is out by its type as well as by its price of 2.5.
    CountCase c{"business type and price range", filter(org_a_), 2};
    c.filter.business_type = "restaurant";
    c.filter.price_min = 3;
    c.filter.price_max = 4;
    counts.push_back(c);
  }
  {
    // The lower-case "c-" must match the SKU "C-1" of B's Cola. None of B's product names contains
    // it, so the hit can only come through the SKU, and A's product with the same SKU must not be
    // counted.
    CountCase c{"search in SKU", filter(org_b_), 1};
    c.filter.search = "c-";
    counts.push_back(c);
  }
  for (const auto& c : counts) {
    SCOPED_TRACE(c.name);
    auto counted = products_->Count(db_, c.filter);
    ASSERT_TRUE(counted) << counted.error().message;
    auto listed = products_->List(db_, c.filter, 1, 0);
    ASSERT_TRUE(listed) << listed.error().message;
    EXPECT_EQ(*counted, c.want);
    EXPECT_EQ(*counted, listed->second);
  }
}

// Without filters the list runs its own statements, with filters the general ones; filters that
// match every row must give the same page and total, in creation order, on every page, each
// product with its variants in creation order (variants never count as rows of the page).
TEST_F(CatalogRepositoryTest, ProductListWithoutFiltersAgreesWithMatchingFilters) {
  // Tea has two variants, Old Juice one, inserted out of their creation order.
  auto add_variant = [&](const util::Uuid& product, const std::string& name, int minute) {
    // The minute argument sets created_at, independent of the order of the calls. The ids are
    // random, so sorting by id would not give a dependable order either.
    tdb_.Exec(
        "INSERT INTO product_variants (id, product_id, name, created_at, updated_at) VALUES ('" +
        util::Uuid::NewV4().ToString() + "', '" + product.ToString() + "', '" + name +
        "', timestamptz '2024-02-01 00:00:00+00' + interval '" + std::to_string(minute) +
        " minutes', now())");
  };
  // The fixture keeps ids only for the two Colas, so these products are looked up by name.
  auto tea = products_->GetByName(db_, org_a_, "Tea");
  auto juice = products_->GetByName(db_, org_a_, "Old Juice");
  ASSERT_TRUE(tea && juice);
  // Large goes in first but is dated a minute after Small, so the expected line is "Tea: Small
  // Large". A list in insertion order would read "Large Small".
  add_variant(tea->id, "Large", 2);
  add_variant(tea->id, "Small", 1);
  add_variant(juice->id, "Bottle", 3);
  // "name: variant, variant" per product of the page, in order.
  auto with_variants = [&](const std::vector<entities::Product>& products) {
    LabelList out;
    for (const auto& product : products) {
      std::string line = product.name + ":";
      // Each variant brings its own leading space, so a product without variants ends at the
      // colon, as in "Chips:".
      for (const auto& v : product.ProductVariants) line += " " + v.name;
      out.push_back(line);
    }
    return out;
  };

  auto without_filters = [](const util::Uuid& org) {
    ProductListFilter f;
    f.organization_id = org;
    return f;
  };
  // Every fixture product costs at least 1, so a minimum price of 0 excludes none of them, yet the
  // filter now has criteria set. Raising a fixture price is harmless here; a negative one would
  // break the match.
  auto matching_everything = [&](const util::Uuid& org) {
    ProductListFilter f = without_filters(org);
    f.price_min = 0;
    f.search = "";
    return f;
  };
  struct Case {
    std::string name;
    util::Uuid organization;
    int64_t limit;
    int64_t offset;
    LabelList want;
    int64_t total;
  };
  // Limit 2 at offset 1 must give Tea and Old Juice. If the limit counted rows joined with
  // variants, Tea's two variants would fill the page alone. At offsets 4 and 40 the page is empty
  // but the total stays 4, so it cannot be read from the returned rows.
  const std::vector<Case> cases = {
      {"whole list of A", org_a_, 10, 0, {"A/Cola", "A/Tea", "A/Old Juice", "A/Chips"}, 4},
      {"page of products with variants", org_a_, 2, 1, {"A/Tea", "A/Old Juice"}, 4},
      {"first page", org_a_, 2, 0, {"A/Cola", "A/Tea"}, 4},
      {"last full page", org_a_, 2, 2, {"A/Old Juice", "A/Chips"}, 4},
      {"last short page", org_a_, 3, 3, {"A/Chips"}, 4},
      {"offset at the end", org_a_, 2, 4, {}, 4},
      {"offset past the end", org_a_, 2, 40, {}, 4},
      {"organization B", org_b_, 10, 0, {"B/Cola", "B/Bun", "B/Stray"}, 3},
      {"organization without products", util::Uuid::NewV4(), 10, 0, {}, 0},
  };
  for (const auto& c : cases) {
    // Each case runs twice with the same expectations, once per filter, so the two ways of listing
    // are held to one answer and not merely compared with each other.
    for (const auto& [variant, filter] :
         {std::pair{"without filters", without_filters(c.organization)},
          std::pair{"matching filters", matching_everything(c.organization)}}) {
      SCOPED_TRACE(c.name + ", " + variant);
      auto listed = products_->List(db_, filter, c.limit, c.offset);
      ASSERT_TRUE(listed) << listed.error().message;
      EXPECT_EQ(Labels(listed->first), c.want);
      EXPECT_EQ(listed->second, c.total);
      // Variants are spelled out for one case only, the whole list of A. The organization is part
      // of the condition because B's list uses the same limit and offset.
      if (c.organization == org_a_ && c.limit == 10 && c.offset == 0) {
        EXPECT_EQ(with_variants(listed->first),
                  (LabelList{"Cola:", "Tea: Small Large", "Old Juice: Bottle", "Chips:"}));
      }
      // Count takes no limit or offset, so it must equal the total on every page, including the
      // empty ones.
      auto counted = products_->Count(db_, filter);
      ASSERT_TRUE(counted) << counted.error().message;
      EXPECT_EQ(*counted, c.total);
    }
  }
}

TEST_F(CatalogRepositoryTest, ActiveStatusChangesOnlyTheCallersProduct) {
  // Both Colas are read before any update, so that their updated_at values can be compared
  // afterwards.
  auto before_a = products_->GetByID(db_, cola_a_);
  ASSERT_TRUE(before_a);
  auto before_b = products_->GetByID(db_, cola_b_);
  ASSERT_TRUE(before_b);

  struct Case {
    std::string name;
    util::Uuid organization;
    util::Uuid product;
    bool ok;
  };
  // The order matters: the two refused updates run while A's Cola is still active, and the check
  // that it stayed active would fail if the successful one came first.
  const std::vector<Case> cases = {
      {"product of another organization", org_b_, cola_a_, false},
      {"unknown product", org_a_, util::Uuid::NewV4(), false},
      {"own product", org_a_, cola_a_, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case writes false to a product that starts out active, so a write reaching the wrong
    // row would show as a flipped flag.
    auto done = products_->UpdateActiveStatus(db_, c.organization, c.product, false);
    if (c.ok) {
      EXPECT_TRUE(done) << done.error().message;
    } else {
      ASSERT_FALSE(done);
      EXPECT_TRUE(done.error().IsNotFound());
      EXPECT_EQ(done.error().message, "record not found");
      // A's Cola is read again even when the case names an unknown product: a refused call must
      // leave the flag and updated_at alone, not just return an error.
      auto still = products_->GetByID(db_, cola_a_);
      ASSERT_TRUE(still);
      EXPECT_TRUE(still->is_active);
      EXPECT_EQ(still->updated_at, before_a->updated_at);
    }
  }

  auto after_a = products_->GetByID(db_, cola_a_);
  ASSERT_TRUE(after_a);
  EXPECT_FALSE(after_a->is_active);
  EXPECT_GT(after_a->updated_at, before_a->updated_at);
  // Name and price are compared to show that the update left other columns as they were.
  EXPECT_EQ(after_a->name, "Cola");
  EXPECT_EQ(after_a->price, 3);

  // B's Cola shares its name and SKU with the product just switched off, so its unchanged flag and
  // time show that the update did not reach it.
  auto after_b = products_->GetByID(db_, cola_b_);
  ASSERT_TRUE(after_b);
  EXPECT_TRUE(after_b->is_active);
  EXPECT_EQ(after_b->updated_at, before_b->updated_at);

  // Turning it back on is the same single-column write.
  ASSERT_TRUE(products_->UpdateActiveStatus(db_, org_a_, cola_a_, true));
  // The row is read back, since success of the call alone does not show which value was stored.
  auto again = products_->GetByID(db_, cola_a_);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->is_active);
}

}  // namespace
}  // namespace korvel::repository
