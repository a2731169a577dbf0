// The order and payment operations that no route reaches yet, on a real database: numbers past
// six digits, lookups by number, single-column updates, item reads, each kept to one
// organization; a payment saved whole.

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "internal/entities/entities.h"
#include "internal/repository/inventory_movement_repository.h"
#include "internal/repository/inventory_repository.h"
#include "internal/repository/order_repository.h"
#include "internal/repository/payment_repository.h"
#include "tests/support/seed.h"
#include "tests/support/test_database.h"

namespace korvel {
namespace {

// Each test runs on its own fixture object, so the organization, outlet and product ids differ
// from test to test. The repositories hold no connection of their own here: each call is handed
// db_.Db().
class OrderRepositoryTest : public ::testing::Test {
 protected:
  // The category goes in first because the product row needs its id. Both members start as random
  // ids and are replaced here by the ids of the stored rows. The body can use db_ and org_ since
  // members are initialized before it runs.
  OrderRepositoryTest() {
    category_ = testing::Seed(db_, testing::CategoryRow(org_, "Drinks")).id;
    product_ = testing::Seed(db_, testing::ProductRow(org_, category_, "Tea", 3, 1)).id;
  }

  // Stores an order under org_ and outlet_ with one line of 2 at 3 each, which gives the 6 used
  // for the line total, the subtotal and the order total. The checks are EXPECT rather than ASSERT
  // because ASSERT returns without a value and so cannot be used in a function that returns an
  // order.
  entities::Order NewOrder(const std::string& number) {
    entities::Order order;
    order.organization_id = org_;
    order.outlet_id = outlet_;
    order.user_id = util::Uuid::NewV4();
    order.order_number = number;
    order.order_type = "takeaway";
    order.subtotal = 6;
    order.total_amount = 6;
    EXPECT_TRUE(orders_->Create(db_.Db(), order));
    entities::OrderItem item;
    // Read only after Create, so that the line points at the order as it was stored.
    item.order_id = order.id;
    item.product_id = product_;
    item.quantity = 2;
    item.unit_price = 3;
    item.total_price = 6;
    std::vector<entities::OrderItem> items{item};
    EXPECT_TRUE(items_->CreateMany(db_.Db(), items));
    return order;
  }

  testing::TestDatabase db_;
  const std::unique_ptr<repository::OrderRepository> orders_ = repository::NewOrderRepository();
  const std::unique_ptr<repository::OrderItemRepository> items_ =
      repository::NewOrderItemRepository();
  util::Uuid org_ = util::Uuid::NewV4();
  util::Uuid other_org_ = util::Uuid::NewV4();
  util::Uuid outlet_ = util::Uuid::NewV4();
  util::Uuid category_ = util::Uuid::NewV4();
  util::Uuid product_ = util::Uuid::NewV4();
};

// Six digits are the least width of the running number, not its limit: a longer number must come
// out whole rather than be cut or wrap round.
TEST_F(OrderRepositoryTest, NumbersPastSixDigitsAreWrittenInFull) {
  auto first = orders_->GetNextOrderNumber(db_.Db(), org_, outlet_);
  ASSERT_TRUE(first) << first.error().message;
  // The first 11 characters are "ORD/", six digits of year and month, and "/". Taking them from
  // the first answer keeps the test independent of the month in which it runs.
  const std::string prefix = first->substr(0, 11);
  EXPECT_EQ(*first, prefix + "000001");
  // Puts the existing counter one step below seven digits, so the next call has to return 1000000
  // without creating a million orders.
  db_.Exec("UPDATE order_sequences SET sequence_number = 999999 WHERE outlet_id = '" +
           outlet_.ToString() + "'");
  EXPECT_EQ(*orders_->GetNextOrderNumber(db_.Db(), org_, outlet_), prefix + "1000000");
  // The formatter needs no database: month 3 is padded to 03 and number 42 to 000042.
  EXPECT_EQ(repository::FormatOrderNumber(2025, 3, 42), "ORD/202503/000042");
  // Another month keeps its own counter.
  db_.Exec(
      "INSERT INTO order_sequences (id, organization_id, outlet_id, year, month, "
      "sequence_number) VALUES (gen_random_uuid(), '" +
      org_.ToString() + "', '" + outlet_.ToString() + "', 2000, 1, 7)");
  // The same organization and outlet now have two counter rows. The current one goes on from
  // 1000000 to 1000001, and the row for January 2000 must still hold 7, so year and month are part
  // of the key.
  EXPECT_EQ(*orders_->GetNextOrderNumber(db_.Db(), org_, outlet_), prefix + "1000001");
  EXPECT_EQ(db_.Count("SELECT sequence_number FROM order_sequences WHERE year = 2000"), 7);
}

// Walks one order through lookup, update, item reads and delete, trying the other organization's
// id beside the right one. The delete comes last because the earlier steps need the order.
TEST_F(OrderRepositoryTest, LookupsAndSingleColumnUpdatesStayInTheOrganization) {
  entities::Order order = NewOrder("ORD/202503/000042");
  EXPECT_EQ(order.status, "pending");
  EXPECT_EQ(order.payment_status, entities::OrderPaymentStatus::kPending);

  auto by_number = orders_->GetByOrderNumber(db_.Db(), org_, "ORD/202503/000042");
  ASSERT_TRUE(by_number) << by_number.error().message;
  EXPECT_EQ(by_number->id, order.id);
  // NewOrder did store a line, so the empty list shows that a lookup by number returns the order
  // without loading its items.
  EXPECT_TRUE(by_number->OrderItems.empty());
  EXPECT_TRUE(
      orders_->GetByOrderNumber(db_.Db(), other_org_, "ORD/202503/000042").error().IsNotFound());
  EXPECT_TRUE(*orders_->ExistsByOrderNumber(db_.Db(), org_, "ORD/202503/000042"));
  EXPECT_FALSE(*orders_->ExistsByOrderNumber(db_.Db(), other_org_, "ORD/202503/000042"));
  // One digit away from the stored number, so the existence check has to compare the whole number.
  EXPECT_FALSE(*orders_->ExistsByOrderNumber(db_.Db(), org_, "ORD/202503/000043"));

  // An update that matches no row in the given organization is reported as not found, not as a
  // silent success.
  EXPECT_TRUE(orders_->UpdateStatus(db_.Db(), order.id, other_org_, "ready").error().IsNotFound());
  EXPECT_TRUE(orders_
                  ->UpdatePaymentStatus(db_.Db(), order.id, other_org_,
                                        entities::OrderPaymentStatus::kCompleted)
                  .error()
                  .IsNotFound());
  ASSERT_TRUE(orders_->UpdateStatus(db_.Db(), order.id, org_, "ready"));
  ASSERT_TRUE(orders_->UpdatePaymentStatus(db_.Db(), order.id, org_,
                                           entities::OrderPaymentStatus::kPartiallyPaid));
  auto stored = orders_->GetByID(db_.Db(), order.id, org_);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->status, "ready");
  EXPECT_EQ(ToText(stored->payment_status), "partial-refunded");
  EXPECT_TRUE(orders_->GetByID(db_.Db(), order.id, other_org_).error().IsNotFound());

  // Update looks for the order under the organization carried by the entity itself. With that
  // field changed no row matches, so an update cannot move an order to another organization.
  entities::Order stolen = *stored;
  stolen.organization_id = other_org_;
  EXPECT_TRUE(orders_->Update(db_.Db(), stolen).error().IsNotFound());

  auto items = items_->GetByOrderID(db_.Db(), order.id, org_);
  ASSERT_TRUE(items) << items.error().message;
  ASSERT_EQ(items->size(), 1u);
  // Reading the items also loads each item's product, which is why the name is available without a
  // second query.
  ASSERT_NE(items->front().Product, nullptr);
  EXPECT_EQ(items->front().Product->name, "Tea");
  // NewOrder never sets modifiers; they read back as an empty array, not as null.
  EXPECT_EQ(items->front().modifiers.Value(), nlohmann::json::array());
  // The list and the single read answer differently for a foreign organization: the list succeeds
  // with no items, the read by id fails with not found.
  EXPECT_TRUE(items_->GetByOrderID(db_.Db(), order.id, other_org_)->empty());
  EXPECT_TRUE(items_->GetByID(db_.Db(), items->front().id, other_org_).error().IsNotFound());
  ASSERT_TRUE(
      items_->UpdateStatus(db_.Db(), items->front().id, entities::OrderItemStatus::kCancelled));
  EXPECT_EQ(ToText(items_->GetByID(db_.Db(), items->front().id, org_)->status), "cancelled");

  // Unlike the updates, deleting under the wrong organization reports success although nothing is
  // removed. Only the read that follows proves that the order is still there.
  ASSERT_TRUE(orders_->Delete(db_.Db(), order.id, other_org_));
  EXPECT_TRUE(orders_->GetByID(db_.Db(), order.id, org_));
  ASSERT_TRUE(orders_->Delete(db_.Db(), order.id, org_));
  EXPECT_TRUE(orders_->GetByID(db_.Db(), order.id, org_).error().IsNotFound());
}

// Without filters, or with only an outlet, the list runs its own statements, otherwise the
// general ones; filters that match every order must give the same page and total, newest first,
// on every page, and never an order of another organization.
TEST_F(OrderRepositoryTest, ListWithoutFiltersAgreesWithMatchingFilters) {
  const util::Uuid other_outlet = util::Uuid::NewV4();
  // Maps order ids to readable labels, so expected pages can be written down before the random ids
  // exist and a failure prints names.
  std::map<util::Uuid, std::string> labels;
  // Orders a minute apart in this order, so the newest-first list has a known order.
  int minute = 0;
  // NewOrder always stores under org_ and outlet_, so the organization, outlet and creation time
  // are rewritten by SQL afterwards.
  auto add = [&](const std::string& label, const util::Uuid& org, const util::Uuid& outlet) {
    // The increment happens here, before the interval below is built. The first order gets number
    // 100001 and the time 00:01, the second 100002 and 00:02, so numbers stay distinct and times
    // strictly rise.
    entities::Order order = NewOrder("ORD/202401/" + std::to_string(100000 + ++minute));
    db_.Exec("UPDATE orders SET organization_id = '" + org.ToString() + "', outlet_id = '" +
             outlet.ToString() +
             "', created_at = timestamptz '2024-01-01 00:00:00+00' + interval '" +
             std::to_string(minute) + " minutes' WHERE id = '" + order.id.ToString() + "'");
    labels[order.id] = label;
  };
  add("main 1", org_, outlet_);
  add("bar 1", org_, other_outlet);
  add("main 2", org_, outlet_);
  // Shares its outlet with the "main" orders but belongs to the other organization, so a query
  // that filtered by outlet alone would return it.
  add("foreign", other_org_, outlet_);
  add("main 3", org_, outlet_);
  add("bar 2", org_, other_outlet);

  auto at = [](const util::Uuid& outlet) {
    entities::OrderListFilters f;
    f.outlet_id = outlet;
    return f;
  };
  // The field want lists labels newest first for one page, while total counts all matching orders
  // whatever the limit and offset are.
  struct Case {
    std::string name;
    util::Uuid organization;
    entities::OrderListFilters filters;
    int64_t limit;
    int64_t offset;
    std::vector<std::string> want;
    int64_t total;
  };
  // The organization can be given both as an argument and as a filter, and both must hold: naming
  // the same one changes nothing, naming another one leaves no orders.
  entities::OrderListFilters own_organization;
  own_organization.organization_id = org_;
  entities::OrderListFilters other_organization;
  other_organization.organization_id = other_org_;
  // The five orders of org_ run from "bar 2" down to "main 1". With limit 2, offset 4 leaves only
  // "main 1", and offset 6 gives an empty page whose total is still 5.
  const std::vector<Case> cases = {
      {"whole organization", org_, {}, 10, 0, {"bar 2", "main 3", "main 2", "bar 1", "main 1"}, 5},
      {"first page", org_, {}, 2, 0, {"bar 2", "main 3"}, 5},
      {"last short page", org_, {}, 2, 4, {"main 1"}, 5},
      {"offset past the end", org_, {}, 2, 6, {}, 5},
      {"own organization named", org_, own_organization, 3, 0, {"bar 2", "main 3", "main 2"}, 5},
      {"another organization named", org_, other_organization, 10, 0, {}, 0},
      {"one outlet", org_, at(outlet_), 10, 0, {"main 3", "main 2", "main 1"}, 3},
      {"one outlet, last page", org_, at(outlet_), 2, 2, {"main 1"}, 3},
      {"one outlet, past the end", org_, at(outlet_), 2, 3, {}, 3},
      {"outlet shared by another organization", other_org_, at(outlet_), 10, 0, {"foreign"}, 1},
      {"outlet without orders", org_, at(util::Uuid::NewV4()), 10, 0, {}, 0},
  };
  for (const auto& c : cases) {
    // Adds conditions that every order here meets, a start date before all of them and a search
    // text found in each number, which sends the same case through the general statements.
    entities::OrderListFilters matching = c.filters;
    matching.date_from = util::Time{};
    matching.search = "ORD/";
    for (const auto& [variant, filters] :
         {std::pair{"as given", c.filters}, std::pair{"with matching filters", matching}}) {
      SCOPED_TRACE(c.name + ", " + variant);
      auto page = orders_->List(db_.Db(), c.organization, filters, c.limit, c.offset);
      ASSERT_TRUE(page) << page.error().message;
      std::vector<std::string> got;
      // An order missing from the map would add an empty label, which no expected page contains,
      // so an unexpected order fails the comparison below.
      for (const auto& order : page->orders) got.push_back(labels[order.id]);
      EXPECT_EQ(got, c.want);
      EXPECT_EQ(page->total_count, c.total);
    }
  }
}

// Reports find payments by their copy of the order's organization, so a payment saved onto
// another order must take that order's organization with it.
TEST_F(OrderRepositoryTest, PaymentSavedOntoAnotherOrderTakesThatOrdersOrganization) {
  // Both orders start in org_; the second is then moved by SQL, giving two orders that differ in
  // organization.
  entities::Order first = NewOrder("ORD/202503/000050");
  entities::Order foreign = NewOrder("ORD/202503/000051");
  db_.Exec("UPDATE orders SET organization_id = '" + other_org_.ToString() + "' WHERE id = '" +
           foreign.id.ToString() + "'");

  // Declared before the payment repository built from them, so they are also destroyed after it.
  const std::unique_ptr<repository::InventoryRepository> inventory =
      repository::NewInventoryRepository();
  const std::unique_ptr<repository::InventoryMovementRepository> movements =
      repository::NewInventoryMovementRepository();
  const std::unique_ptr<repository::PaymentRepository> payments =
      repository::NewPaymentRepository(*orders_, *items_, *inventory, *movements);
  // No organization is set on the payment, so the one found in the stored row must come from its
  // order.
  entities::Payment payment;
  payment.order_id = first.id;
  payment.payment_method_id = util::Uuid::NewV4();
  payment.amount = 6;
  ASSERT_TRUE(payments->Create(db_.Db(), payment));
  // Returns 1 or 0, because the payment id picks out a single row. The payment is captured by
  // reference, so the id is the current one at each call.
  auto organization_of_payment = [&](const std::string& org) {
    return db_.Count("SELECT count(*) FROM payments WHERE id = '" + payment.id.ToString() +
                     "' AND organization_id = '" + org + "'");
  };
  EXPECT_EQ(organization_of_payment(org_.ToString()), 1);

  // Only the order id changes here. The old organization's count must drop to 0 as the new one's
  // rises to 1, or a report would go on finding the payment in the wrong place.
  payment.order_id = foreign.id;
  ASSERT_TRUE(payments->Update(db_.Db(), payment));
  EXPECT_EQ(organization_of_payment(other_org_.ToString()), 1);
  EXPECT_EQ(organization_of_payment(org_.ToString()), 0);
}

}  // namespace
}  // namespace korvel
