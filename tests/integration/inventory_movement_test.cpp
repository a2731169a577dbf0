// The stock ledger repository on a real database: inserts on their own and inside a caller's
// transaction, every query with its filters, relations and the newest-first order.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "internal/constants/enums.h"
#include "internal/entities/entities.h"
#include "internal/repository/inventory_movement_repository.h"
#include "tests/support/seed.h"
#include "tests/support/test_database.h"

namespace korvel {
namespace {

using std::chrono::hours;
using std::chrono::microseconds;

// The constructor writes the parent rows a movement can point at, Row builds a movement in memory,
// Store writes it, and IDs reduces a result to what the assertions compare. GoogleTest builds a
// new fixture for each test, so the ids differ from test to test.
class InventoryMovementRepositoryTest : public ::testing::Test {
 protected:
  // The member initializers have run before this body, so the ids put into the SQL are already
  // drawn. Parents are written before the rows that name them: organization, outlets, category,
  // products, user.
  InventoryMovementRepositoryTest() {
    db_.Exec("INSERT INTO organizations (id, name, plan_type, created_at, updated_at) VALUES ('" +
             org_.ToString() + "', 'Org', 'basic', now(), now())");
    db_.Exec("INSERT INTO outlets (id, organization_id, name, created_at, updated_at) VALUES ('" +
             outlet_.ToString() + "', '" + org_.ToString() + "', 'Front', now(), now()), ('" +
             back_outlet_.ToString() + "', '" + org_.ToString() + "', 'Back', now(), now())");
    // The id Seed hands back replaces the one drawn in the member initializer, so from here on
    // category_, tea_ and cola_ name stored rows.
    category_ = testing::Seed(db_, testing::CategoryRow(org_, "Drinks")).id;
    tea_ = testing::Seed(db_, testing::ProductRow(org_, category_, "Green Tea", 3)).id;
    cola_ = testing::Seed(db_, testing::ProductRow(org_, category_, "Cola", 3)).id;
    db_.Exec(
        "INSERT INTO users (id, organization_id, name, email, password_hash, role, created_at, "
        "updated_at) VALUES ('" +
        user_.ToString() + "', '" + org_.ToString() +
        "', 'Ann', 'ann@example.com', 'x', 'admin', now(), now())");
  }

  // A sale or refund row of `product` at `outlet`, written `age` before the base time.
  entities::InventoryMovement Row(const util::Uuid& product, const util::Uuid& outlet,
                                  const char* type, int64_t quantity, hours age) {
    // The id is left alone here; tests read it from the struct once Create has run.
    entities::InventoryMovement m;
    m.organization_id = org_;
    m.outlet_id = outlet;
    m.product_id = product;
    m.movement_type = type;
    m.quantity = quantity;
    // The balance after the movement is fixed at 10 and the one before is worked back from it: a
    // quantity of -3 gives 13 before, and 13 + -3 = 10.
    m.new_quantity = 10;
    m.previous_quantity = 10 - quantity;
    m.unit_cost = 1.5;
    // The cost uses the size of the movement without its sign, so 3 units sold and 3 units
    // refunded both come to 4.5.
    m.total_cost = 1.5 * static_cast<double>(quantity < 0 ? -quantity : quantity);
    // Wrapping `type` in std::string makes this a comparison of text. Whatever is not a sale, an
    // adjustment included, gets the refund reference and reason below.
    const bool sale = std::string(type) == constants::kMovementSale;
    m.reference_type = sale ? constants::kReferencePayment : constants::kReferenceRefund;
    // Sales and refunds carry the same reference id, so in GetByReference only the reference type
    // can tell them apart.
    m.reference_id = payment_;
    m.order_id = order_;
    m.payment_id = payment_;
    m.user_id = user_;
    m.reason = sale ? "Sale from order payment" : "Refund: damaged box";
    m.notes = "Order: ORD-1, Payment: " + payment_.ToString();
    m.metadata = entities::Metadata(nlohmann::json{{"order_item_id", "item-1"}});
    m.created_at = base_ - age;
    return m;
  }

  entities::InventoryMovement Store(entities::InventoryMovement m) {
    // Create works on this local `m`, so the returned copy has what Create wrote into it, such as
    // the id. EXPECT is used because ASSERT macros can only leave functions that return void;
    // after a failure the test goes on with the struct as it stands.
    auto created = repo_->Create(db_.Db(), m);
    EXPECT_TRUE(created) << created.error().message;
    return m;
  }

  // The order of the rows is kept, so comparing the result with an expected list checks the sort
  // order as well as which rows were found.
  static std::vector<util::Uuid> IDs(const std::vector<entities::InventoryMovement>& rows) {
    std::vector<util::Uuid> ids;
    for (const auto& r : rows) ids.push_back(r.id);
    return ids;
  }

  testing::TestDatabase db_;
  const std::unique_ptr<repository::InventoryMovementRepository> repo_ =
      repository::NewInventoryMovementRepository();
  util::Uuid org_ = util::Uuid::NewV4();
  util::Uuid outlet_ = util::Uuid::NewV4();
  util::Uuid back_outlet_ = util::Uuid::NewV4();
  util::Uuid category_ = util::Uuid::NewV4();
  util::Uuid tea_ = util::Uuid::NewV4();
  util::Uuid cola_ = util::Uuid::NewV4();
  util::Uuid user_ = util::Uuid::NewV4();
  // Nothing inserts an order or a payment with these ids. Movements still carry them, which lets
  // the tests look up by id and also see relations that cannot be loaded.
  util::Uuid order_ = util::Uuid::NewV4();
  util::Uuid payment_ = util::Uuid::NewV4();
  // Midday, so that whole-day bounds fall on known sides of the rows.
  util::Time base_ = std::chrono::floor<std::chrono::days>(util::Now()) + hours(12);
};

TEST_F(InventoryMovementRepositoryTest, CreateStoresEveryColumnAndTheTransactionDecides) {
  // The values are checked on a second read by id, so they come from the table and not from the
  // struct that went into Create.
  entities::InventoryMovement stored = Store(Row(tea_, outlet_, "sale", -3, hours(0)));
  EXPECT_FALSE(stored.id.IsNil());
  auto read = repo_->GetByID(db_.Db(), stored.id);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->movement_type, "sale");
  EXPECT_EQ(read->quantity, -3);
  EXPECT_EQ(read->previous_quantity + read->quantity, read->new_quantity);
  EXPECT_DOUBLE_EQ(read->total_cost, 4.5);
  EXPECT_EQ(read->reference_type, "payment");
  EXPECT_EQ(read->reference_id, payment_);
  EXPECT_EQ(read->metadata.ToJsonValue(), (nlohmann::json{{"order_item_id", "item-1"}}));
  // base_ is a whole hour, so it has nothing finer than the microseconds a PostgreSQL timestamp
  // keeps and compares equal after the round trip.
  EXPECT_EQ(read->created_at, base_);
  EXPECT_EQ(read->GetMovementDescription(), "Sale");

  // A row written in a transaction that rolls back is gone with it; a committed one stays.
  entities::InventoryMovement rolled = Row(cola_, outlet_, "refund", 1, hours(1));
  // The insert succeeds and only then does the lambda return a failure, so the missing row below
  // shows the rollback and not a refused insert.
  auto failed = db_.Db().RunInTransaction([&](db::Executor& ex) -> Status {
    if (auto s = repo_->Create(ex, rolled); !s) return s;
    return Fail("stock change failed");
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(repo_->GetByID(db_.Db(), rolled.id).error().message, "record not found");

  entities::InventoryMovement kept = Row(cola_, outlet_, "refund", 1, hours(1));
  ASSERT_TRUE(db_.Db().RunInTransaction(
      [&](db::Executor& ex) -> Status { return repo_->Create(ex, kept); }));
  EXPECT_TRUE(repo_->GetByID(db_.Db(), kept.id));

  // Absent optional columns stay absent; an absent metadata takes the column default.
  entities::InventoryMovement bare = Row(cola_, outlet_, "adjustment", 2, hours(2));
  // Row fills these fields for every movement type, so a row without references has to clear them
  // by hand.
  bare.reference_type.reset();
  bare.reference_id.reset();
  bare.order_id.reset();
  bare.payment_id.reset();
  bare.reason.reset();
  bare.notes.reset();
  bare.metadata = entities::Metadata();
  bare = Store(bare);
  // `bare` is now the struct Store handed back, so these checks look at what Create left in it,
  // without another read by id.
  EXPECT_FALSE(bare.reference_type);
  EXPECT_FALSE(bare.order_id);
  EXPECT_EQ(bare.metadata.ToJsonValue(), nlohmann::json::object());
}

TEST_F(InventoryMovementRepositoryTest, GetWithRelationsLoadsTheRelatedRecords) {
  entities::InventoryMovement stored = Store(Row(tea_, outlet_, "sale", -1, hours(0)));
  auto read = repo_->GetWithRelations(db_.Db(), stored.id);
  ASSERT_TRUE(read) << read.error().message;
  // ASSERT ends the test when a relation is missing, before the next line would dereference it.
  ASSERT_TRUE(read->Organization);
  EXPECT_EQ(read->Organization->id, org_);
  ASSERT_TRUE(read->Outlet);
  EXPECT_EQ(read->Outlet->name, "Front");
  ASSERT_TRUE(read->Product);
  EXPECT_EQ(read->Product->name, "Green Tea");
  // The category hangs on the product, one level deeper than the other relations.
  ASSERT_TRUE(read->Product->Category);
  EXPECT_EQ(read->Product->Category->name, "Drinks");
  ASSERT_TRUE(read->User);
  EXPECT_EQ(read->User->name, "Ann");
  // The order and payment of this row do not exist.
  EXPECT_FALSE(read->Order);
  EXPECT_FALSE(read->Payment);
  // An unknown movement is an error, whereas a relation that cannot be found merely stays empty.
  EXPECT_EQ(repo_->GetWithRelations(db_.Db(), util::Uuid::NewV4()).error().message,
            "record not found");
}

TEST_F(InventoryMovementRepositoryTest, ListFiltersCountAndOrderNewestFirst) {
  // With base_ at 12:00 these four fall at 11:00 today, 06:00 yesterday (30 hours back), 10:00 two
  // days ago (50 hours back) and 12:00 today. They are stored out of time order, so insertion
  // order cannot pass for newest first.
  auto tea_sale = Store(Row(tea_, outlet_, "sale", -2, hours(1)));
  auto tea_refund = Store(Row(tea_, outlet_, "refund", 1, hours(30)));
  auto cola_sale = Store(Row(cola_, back_outlet_, "sale", -4, hours(50)));
  auto newest = Store(Row(cola_, outlet_, "sale", -1, hours(0)));
  // A row of another organization, and a row whose product no longer exists.
  auto foreign = Row(tea_, outlet_, "sale", -1, hours(0));
  // Outlet and product match those of tea_sale, so it takes the organization filter to keep this
  // row out of the cases. It is the sixth row in the count without filters further down.
  foreign.organization_id = util::Uuid::NewV4();
  foreign = Store(foreign);
  // The random product id names no product. At 2 hours the row sorts between tea_sale and
  // tea_refund.
  auto orphan = Row(util::Uuid::NewV4(), outlet_, "sale", -1, hours(2));
  orphan = Store(orphan);

  using Filters = repository::InventoryMovementFilters;
  // The organization's rows narrowed by `narrow`.
  auto in_org = [&](const std::function<void(Filters&)>& narrow) {
    Filters f;
    f.organization_id = org_;
    narrow(f);
    return f;
  };
  // Midnight UTC of base_'s day: the orphan at 10:00 lies after it, tea_refund at 06:00 the day
  // before lies ahead of it.
  const util::Time today = std::chrono::floor<std::chrono::days>(base_);
  struct Case {
    const char* name;
    Filters filters;
    std::vector<util::Uuid> expected;  // newest first
  };
  const std::vector<Case> cases = {
      {"organization",
       in_org([](Filters&) {}),
       {newest.id, tea_sale.id, orphan.id, tea_refund.id, cola_sale.id}},
      {"outlet", in_org([&](Filters& f) { f.outlet_id = back_outlet_; }), {cola_sale.id}},
      {"product", in_org([&](Filters& f) { f.product_id = tea_; }), {tea_sale.id, tea_refund.id}},
      {"movement type", in_org([&](Filters& f) { f.movement_type = "refund"; }), {tea_refund.id}},
      {"reference type",
       in_org([&](Filters& f) { f.reference_type = "payment"; }),
       {newest.id, tea_sale.id, orphan.id, cola_sale.id}},
      {"search product name",
       in_org([&](Filters& f) { f.search = "green"; }),
       {tea_sale.id, tea_refund.id}},
      {"search reason", in_org([&](Filters& f) { f.search = "damaged"; }), {tea_refund.id}},
      // The orphan row's reason matches too, but a row without product is never found by search.
      {"search skips rows without product",
       in_org([&](Filters& f) { f.search = "Sale from"; }),
       {newest.id, tea_sale.id, cola_sale.id}},
      {"from today",
       in_org([&](Filters& f) { f.date_from = today; }),
       {newest.id, tea_sale.id, orphan.id}},
      {"up to yesterday's end",
       in_org([&](Filters& f) { f.date_to = today - microseconds(1); }),
       {tea_refund.id, cola_sale.id}},
      {"bounds are inclusive",
       in_org([&](Filters& f) {
         // Both bounds are the row's own time, so the row is found only if neither bound excludes
         // equality.
         f.date_from = tea_refund.created_at;
         f.date_to = tea_refund.created_at;
       }),
       {tea_refund.id}},
      {"order",
       in_org([&](Filters& f) { f.order_id = order_; }),
       {newest.id, tea_sale.id, orphan.id, tea_refund.id, cola_sale.id}},
      {"unknown payment", in_org([&](Filters& f) { f.payment_id = util::Uuid::NewV4(); }), {}},
      {"combined",
       in_org([&](Filters& f) {
         f.product_id = tea_;
         f.movement_type = "sale";
       }),
       {tea_sale.id}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The limit of 100 is above the number of stored rows, so a page holds all matches and its
    // expected size can also serve as the expected total.
    auto page = repo_->List(db_.Db(), c.filters, 100, 0);
    ASSERT_TRUE(page) << page.error().message;
    EXPECT_EQ(IDs(page->movements), c.expected);
    EXPECT_EQ(page->total, static_cast<int64_t>(c.expected.size()));
    auto count = repo_->Count(db_.Db(), c.filters);
    ASSERT_TRUE(count);
    EXPECT_EQ(*count, page->total);
  }
  // Without an organization every row counts.
  EXPECT_EQ(repo_->Count(db_.Db(), {}).value(), 6);

  // Skips newest and tea_sale and takes the next two. The total stays 5 because it counts the
  // matches, not the rows of the page.
  auto second = repo_->List(db_.Db(), in_org([](Filters&) {}), 2, 2);
  ASSERT_TRUE(second);
  EXPECT_EQ(IDs(second->movements), (std::vector<util::Uuid>{orphan.id, tea_refund.id}));
  EXPECT_EQ(second->total, 5);
  ASSERT_TRUE(second->movements[0].Outlet);
  EXPECT_FALSE(second->movements[0].Product);  // the orphan's product is gone
  ASSERT_TRUE(second->movements[1].Product);
  EXPECT_EQ(second->movements[1].Product->Category->name, "Drinks");
  EXPECT_TRUE(second->movements[1].User);
}

TEST_F(InventoryMovementRepositoryTest, LookupsByProductOrderPaymentAndReference) {
  auto old_sale = Store(Row(tea_, outlet_, "sale", -2, hours(5)));
  auto refund = Store(Row(tea_, outlet_, "refund", 1, hours(1)));
  // Differs from the tea rows above by its outlet: it must be absent from the history of outlet_,
  // yet it comes first in the lookups by order and payment, which take no outlet.
  auto elsewhere = Store(Row(tea_, back_outlet_, "sale", -1, hours(0)));
  // Two rows written at the same instant come in descending id order.
  auto twin_a = Row(cola_, outlet_, "sale", -1, hours(3));
  auto twin_b = Row(cola_, outlet_, "sale", -1, hours(3));
  twin_a = Store(twin_a);
  twin_b = Store(twin_b);
  // At 4 hours this row would sort between the twins and old_sale, so its absence from of_payment
  // shows that the lookups go by their id.
  auto other_payment = Row(cola_, outlet_, "sale", -1, hours(4));
  other_payment.payment_id = util::Uuid::NewV4();
  other_payment.reference_id = other_payment.payment_id;
  other_payment.order_id = util::Uuid::NewV4();
  other_payment = Store(other_payment);

  // Pages of one row: refund at 1 hour comes before old_sale at 5 hours, and the total is 2 on a
  // page of one.
  auto history = repo_->GetByProductAndOutlet(db_.Db(), tea_, outlet_, 1, 0);
  ASSERT_TRUE(history) << history.error().message;
  EXPECT_EQ(history->total, 2);
  EXPECT_EQ(IDs(history->movements), std::vector<util::Uuid>{refund.id});
  auto rest = repo_->GetByProductAndOutlet(db_.Db(), tea_, outlet_, 1, 1);
  ASSERT_TRUE(rest);
  EXPECT_EQ(IDs(rest->movements), std::vector<util::Uuid>{old_sale.id});
  ASSERT_TRUE(rest->movements[0].Product);
  EXPECT_TRUE(rest->movements[0].User);

  // The ids are random, so which twin comes first is settled at run time. The comparison of Uuid
  // values has to agree with the database's ordering of ids.
  const auto [first_twin, second_twin] =
      twin_a.id > twin_b.id ? std::pair{twin_a.id, twin_b.id} : std::pair{twin_b.id, twin_a.id};
  const std::vector<util::Uuid> of_payment = {elsewhere.id, refund.id, first_twin, second_twin,
                                              old_sale.id};
  auto by_order = repo_->GetByOrderID(db_.Db(), order_);
  ASSERT_TRUE(by_order);
  EXPECT_EQ(IDs(*by_order), of_payment);
  ASSERT_TRUE((*by_order)[0].Product);
  EXPECT_EQ((*by_order)[0].Product->Category->name, "Drinks");
  auto by_payment = repo_->GetByPaymentID(db_.Db(), payment_);
  ASSERT_TRUE(by_payment);
  EXPECT_EQ(IDs(*by_payment), of_payment);

  // The sales stored with payment_ have this same reference id, so one result means the type
  // narrowed the lookup too.
  auto refunds = repo_->GetByReference(db_.Db(), constants::kReferenceRefund, payment_);
  ASSERT_TRUE(refunds);
  EXPECT_EQ(IDs(*refunds), std::vector<util::Uuid>{refund.id});
  auto sales =
      repo_->GetByReference(db_.Db(), constants::kReferencePayment, *other_payment.payment_id);
  ASSERT_TRUE(sales);
  EXPECT_EQ(IDs(*sales), std::vector<util::Uuid>{other_payment.id});
  // A reference nobody used gives an empty list, not an error.
  EXPECT_TRUE(
      repo_->GetByReference(db_.Db(), constants::kReferencePayment, util::Uuid::NewV4())->empty());
}

}  // namespace
}  // namespace korvel
