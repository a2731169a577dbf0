// The stock-change rule and the other stock-record operations that no route reaches, on a real
// database: the rule inside a caller's transaction, set, bulk changes and the stock value.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "internal/entities/entities.h"
#include "internal/repository/inventory_repository.h"
#include "tests/support/seed.h"
#include "tests/support/test_database.h"

namespace korvel {
namespace {

class InventoryRepositoryTest : public ::testing::Test {
 protected:
  InventoryRepositoryTest() {
    db_.Exec("INSERT INTO outlets (id, organization_id, name, created_at, updated_at) VALUES ('" +
             outlet_.ToString() + "', '" + org_.ToString() + "', 'Front', now(), now())");
    category_ = testing::Seed(db_, testing::CategoryRow(org_, "Drinks")).id;
    tea_ = testing::Seed(db_, testing::ProductRow(org_, category_, "P1.25", 3, 1.25)).id;
    cola_ = testing::Seed(db_, testing::ProductRow(org_, category_, "P0.50", 3, 0.5)).id;
  }

  int64_t Quantity(const util::Uuid& product) {
    return db_.Count("SELECT quantity FROM inventory WHERE product_id = '" + product.ToString() +
                     "' AND outlet_id = '" + outlet_.ToString() + "'");
  }
  int64_t Records(const util::Uuid& product) {
    return db_.Count("SELECT count(*) FROM inventory WHERE product_id = '" + product.ToString() +
                     "'");
  }

  testing::TestDatabase db_;
  const std::unique_ptr<repository::InventoryRepository> repo_ =
      repository::NewInventoryRepository();
  util::Uuid org_ = util::Uuid::NewV4();
  util::Uuid outlet_ = util::Uuid::NewV4();
  util::Uuid category_ = util::Uuid::NewV4();
  util::Uuid tea_ = util::Uuid::NewV4();
  util::Uuid cola_ = util::Uuid::NewV4();
};

TEST_F(InventoryRepositoryTest, StockChangeInsideTheCallersTransaction) {
  // First change of a product: the record is created at 0, then changed; the floor applies.
  auto sale = db_.Db().InTransaction([&](db::Tx& tx) -> Result<repository::StockChange> {
    return repo_->AdjustQuantity(tx, tea_, outlet_, -5);
  });
  ASSERT_TRUE(sale) << sale.error().message;
  EXPECT_EQ(sale->previous_quantity, 0);
  EXPECT_EQ(sale->new_quantity, 0);
  EXPECT_EQ(sale->inventory.reorder_level, 0);
  EXPECT_EQ(Records(tea_), 1);

  auto refund = db_.Db().InTransaction([&](db::Tx& tx) -> Result<repository::StockChange> {
    return repo_->AdjustQuantity(tx, tea_, outlet_, 7);
  });
  ASSERT_TRUE(refund);
  EXPECT_EQ(refund->previous_quantity, 0);
  EXPECT_EQ(refund->new_quantity, 7);
  EXPECT_EQ(refund->inventory.id, sale->inventory.id);

  // A caller whose transaction fails later takes the change back, and a record created on the
  // way disappears with it.
  auto failed = db_.Db().RunInTransaction([&](db::Executor& ex) -> Status {
    auto out = repo_->AdjustQuantity(ex, tea_, outlet_, -3);
    if (!out) return Fail(out.error());
    EXPECT_EQ(out->previous_quantity, 7);
    EXPECT_EQ(out->new_quantity, 4);
    auto created = repo_->AdjustQuantity(ex, cola_, outlet_, 2);
    if (!created) return Fail(created.error());
    return Fail("payment insert failed");
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(Quantity(tea_), 7);
  EXPECT_EQ(Records(cola_), 0);

  // On the pool each statement commits on its own; the rule still answers the change.
  auto own = repo_->AdjustQuantity(db_.Db(), tea_, outlet_, -2);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->previous_quantity, 7);
  EXPECT_EQ(own->inventory.quantity, 5);
}

TEST_F(InventoryRepositoryTest, SetBulkAndValue) {
  db::Database& pool = db_.Db();
  EXPECT_DOUBLE_EQ(repo_->GetTotalValueByOutlet(pool, outlet_).value(), 0);

  auto set =
      pool.InTransaction([&](db::Tx& tx) { return repo_->SetQuantity(tx, tea_, outlet_, 8); });
  ASSERT_TRUE(set) << set.error().message;
  EXPECT_EQ(set->quantity, 8);
  EXPECT_EQ(repo_->SetQuantity(pool, tea_, outlet_, -4).value().quantity, 0);
  ASSERT_TRUE(repo_->SetQuantity(pool, tea_, outlet_, 8));

  auto bulk = [&](const std::map<util::Uuid, int64_t>& deltas) {
    return pool.RunInTransaction(
        [&](db::Executor& ex) { return repo_->BulkAdjustQuantity(ex, deltas, outlet_); });
  };
  ASSERT_TRUE(bulk({{tea_, -10}, {cola_, 6}}));
  EXPECT_EQ(Quantity(tea_), 0);
  EXPECT_EQ(Quantity(cola_), 6);
  ASSERT_TRUE(bulk({{tea_, 4}, {cola_, -1}}));
  EXPECT_EQ(Quantity(tea_), 4);
  EXPECT_EQ(Quantity(cola_), 5);
  // 4 x 1.25 + 5 x 0.50
  EXPECT_DOUBLE_EQ(repo_->GetTotalValueByOutlet(pool, outlet_).value(), 7.5);

  auto by_product = repo_->GetByProduct(pool, tea_);
  ASSERT_TRUE(by_product);
  ASSERT_EQ(by_product->size(), 1u);
  ASSERT_TRUE((*by_product)[0].Outlet);
  EXPECT_EQ((*by_product)[0].Outlet->name, "Front");
  auto by_outlet = repo_->GetByOutlet(pool, outlet_);
  ASSERT_TRUE(by_outlet);
  ASSERT_EQ(by_outlet->size(), 2u);
  for (const auto& r : *by_outlet) {
    ASSERT_TRUE(r.Product);
    ASSERT_TRUE(r.Product->Category);
    EXPECT_EQ(r.Product->Category->name, "Drinks");
  }
}

// Many changes at once follow the rule of one change each, in the order given: a missing
// record is created at 0, a product named twice changes twice, and nothing goes below 0.
TEST_F(InventoryRepositoryTest, ChangesOfManyProductsAtOnce) {
  db::Database& pool = db_.Db();
  ASSERT_TRUE(repo_->SetQuantity(pool, tea_, outlet_, 5));
  using Changes = std::vector<std::pair<util::Uuid, int64_t>>;
  struct Step {
    const char* name;
    Changes changes;
    std::vector<std::pair<int64_t, int64_t>> answers;  // previous, new
    int64_t tea;
    int64_t cola;
  };
  const Step steps[] = {
      {"tea kept, cola created", {{tea_, -2}, {cola_, 3}}, {{5, 3}, {0, 3}}, 3, 3},
      {"tea twice", {{cola_, -1}, {tea_, -2}, {tea_, -2}}, {{3, 2}, {3, 1}, {1, 0}}, 0, 2},
      {"floor at 0", {{cola_, -9}, {tea_, 4}}, {{2, 0}, {0, 4}}, 4, 0},
      {"nothing", {}, {}, 4, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    auto done = pool.InTransaction(
        [&](db::Tx& tx) { return repo_->AdjustQuantities(tx, outlet_, step.changes); });
    ASSERT_TRUE(done) << done.error().message;
    ASSERT_EQ(done->size(), step.answers.size());
    for (size_t i = 0; i < step.answers.size(); ++i) {
      EXPECT_EQ((*done)[i].previous_quantity, step.answers[i].first) << i;
      EXPECT_EQ((*done)[i].new_quantity, step.answers[i].second) << i;
      EXPECT_EQ((*done)[i].inventory.product_id, step.changes[i].first) << i;
    }
    EXPECT_EQ(Quantity(tea_), step.tea);
    EXPECT_EQ(Quantity(cola_), step.cola);
  }
  EXPECT_EQ(Records(cola_), 1);

  // A failure later in the caller's transaction takes every change back.
  auto failed = pool.RunInTransaction([&](db::Executor& ex) -> Status {
    KORVEL_CHECK(repo_->AdjustQuantities(ex, outlet_, {{tea_, -1}, {cola_, 5}}));
    return Fail("ledger insert failed");
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(Quantity(tea_), 4);
  EXPECT_EQ(Quantity(cola_), 0);
}

}  // namespace
}  // namespace korvel
