// The order and payment operations that no route reaches yet, on a real database: numbers past
// six digits, lookups by number, single-column updates, item reads, each kept to one
// organization; a payment saved whole.

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "internal/entities/entities.h"
#include "internal/repository/inventory_movement_repository_impl.h"
#include "internal/repository/inventory_repository_impl.h"
#include "internal/repository/order_repository_impl.h"
#include "internal/repository/payment_repository_impl.h"
#include "tests/support/test_database.h"

namespace korvel {
namespace {

class OrderRepositoryTest : public ::testing::Test {
 protected:
  OrderRepositoryTest() {
    db_.Exec(
        "INSERT INTO categories (id, organization_id, name, created_at, updated_at) VALUES ('" +
        category_.ToString() + "', '" + org_.ToString() + "', 'Drinks', now(), now())");
    db_.Exec(
        "INSERT INTO products (id, organization_id, category_id, name, price, cost, created_at, "
        "updated_at) VALUES ('" +
        product_.ToString() + "', '" + org_.ToString() + "', '" + category_.ToString() +
        "', 'Tea', 3, 1, now(), now())");
  }

  entities::Order NewOrder(const std::string& number) {
    entities::Order order;
    order.organization_id = org_;
    order.outlet_id = outlet_;
    order.user_id = util::Uuid::NewV4();
    order.order_number = number;
    order.order_type = "takeaway";
    order.subtotal = 6;
    order.total_amount = 6;
    EXPECT_TRUE(orders_.Create(db_.Db(), order));
    entities::OrderItem item;
    item.order_id = order.id;
    item.product_id = product_;
    item.quantity = 2;
    item.unit_price = 3;
    item.total_price = 6;
    std::vector<entities::OrderItem> items{item};
    EXPECT_TRUE(items_.CreateMany(db_.Db(), items));
    return order;
  }

  testing::TestDatabase db_;
  repository::OrderRepositoryImpl orders_;
  repository::OrderItemRepositoryImpl items_;
  util::Uuid org_ = util::Uuid::NewV4();
  util::Uuid other_org_ = util::Uuid::NewV4();
  util::Uuid outlet_ = util::Uuid::NewV4();
  util::Uuid category_ = util::Uuid::NewV4();
  util::Uuid product_ = util::Uuid::NewV4();
};

TEST_F(OrderRepositoryTest, NumbersPastSixDigitsAreWrittenInFull) {
  auto first = orders_.GetNextOrderNumber(db_.Db(), org_, outlet_);
  ASSERT_TRUE(first) << first.error().message;
  const std::string prefix = first->substr(0, 11);
  EXPECT_EQ(*first, prefix + "000001");
  db_.Exec("UPDATE order_sequences SET sequence_number = 999999 WHERE outlet_id = '" +
           outlet_.ToString() + "'");
  EXPECT_EQ(*orders_.GetNextOrderNumber(db_.Db(), org_, outlet_), prefix + "1000000");
  EXPECT_EQ(repository::FormatOrderNumber(2025, 3, 42), "ORD/202503/000042");
  // Another month keeps its own counter.
  db_.Exec(
      "INSERT INTO order_sequences (id, organization_id, outlet_id, year, month, "
      "sequence_number) VALUES (gen_random_uuid(), '" +
      org_.ToString() + "', '" + outlet_.ToString() + "', 2000, 1, 7)");
  EXPECT_EQ(*orders_.GetNextOrderNumber(db_.Db(), org_, outlet_), prefix + "1000001");
  EXPECT_EQ(db_.Count("SELECT sequence_number FROM order_sequences WHERE year = 2000"), 7);
}

TEST_F(OrderRepositoryTest, LookupsAndSingleColumnUpdatesStayInTheOrganization) {
  entities::Order order = NewOrder("ORD/202503/000042");
  EXPECT_EQ(order.status, "pending");
  EXPECT_EQ(order.payment_status, entities::OrderPaymentStatus::kPending);

  auto by_number = orders_.GetByOrderNumber(db_.Db(), org_, "ORD/202503/000042");
  ASSERT_TRUE(by_number) << by_number.error().message;
  EXPECT_EQ(by_number->id, order.id);
  EXPECT_TRUE(by_number->OrderItems.empty());
  EXPECT_TRUE(
      orders_.GetByOrderNumber(db_.Db(), other_org_, "ORD/202503/000042").error().IsNotFound());
  EXPECT_TRUE(*orders_.ExistsByOrderNumber(db_.Db(), org_, "ORD/202503/000042"));
  EXPECT_FALSE(*orders_.ExistsByOrderNumber(db_.Db(), other_org_, "ORD/202503/000042"));
  EXPECT_FALSE(*orders_.ExistsByOrderNumber(db_.Db(), org_, "ORD/202503/000043"));

  EXPECT_TRUE(orders_.UpdateStatus(db_.Db(), order.id, other_org_, "ready").error().IsNotFound());
  EXPECT_TRUE(orders_
                  .UpdatePaymentStatus(db_.Db(), order.id, other_org_,
                                       entities::OrderPaymentStatus::kCompleted)
                  .error()
                  .IsNotFound());
  ASSERT_TRUE(orders_.UpdateStatus(db_.Db(), order.id, org_, "ready"));
  ASSERT_TRUE(orders_.UpdatePaymentStatus(db_.Db(), order.id, org_,
                                          entities::OrderPaymentStatus::kPartiallyPaid));
  auto stored = orders_.GetByID(db_.Db(), order.id, org_);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->status, "ready");
  EXPECT_EQ(ToText(stored->payment_status), "partial-refunded");
  EXPECT_TRUE(orders_.GetByID(db_.Db(), order.id, other_org_).error().IsNotFound());

  entities::Order stolen = *stored;
  stolen.organization_id = other_org_;
  EXPECT_TRUE(orders_.Update(db_.Db(), stolen).error().IsNotFound());

  auto items = items_.GetByOrderID(db_.Db(), order.id, org_);
  ASSERT_TRUE(items) << items.error().message;
  ASSERT_EQ(items->size(), 1u);
  ASSERT_NE(items->front().Product, nullptr);
  EXPECT_EQ(items->front().Product->name, "Tea");
  EXPECT_EQ(items->front().modifiers.Value(), nlohmann::json::array());
  EXPECT_TRUE(items_.GetByOrderID(db_.Db(), order.id, other_org_)->empty());
  EXPECT_TRUE(items_.GetByID(db_.Db(), items->front().id, other_org_).error().IsNotFound());
  ASSERT_TRUE(
      items_.UpdateStatus(db_.Db(), items->front().id, entities::OrderItemStatus::kCancelled));
  EXPECT_EQ(ToText(items_.GetByID(db_.Db(), items->front().id, org_)->status), "cancelled");

  ASSERT_TRUE(orders_.Delete(db_.Db(), order.id, other_org_));
  EXPECT_TRUE(orders_.GetByID(db_.Db(), order.id, org_));
  ASSERT_TRUE(orders_.Delete(db_.Db(), order.id, org_));
  EXPECT_TRUE(orders_.GetByID(db_.Db(), order.id, org_).error().IsNotFound());
}

// Reports find payments by their copy of the order's organization, so a payment saved onto
// another order must take that order's organization with it.
TEST_F(OrderRepositoryTest, PaymentSavedOntoAnotherOrderTakesThatOrdersOrganization) {
  entities::Order first = NewOrder("ORD/202503/000050");
  entities::Order foreign = NewOrder("ORD/202503/000051");
  db_.Exec("UPDATE orders SET organization_id = '" + other_org_.ToString() + "' WHERE id = '" +
           foreign.id.ToString() + "'");

  repository::InventoryRepositoryImpl inventory;
  repository::InventoryMovementRepositoryImpl movements;
  repository::PaymentRepositoryImpl payments(orders_, items_, inventory, movements);
  entities::Payment payment;
  payment.order_id = first.id;
  payment.payment_method_id = util::Uuid::NewV4();
  payment.amount = 6;
  ASSERT_TRUE(payments.Create(db_.Db(), payment));
  auto organization_of_payment = [&](const std::string& org) {
    return db_.Count("SELECT count(*) FROM payments WHERE id = '" + payment.id.ToString() +
                     "' AND organization_id = '" + org + "'");
  };
  EXPECT_EQ(organization_of_payment(org_.ToString()), 1);

  payment.order_id = foreign.id;
  ASSERT_TRUE(payments.Update(db_.Db(), payment));
  EXPECT_EQ(organization_of_payment(other_org_.ToString()), 1);
  EXPECT_EQ(organization_of_payment(org_.ToString()), 0);
}

}  // namespace
}  // namespace korvel
