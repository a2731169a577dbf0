// Payments through POST /payments and their refunds through POST /payments/:id/refund: the
// statuses they move, the stock that leaves and comes back with its ledger rows, money
// compared at whole cents, and refusals that write nothing.

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/settlement_fixture.h"

namespace korvel::testing {
namespace {

using nlohmann::json;

// Groups the tests that make payments. Each one builds its own tenant, products and order through
// the fixture, so stock levels and row counts start from known values and no test relies on
// another's data.
class PaymentsTest : public SettlementSuite {
 protected:
  // Counts the order's payments rows with no filter on status, so a refused request that still
  // left a row behind would show up here whatever state that row was in.
  static int64_t PaymentCount(const std::string& order_id) {
    return Db().Count("SELECT count(*) FROM payments WHERE order_id = '" + order_id + "'");
  }
};

// The order totals 3 x 20 + 2 x 20 = 100. A payment of 40 leaves it pending with stock untouched,
// and the 60 that brings the paid sum to 100 completes it and moves both lines at that moment.
TEST_F(PaymentsTest, FortyThenSixtyCompletesTheOrderAndTakesEveryLineOutOfStockOnce) {
  Tenant t = NewTenant();
  const std::string tea = NewProduct(t, "Tea", 1.25);
  const std::string cake = NewProduct(t, "Cake", 2);
  SetStock(t, tea, 10);
  // One cake in stock against two ordered sets up the shortfall: the sale must still go through
  // and leave the stock at 0, not at -1.
  SetStock(t, cake, 1);
  const std::string method = NewPaymentMethod(t);
  OrderRows o = NewOrder(t, {{tea, 3, 20, 1.25}, {cake, 2, 20, 2}});

  HttpReply first = Pay(t, o.id, method, 40, {{"transaction_id", "tx-1"}});
  ASSERT_EQ(first.status, 200) << first.body;
  json order = Row("orders", o.id);
  EXPECT_EQ(order["payment_status"], "partial-refunded");
  EXPECT_EQ(order["status"], "pending");
  // Units leave only with the completing payment, so after the deposit there must be no sale row
  // and the tea must still stand at 10.
  EXPECT_EQ(Movements(o.id, "sale"), 0);
  EXPECT_EQ(Stock(t, tea), 10);

  HttpReply second = Pay(t, o.id, method, 60);
  ASSERT_EQ(second.status, 200) << second.body;
  const json payment = second.Json()["data"];
  EXPECT_EQ(payment["order_id"], o.id);
  EXPECT_EQ(payment["payment_method_id"], method);
  EXPECT_EQ(payment["amount"], 60);
  EXPECT_EQ(payment["status"], "completed");
  EXPECT_EQ(payment["split_number"], 1);
  EXPECT_EQ(payment["split_total"], 1);
  EXPECT_EQ(payment["refund_amount"], 0);
  // Optional fields that the request did not send are left out of the reply altogether, not
  // returned as null or empty. The first payment, which did send a transaction id, gets it back.
  EXPECT_FALSE(payment.contains("transaction_id"));
  EXPECT_FALSE(payment.contains("payment_order_items"));
  EXPECT_EQ(first.Json()["data"]["transaction_id"], "tx-1");

  order = Row("orders", o.id);
  EXPECT_EQ(order["payment_status"], "completed");
  EXPECT_EQ(order["status"], "completed");
  EXPECT_EQ(Stock(t, tea), 7);
  EXPECT_EQ(Stock(t, cake), 0) << "stock stops at zero";
  // One ledger row per order line, not per payment: two payments and two lines give two rows, both
  // written by the second payment.
  ASSERT_EQ(Movements(o.id, "sale"), 2);

  // Reading the whole row as JSON lets the checks below address columns by name. The filter on
  // product picks the tea line out of the two sale rows.
  auto rows =
      Db().Exec("SELECT row_to_json(m)::text FROM inventory_movements m WHERE order_id = '" + o.id +
                "' AND product_id = '" + tea + "'");
  ASSERT_EQ(rows.size(), 1u);
  const json sale = json::parse(rows[0][0].c_str());
  const std::string payment_id = payment["id"];
  EXPECT_EQ(sale["organization_id"], t.organization_id);
  EXPECT_EQ(sale["outlet_id"], t.outlet_id);
  EXPECT_EQ(sale["movement_type"], "sale");
  // A sale is stored as a negative quantity, so previous + quantity = new holds: 10 - 3 = 7. The
  // cost stays positive: 3 x 1.25 = 3.75.
  EXPECT_EQ(sale["quantity"], -3);
  EXPECT_EQ(sale["previous_quantity"], 10);
  EXPECT_EQ(sale["new_quantity"], 7);
  EXPECT_DOUBLE_EQ(sale["unit_cost"].get<double>(), 1.25);
  EXPECT_DOUBLE_EQ(sale["total_cost"].get<double>(), 3.75);
  EXPECT_EQ(sale["reference_type"], "payment");
  // The row refers to the second payment, the one that completed the order. The deposit of 40
  // appears nowhere in the ledger.
  EXPECT_EQ(sale["reference_id"], payment_id);
  EXPECT_EQ(sale["order_id"], o.id);
  EXPECT_EQ(sale["payment_id"], payment_id);
  EXPECT_EQ(sale["user_id"], o.user_id);
  EXPECT_EQ(sale["reason"], "Sale from order payment");
  EXPECT_EQ(sale["notes"], "Order: " + o.order_number + ", Payment: " + payment_id);
  // The extra parentheses are needed because the preprocessor splits macro arguments at commas
  // inside braces. Without them this would not compile.
  EXPECT_EQ(sale["metadata"], (json{{"order_item_id", o.item_ids[0]}}));

  auto cake_row = Db().Exec(
      "SELECT quantity, previous_quantity, new_quantity FROM inventory_movements WHERE "
      "order_id = '" +
      o.id + "' AND product_id = '" + cake + "'");
  // The sale row records the two units sold although the stock held one. Its previous quantity is
  // therefore 2, not the real 1, which keeps 2 - 2 = 0 consistent within the row.
  EXPECT_EQ(cake_row[0][0].as<int64_t>(), -2);
  EXPECT_EQ(cake_row[0][1].as<int64_t>(), 2);
  EXPECT_EQ(cake_row[0][2].as<int64_t>(), 0);

  // Once the order is settled a further payment is refused with its own cause, distinct from the
  // one for exceeding an open balance, and the count stays at the two accepted payments.
  HttpReply third = Pay(t, o.id, method, 1);
  EXPECT_EQ(third.status, 500);
  EXPECT_EQ(Code(third), "internal_error");
  EXPECT_EQ(third.Json()["errors"][0]["entity"], "OrderHandler::CreatePayment");
  EXPECT_EQ(Cause(third), "failed to create payment: order is already fully paid");
  EXPECT_EQ(PaymentCount(o.id), 2);
}

// No stock is set for the product here, so the payment of 2 x 3 = 6 finds no record to lower. It
// must succeed all the same, leave a record at 0 and still write its sale row.
TEST_F(PaymentsTest, TheCompletingPaymentCreatesAMissingStockRecordAtZero) {
  Tenant t = NewTenant();
  const std::string bun = NewProduct(t, "Bun");
  OrderRows o = NewOrder(t, {{bun, 2, 3, 1}});
  ASSERT_EQ(Pay(t, o.id, NewPaymentMethod(t), 6).status, 200);
  EXPECT_EQ(Stock(t, bun), 0);
  EXPECT_EQ(Movements(o.id, "sale"), 1);
}

// Amounts that do not add up in doubles still settle: the balance and "paid in full" are
// compared in whole cents.
TEST_F(PaymentsTest, MoneyIsComparedInWholeCents) {
  Tenant t = NewTenant();
  const std::string method = NewPaymentMethod(t);
  const std::string p = NewProduct(t, "Soup");

  // The total is handed over explicitly as 15.40. In cents the two payments are 510 + 1030 = 1540,
  // so the second one must neither exceed the balance nor leave the order short of paid.
  OrderRows split = NewOrder(t, {{p, 1, 5.10}, {p, 1, 10.30}}, 15.40);
  ASSERT_EQ(Pay(t, split.id, method, 5.10).status, 200);
  HttpReply rest = Pay(t, split.id, method, 10.30);
  ASSERT_EQ(rest.status, 200) << rest.body;
  EXPECT_EQ(Row("orders", split.id)["payment_status"], "completed");

  // In doubles 0.1 + 0.2 gives 0.30000000000000004, which is not equal to 0.3. Compared in cents,
  // 10 + 20 = 30 and the allocations match the payment.
  OrderRows tiny = NewOrder(t, {{p, 1, 0.30}});
  HttpReply allocated =
      Pay(t, tiny.id, method, 0.3,
          {{"payment_order_items",
            json::array({{{"order_item_id", tiny.item_ids[0]}, {"amount", 0.1}},
                         {{"order_item_id", tiny.item_ids[0]}, {"amount", 0.2}}})}});
  ASSERT_EQ(allocated.status, 200) << allocated.body;
  // Both allocations name the same order line, and they are kept as two rows, not merged into one.
  EXPECT_EQ(allocated.Json()["data"]["payment_order_items"].size(), 2u);
  EXPECT_EQ(Db().Count("SELECT count(*) FROM payment_order_items WHERE payment_id = '" +
                       allocated.Json()["data"]["id"].get<std::string>() + "'"),
            2);

  // Comparing in cents must not turn into a tolerance: after 40 of 100, the balance is 6000 cents,
  // and 60.01 is 6001, so a single cent too much is refused.
  OrderRows hundred = NewOrder(t, {{p, 1, 100}});
  ASSERT_EQ(Pay(t, hundred.id, method, 40).status, 200);
  HttpReply over = Pay(t, hundred.id, method, 60.01);
  EXPECT_EQ(Cause(over), "failed to create payment: payment amount exceeds remaining balance");
  EXPECT_EQ(PaymentCount(hundred.id), 1);
}

// The reply shows the payment and its allocations as stored, amounts rounded to the cent by
// the database, not as the request gave them.
TEST_F(PaymentsTest, TheReplyIsThePaymentAsStored) {
  Tenant t = NewTenant();
  // The two lines come to 0.50, and so do the allocations: 0.124 + 0.376 before rounding, 0.12 +
  // 0.38 after. They are sent in reverse line order, so code that matched them to lines by
  // position would be caught. The larger one exceeds its line's 0.25, so the line price is no
  // limit on an allocation.
  OrderRows o = NewOrder(t, {{NewProduct(t, "Jam"), 1, 0.25}, {NewProduct(t, "Bun"), 1, 0.25}});
  HttpReply r = Pay(t, o.id, NewPaymentMethod(t), 0.5,
                    {{"metadata", {{"till", 3}}},
                     {"payment_order_items",
                      json::array({{{"order_item_id", o.item_ids[1]}, {"amount", 0.124}},
                                   {{"order_item_id", o.item_ids[0]}, {"amount", 0.376}}})}});
  ASSERT_EQ(r.status, 200) << r.body;
  const json payment = r.Json()["data"];
  const json stored = Row("payments", payment["id"]);
  EXPECT_EQ(payment["metadata"], (json{{"till", 3}}));
  EXPECT_DOUBLE_EQ(payment["amount"].get<double>(), stored["amount"].get<double>());
  auto rows = Db().Exec(
      "SELECT id::text, order_item_id::text, amount::float8 FROM payment_order_items "
      "WHERE payment_id = '" +
      payment["id"].get<std::string>() + "'");
  // The query has no ORDER BY, so the stored rows may come back in any order. Keying them by
  // allocation id pairs each with its counterpart in the reply.
  std::map<std::string, std::pair<std::string, double>> by_id;
  for (const auto& row : rows) {
    by_id[row[0].as<std::string>()] = {row[1].as<std::string>(), row[2].as<double>()};
  }
  ASSERT_EQ(payment["payment_order_items"].size(), 2u);
  std::map<std::string, double> amount_of_item;
  for (const auto& allocation : payment["payment_order_items"]) {
    SCOPED_TRACE(allocation.dump());
    auto it = by_id.find(allocation["id"].get<std::string>());
    // This has to be a fatal assertion, since the lines below dereference the iterator and the end
    // iterator must not be dereferenced.
    ASSERT_NE(it, by_id.end());
    EXPECT_EQ(allocation["payment_id"], payment["id"]);
    EXPECT_EQ(allocation["order_item_id"], it->second.first);
    EXPECT_DOUBLE_EQ(allocation["amount"].get<double>(), it->second.second);
    amount_of_item[allocation["order_item_id"].get<std::string>()] =
        allocation["amount"].get<double>();
  }
  // Comparing reply and database alone would pass if both held the same wrong amounts, so the
  // rounded values are also fixed: 0.124 becomes 0.12 and 0.376 becomes 0.38.
  EXPECT_DOUBLE_EQ(amount_of_item[o.item_ids[1]], 0.12);
  EXPECT_DOUBLE_EQ(amount_of_item[o.item_ids[0]], 0.38);
}

// Each case sends one bad request and expects a particular code and, where given, the exact cause.
// The database is examined after the loop, once for the whole table, so a row written by any case
// fails the test.
TEST_F(PaymentsTest, RefusedPaymentsAnswerTheirCauseAndWriteNothing) {
  Tenant t = NewTenant();
  Tenant other = NewTenant();
  const std::string method = NewPaymentMethod(t);
  const std::string p = NewProduct(t, "Pie");
  OrderRows o = NewOrder(t, {{p, 2, 25}});
  OrderRows foreign = NewOrder(other, {{NewProduct(other, "Pie"), 1, 5}});
  OrderRows voided = NewOrder(t, {{p, 1, 5}});
  // Only the flag is set, directly in the database. The order keeps its lines and its total, so
  // the refusal can come from the flag and not from a balance reduced to nothing.
  Db().Exec("UPDATE orders SET is_void = true WHERE id = '" + voided.id + "'");

  // Bodies are kept as text because some cases could not be expressed as a JSON value: NaN is not
  // valid JSON, and 1e309 lies beyond the largest double, about 1.8e308.
  struct Case {
    std::string name;
    std::string body;
    std::string code;
    std::string cause;  // empty: only the code is checked
  };
  const std::string ids =
      "\"order_id\": \"" + o.id + "\", \"payment_method_id\": \"" + method + "\"";
  // A zero amount fails the 'required' rule, as if it were absent, while a negative one gets as
  // far as 'min'. With both ids absent, the two messages are joined by a newline in field order.
  // The order totals 2 x 25 = 50, so 50.01 is one cent over, and 9.99 allocated against 10 is one
  // cent under.
  const std::vector<Case> cases = {
      {"zero amount", "{" + ids + ", \"amount\": 0}", "validation_failed",
       "Key: 'CreatePaymentRequest.Amount' Error:Field validation for 'Amount' failed on the "
       "'required' tag"},
      {"negative amount", "{" + ids + ", \"amount\": -5}", "validation_failed",
       "Key: 'CreatePaymentRequest.Amount' Error:Field validation for 'Amount' failed on the "
       "'min' tag"},
      {"NaN text", "{" + ids + ", \"amount\": NaN}", "invalid_request", ""},
      {"overflowing amount", "{" + ids + ", \"amount\": 1e309}", "invalid_request", ""},
      {"amount as text", "{" + ids + ", \"amount\": \"10\"}", "invalid_request", ""},
      {"malformed order id",
       "{\"order_id\": \"x\", \"payment_method_id\": \"" + method + "\", \"amount\": 1}",
       "invalid_request", ""},
      {"no ids", "{\"amount\": 1}", "validation_failed",
       "Key: 'CreatePaymentRequest.OrderID' Error:Field validation for 'OrderID' failed on the "
       "'required' tag\nKey: 'CreatePaymentRequest.PaymentMethodID' Error:Field validation for "
       "'PaymentMethodID' failed on the 'required' tag"},
      {"negative split", "{" + ids + ", \"amount\": 1, \"split_number\": -1}", "validation_failed",
       ""},
      {"allocations off by a cent",
       "{" + ids + ", \"amount\": 10, \"payment_order_items\": [{\"order_item_id\": \"" +
           o.item_ids[0] + "\", \"amount\": 9.99}]}",
       "internal_error",
       "validation error: sum of payment item amounts must equal total payment amount"},
      {"allocation of another order's line",
       "{" + ids + ", \"amount\": 5, \"payment_order_items\": [{\"order_item_id\": \"" +
           foreign.item_ids[0] + "\", \"amount\": 5}]}",
       "internal_error", "failed to create payment: order item does not belong to this order"},
      {"other organization's order",
       "{\"order_id\": \"" + foreign.id + "\", \"payment_method_id\": \"" + method +
           "\", \"amount\": 5}",
       "internal_error", "failed to create payment: order not found: record not found"},
      {"other organization's payment method",
       "{\"order_id\": \"" + o.id + "\", \"payment_method_id\": \"" + NewPaymentMethod(other) +
           "\", \"amount\": 5}",
       "internal_error", "failed to create payment: payment method not found: record not found"},
      {"voided order",
       "{\"order_id\": \"" + voided.id + "\", \"payment_method_id\": \"" + method +
           "\", \"amount\": 5}",
       "internal_error", "failed to create payment: cannot process payment for voided order"},
      {"above the total", "{" + ids + ", \"amount\": 50.01}", "internal_error",
       "failed to create payment: payment amount exceeds remaining balance"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpReply r = t.client->Post("/api/v1/payments", Body(c.body));
    EXPECT_EQ(r.status, c.code == "invalid_request" || c.code == "validation_failed" ||
                                c.code == "internal_error"
                            ? 500
                            : 400);
    EXPECT_EQ(Code(r), c.code) << r.body;
    if (!c.cause.empty()) {
      EXPECT_EQ(Cause(r), c.cause);
    }
  }
  // Counts cannot be negative, so a sum of zero proves that none of the three orders received a
  // payment.
  EXPECT_EQ(PaymentCount(o.id) + PaymentCount(foreign.id) + PaymentCount(voided.id), 0);
  EXPECT_EQ(Row("orders", o.id)["payment_status"], "pending");
}

// The order starts at 3 x 5 + 1 x 5 = 20. Voiding one unit of each line leaves two kept units and
// no dropped ones, so 10 is due and only the two remaining units may leave stock.
TEST_F(PaymentsTest, VoidedUnitsNeverLeaveStock) {
  Tenant t = NewTenant();
  const std::string kept = NewProduct(t, "Kept");
  const std::string dropped = NewProduct(t, "Dropped");
  SetStock(t, kept, 10);
  SetStock(t, dropped, 10);
  OrderRows o = NewOrder(t, {{kept, 3, 5, 2}, {dropped, 1, 5, 2}});
  HttpReply voided = t.client->Post(
      "/api/v1/orders/void",
      json{{"order_id", o.id},
           {"reason", "wrong line"},
           {"type", "ITEM"},
           {"items", json::array({{{"order_item_id", o.item_ids[0]}, {"quantity", 1}},
                                  {{"order_item_id", o.item_ids[1]}, {"quantity", 1}}})}});
  ASSERT_EQ(voided.status, 200) << voided.body;
  // The payment below completes the order only if the void brought the total down to 10, so a
  // wrong total stops the test here and does not surface as a puzzling stock failure.
  ASSERT_DOUBLE_EQ(Row("orders", o.id)["total_amount"].get<double>(), 10);

  ASSERT_EQ(Pay(t, o.id, NewPaymentMethod(t), 10).status, 200);
  EXPECT_EQ(Stock(t, kept), 8);
  EXPECT_EQ(Stock(t, dropped), 10);
  auto rows = Db().Exec(
      "SELECT product_id, quantity, total_cost FROM inventory_movements "
      "WHERE order_id = '" +
      o.id + "'");
  // A line voided in full yields no ledger row at all, not one with quantity 0. The cost follows
  // the remaining units: 2 x 2 = 4.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].as<std::string>(), kept);
  EXPECT_EQ(rows[0][1].as<int64_t>(), -2);
  EXPECT_DOUBLE_EQ(rows[0][2].as<double>(), 4);
}

// A failing ledger insert inside the payment transaction rolls back the payment, the order's
// statuses and the stock change made before it.
TEST_F(PaymentsTest, AFailureInsideThePaymentTransactionLeavesNoTrace) {
  Tenant t = NewTenant();
  const std::string first = NewProduct(t, "First");
  const std::string broken = NewProduct(t, "Broken");
  SetStock(t, first, 5);
  SetStock(t, broken, 5);
  // The trigger makes the ledger insert fail on demand. Its WHEN condition ties it to this one
  // product, so movements of other products are still accepted, and part of the product id goes
  // into its name to keep it apart from other triggers on the same table.
  Db().Exec(
      "CREATE OR REPLACE FUNCTION refuse_movement() RETURNS trigger LANGUAGE plpgsql AS $$ "
      "BEGIN RAISE EXCEPTION 'ledger unavailable'; END $$;"
      "CREATE TRIGGER refuse_movement_" +
      broken.substr(0, 8) +
      " BEFORE INSERT ON inventory_movements FOR EACH ROW WHEN (NEW.product_id = '" + broken +
      "') EXECUTE FUNCTION refuse_movement();");
  // The healthy product is listed ahead of the broken one, so that its stock change has something
  // to undo when the second line fails.
  OrderRows o = NewOrder(t, {{first, 1, 5}, {broken, 1, 5}});

  HttpReply r = Pay(t, o.id, NewPaymentMethod(t), 10);
  EXPECT_EQ(r.status, 500);
  // Only the start of the cause is matched, up to the colon, because the database's own error text
  // follows it.
  EXPECT_NE(Cause(r).find("failed to create payment: failed to create inventory movement for "
                          "product " +
                          broken + ": "),
            std::string::npos)
      << Cause(r);
  EXPECT_EQ(PaymentCount(o.id), 0);
  json order = Row("orders", o.id);
  EXPECT_EQ(order["payment_status"], "pending");
  EXPECT_EQ(order["status"], "pending");
  EXPECT_EQ(Stock(t, first), 5);
  EXPECT_EQ(Stock(t, broken), 5);
  // Counts movements of every type, so a leftover row for the healthy product would be found too.
  EXPECT_EQ(Db().Count("SELECT count(*) FROM inventory_movements WHERE order_id = '" + o.id + "'"),
            0);
}

// Groups the tests that refund payments. Each pays through the API first, because what a refund
// may put back depends on what the earlier sale took out of stock.
class PaymentRefundsTest : public SettlementSuite {
 protected:
  // Refunded payments are counted as well, since the query does not look at the status.
  static int64_t PaymentCount(const std::string& order_id) {
    return Db().Count("SELECT count(*) FROM payments WHERE order_id = '" + order_id + "'");
  }
};

// Refunding 50 of 100 gives a ratio of 0.5. The line of three is due 1.5 units and gets 1; the
// line of one is due 0.5 and gets 0. Stock therefore goes 10, 7, 8 for the first product and 10,
// 9, 9 for the second.
TEST_F(PaymentRefundsTest, HalfARefundPutsBackTheShareOfEachLineCutTowardZero) {
  Tenant t = NewTenant();
  const std::string three = NewProduct(t, "Three", 1.5);
  const std::string one = NewProduct(t, "One");
  SetStock(t, three, 10);
  SetStock(t, one, 10);
  OrderRows o = NewOrder(t, {{three, 3, 25, 1.5}, {one, 1, 25, 1}});
  HttpReply paid = Pay(t, o.id, NewPaymentMethod(t), 100);
  ASSERT_EQ(paid.status, 200) << paid.body;
  const std::string payment = paid.Json()["data"]["id"];

  HttpReply r = RefundPayment(t, payment, 50, "broken seal");
  ASSERT_EQ(r.status, 200) << r.body;
  // The reply carries no data, so the outcome has to be read from the database.
  EXPECT_TRUE(r.Json()["data"].is_null());
  EXPECT_EQ(Stock(t, three), 8);
  EXPECT_EQ(Stock(t, one), 9);
  json p = Row("payments", payment);
  // Even a partial refund moves the payment to "refunded", while the order keeps its payment
  // status and only gathers the refunded amount.
  EXPECT_EQ(p["status"], "refunded");
  EXPECT_DOUBLE_EQ(p["refund_amount"].get<double>(), 50);
  EXPECT_EQ(p["refund_reason"], "broken seal");
  EXPECT_FALSE(p["refunded_by"].is_null());
  json order = Row("orders", o.id);
  EXPECT_DOUBLE_EQ(order["refund_amount"].get<double>(), 50);
  EXPECT_EQ(order["payment_status"], "completed");

  auto rows = Db().Exec(
      "SELECT row_to_json(m)::text FROM inventory_movements m WHERE "
      "order_id = '" +
      o.id + "' AND movement_type = 'refund'");
  // A share cut down to zero units writes no row, so only the line of three appears among the
  // refund movements.
  ASSERT_EQ(rows.size(), 1u);
  const json back = json::parse(rows[0][0].c_str());
  EXPECT_EQ(back["product_id"], three);
  EXPECT_EQ(back["quantity"], 1);
  EXPECT_EQ(back["previous_quantity"], 7);
  EXPECT_EQ(back["new_quantity"], 8);
  EXPECT_DOUBLE_EQ(back["unit_cost"].get<double>(), 1.5);
  EXPECT_DOUBLE_EQ(back["total_cost"].get<double>(), 1.5);
  EXPECT_EQ(back["reference_type"], "refund");
  EXPECT_EQ(back["reference_id"], payment);
  EXPECT_EQ(back["payment_id"], payment);
  EXPECT_EQ(back["order_id"], o.id);
  EXPECT_EQ(back["user_id"], p["refunded_by"]);
  EXPECT_EQ(back["reason"], "Refund: broken seal");
  EXPECT_EQ(back["notes"],
            "Order: " + o.order_number + ", Payment: " + payment + ", Refund Amount: 50.00");
  EXPECT_EQ(back["metadata"], (json{{"order_item_id", o.item_ids[0]}, {"refund_ratio", 0.5}}));

  // Half of the payment was not given back, yet a second refund is refused: the payment's status
  // decides, not the amount left. A payment can thus be refunded only once.
  HttpReply again = RefundPayment(t, payment, 10);
  EXPECT_EQ(Cause(again), "failed to refund payment: payment is not completed, cannot refund");
  EXPECT_EQ(Stock(t, three), 8);
}

// A third of three units must come out as a whole unit. Since shares are cut toward zero, a result
// that landed slightly under 1 through double arithmetic would return nothing, and the stock would
// stay at 0 in place of 1.
TEST_F(PaymentRefundsTest, ThirtyOfNinetyReturnsExactlyOneOfThree) {
  Tenant t = NewTenant();
  const std::string p = NewProduct(t, "Jar");
  SetStock(t, p, 3);
  OrderRows o = NewOrder(t, {{p, 3, 30}});
  HttpReply paid = Pay(t, o.id, NewPaymentMethod(t), 90);
  ASSERT_EQ(paid.status, 200);
  ASSERT_EQ(RefundPayment(t, paid.Json()["data"]["id"], 30).status, 200);
  EXPECT_EQ(Stock(t, p), 1);
}

// Goods come back only as far as they left stock for the order: nothing for an order that
// never completed, and never more than was sold over several refunded payments.
TEST_F(PaymentRefundsTest, RefundsNeverPutBackMoreThanLeftStock) {
  Tenant t = NewTenant();
  const std::string method = NewPaymentMethod(t);
  const std::string p = NewProduct(t, "Lamp");
  SetStock(t, p, 10);

  // The deposit covers 40 of 100, so the order does not complete and its two lamps stay in stock.
  // Refunding it in full moves the money but must not raise the stock above 10.
  OrderRows partly = NewOrder(t, {{p, 2, 50}});
  HttpReply deposit = Pay(t, partly.id, method, 40);
  ASSERT_EQ(deposit.status, 200);
  ASSERT_EQ(RefundPayment(t, deposit.Json()["data"]["id"], 40).status, 200);
  EXPECT_EQ(Stock(t, p), 10);
  EXPECT_EQ(Movements(partly.id, "refund"), 0);
  EXPECT_EQ(Row("payments", deposit.Json()["data"]["id"])["status"], "refunded");
  EXPECT_DOUBLE_EQ(Row("orders", partly.id)["refund_amount"].get<double>(), 40);

  // Two payments of 50 settle the order together, and the second takes both lamps out. Stock is
  // checked only after both refunds, so the test fixes the total returned and not how it divides
  // between them.
  OrderRows halves = NewOrder(t, {{p, 2, 50}});
  HttpReply a = Pay(t, halves.id, method, 50);
  HttpReply b = Pay(t, halves.id, method, 50);
  ASSERT_EQ(b.status, 200) << b.body;
  EXPECT_EQ(Stock(t, p), 8);
  ASSERT_EQ(RefundPayment(t, a.Json()["data"]["id"], 50).status, 200);
  ASSERT_EQ(RefundPayment(t, b.Json()["data"]["id"], 50).status, 200);
  EXPECT_EQ(Stock(t, p), 10) << "two units sold, two back, whatever the ratios say";
  EXPECT_EQ(Db().Count("SELECT COALESCE(SUM(quantity), 0) FROM inventory_movements WHERE "
                       "order_id = '" +
                       halves.id + "' AND movement_type = 'refund'"),
            2);
}

// What was given back of a payment stops counting as paid, and what was kept keeps counting: a
// partial refund reopens the balance by the refund and no more.
TEST_F(PaymentRefundsTest, APartialRefundReopensOnlyWhatWasGivenBack) {
  // 20 was paid and 1 given back, so 19 still counts and 43.89 - 19 = 24.89 is open.
  Tenant t = NewTenant();
  const std::string method = NewPaymentMethod(t);
  const std::string p = NewProduct(t, "Tray");
  OrderRows o = NewOrder(t, {{p, 1, 43.89}});
  HttpReply deposit = Pay(t, o.id, method, 20);
  ASSERT_EQ(deposit.status, 200) << deposit.body;
  ASSERT_EQ(RefundPayment(t, deposit.Json()["data"]["id"], 1).status, 200);

  const std::string exceeds = "failed to create payment: payment amount exceeds remaining balance";
  // 43.89 would pass if a refunded payment stopped counting altogether. 24.90 is a single cent
  // above the true balance.
  for (double amount : {43.89, 24.90}) {
    SCOPED_TRACE(amount);
    HttpReply r = Pay(t, o.id, method, amount);
    EXPECT_EQ(Cause(r), exceeds);
  }
  EXPECT_EQ(PaymentCount(o.id), 1);
  HttpReply rest = Pay(t, o.id, method, 24.89);
  ASSERT_EQ(rest.status, 200) << rest.body;
  json order = Row("orders", o.id);
  EXPECT_EQ(order["payment_status"], "completed");
  EXPECT_EQ(order["status"], "completed");
  // The first payment keeps 20 - 1 = 19 and the second its full 24.89, together 43.89. Scaling to
  // cents and casting gives an integer that can be compared exactly.
  EXPECT_EQ(Db().Count("SELECT (SUM(amount - refund_amount) * 100)::bigint FROM payments "
                       "WHERE order_id = '" +
                       o.id + "'"),
            4389)
      << "43.89 kept for a 43.89 sale";
  EXPECT_EQ(Cause(Pay(t, o.id, method, 1)),
            "failed to create payment: order is already fully paid");
}

// A sale that met a shortfall took only what the stock held; a refund puts back no more than
// that, line by line, while the sale row keeps the units sold.
TEST_F(PaymentRefundsTest, ARefundPutsBackOnlyWhatReallyLeftStock) {
  // Five chairs are sold with three in stock. The sale row reads -5, from 5 to 0, so its quantity
  // alone does not tell how many units really left; a refund based on it would put back five.
  Tenant t = NewTenant();
  const std::string method = NewPaymentMethod(t);
  const std::string p = NewProduct(t, "Chair");
  SetStock(t, p, 3);
  OrderRows five = NewOrder(t, {{p, 5, 10}});
  HttpReply paid = Pay(t, five.id, method, 50);
  ASSERT_EQ(paid.status, 200) << paid.body;
  EXPECT_EQ(Stock(t, p), 0);
  auto sale = Db().Exec(
      "SELECT quantity, previous_quantity, new_quantity FROM inventory_movements WHERE "
      "order_id = '" +
      five.id + "' AND movement_type = 'sale'");
  ASSERT_EQ(sale.size(), 1u);
  EXPECT_EQ(sale[0][0].as<int64_t>(), -5);
  EXPECT_EQ(sale[0][1].as<int64_t>(), 5);
  EXPECT_EQ(sale[0][2].as<int64_t>(), 0);

  ASSERT_EQ(RefundPayment(t, paid.Json()["data"]["id"], 50).status, 200);
  EXPECT_EQ(Stock(t, p), 3) << "three left stock, three come back";
  auto back = Db().Exec(
      "SELECT quantity, previous_quantity, new_quantity FROM inventory_movements WHERE "
      "order_id = '" +
      five.id + "' AND movement_type = 'refund'");
  ASSERT_EQ(back.size(), 1u);
  // Unlike the sale row, the refund row shows the real stock on both sides: 0 before, 3 units
  // back, 3 after.
  EXPECT_EQ(back[0][0].as<int64_t>(), 3);
  EXPECT_EQ(back[0][1].as<int64_t>(), 0);
  EXPECT_EQ(back[0][2].as<int64_t>(), 3);

  // Two lines of one product against 3 in stock: the first takes 2, the second the 1 left.
  const std::string q = NewProduct(t, "Stool");
  SetStock(t, q, 3);
  OrderRows pairs = NewOrder(t, {{q, 2, 10}, {q, 2, 10}});
  HttpReply both = Pay(t, pairs.id, method, 40);
  ASSERT_EQ(both.status, 200) << both.body;
  EXPECT_EQ(Stock(t, q), 0);
  // The full refund asks for 2 units per line, 4 in all. Limited by what each line really took,
  // the first returns 2 and the second 1, which restores the 3 that were there.
  ASSERT_EQ(RefundPayment(t, both.Json()["data"]["id"], 40).status, 200);
  EXPECT_EQ(Stock(t, q), 3);
}

// All the cases aim at the same completed payment or at a malformed id. As a refund would change
// that payment's status, one that slipped through would show in the checks after the loop.
TEST_F(PaymentRefundsTest, RefusedRefundsAnswerTheirCauseAndChangeNothing) {
  Tenant t = NewTenant();
  Tenant other = NewTenant();
  const std::string p = NewProduct(t, "Mug");
  OrderRows o = NewOrder(t, {{p, 1, 100}});
  HttpReply paid = Pay(t, o.id, NewPaymentMethod(t), 100);
  ASSERT_EQ(paid.status, 200);
  const std::string payment = paid.Json()["data"]["id"];

  // Here path is only the id segment of the URL, which lets a case put a malformed id where the
  // payment's would go.
  struct Case {
    std::string name;
    std::string path;
    std::string body;
    std::string code;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {"above the payment", payment, R"({"refund_amount": 100.01})", "internal_error",
       "failed to refund payment: refund amount cannot exceed payment amount"},
      {"zero", payment, R"({"refund_amount": 0})", "validation_failed",
       "Key: 'RefundPaymentRequest.RefundAmount' Error:Field validation for 'RefundAmount' "
       "failed on the 'required' tag"},
      {"malformed id", "not-a-uuid", R"({"refund_amount": 1})", "invalid_id", ""},
      {"malformed body", payment, R"({"refund_amount": "1"})", "invalid_request", ""},
      {"another organization's payment", payment, R"({"refund_amount": 1})", "internal_error",
       "failed to refund payment: payment not found: record not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The caller is chosen by comparing the case's name, so renaming that entry in the table
    // without changing this line would send the request as the owner, and the refund would be
    // accepted.
    const Tenant& caller = c.name == "another organization's payment" ? other : t;
    HttpReply r = caller.client->Post("/api/v1/payments/" + c.path + "/refund", Body(c.body));
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(Code(r), c.code) << r.body;
    if (!c.cause.empty()) {
      EXPECT_EQ(Cause(r), c.cause);
    }
  }
  EXPECT_EQ(Row("payments", payment)["status"], "completed");
  EXPECT_DOUBLE_EQ(Row("orders", o.id)["refund_amount"].get<double>(), 0);
}

}  // namespace
}  // namespace korvel::testing
