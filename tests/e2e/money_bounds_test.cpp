// Amounts and quantities at the edges of what the columns hold, through the server: money past
// numeric(10,2), amounts under half a cent, quantities near 2^63 and discounts above the order
// are refused with each route's validation answer before anything is written, and their
// neighbours inside the bounds still go through. The server is the sanitizer build, so an
// overflow on the way would end it and fail every case after it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/settlement_fixture.h"

namespace korvel::testing {
namespace {

using nlohmann::json;

// The declared-rule line of a settlement body's field.
std::string RuleLine(const std::string& record, const std::string& field, const std::string& tag) {
  // The rule's answer gives the full path as the key but only the last part as the field:
  // "PaymentOrderItems[0].Amount" yields the name "Amount". A field without a dot is used whole,
  // because rfind then returns npos and adding 1 wraps it to 0.
  const std::string name = field.substr(field.rfind('.') + 1);
  return "Key: '" + record + "." + field + "' Error:Field validation for '" + name +
         "' failed on the '" + tag + "' tag";
}

// The helpers here are static and hold nothing between tests. The tests start from a new tenant,
// and their row counts filter on that tenant's organization or on one order's id, so rows left by
// another test do not disturb them.
class MoneyBoundsTest : public SettlementSuite {
 protected:
  // Cases are written as brace lists, so the order of these four fields is part of how the tests
  // read. Swapping two would still compile, since they are all strings.
  struct Case {
    std::string name;
    std::string body;  // JSON text, so that 2^63 and 2^64 travel as written
    // Kept as text because the routes differ in form: some answer a word such as
    // "validation_failed", the product routes a number such as "310".
    std::string code;
    // Compared whole, not as a substring. When a body breaks two rules the cause holds both lines,
    // joined by a newline in the order of the fields.
    std::string cause;
  };

  // Every case answers its code and cause with status `status`.
  static void ExpectRefusals(const TestClient& client, const std::string& method,
                             const std::string& path, const std::vector<Case>& cases,
                             int status = 500) {
    // The cases run in order against the same rows, so a body that was accepted by mistake could
    // change what the later ones meet. The checks inside are EXPECT, which lets the remaining
    // cases run after a failure.
    for (const auto& c : cases) {
      // The assertions below sit on the same lines for the whole table, so the case name in the
      // trace is what tells one failure from another.
      SCOPED_TRACE(c.name);
      HttpReply r = client.Send(method, path, Body(c.body));
      // The default of 500 covers validation failures as well as internal errors on the payment
      // and order routes. The product routes are the ones that pass 400.
      EXPECT_EQ(r.status, status) << r.body;
      EXPECT_EQ(Code(r), c.code) << r.body;
      EXPECT_EQ(Cause(r), c.cause);
    }
  }

  static int64_t Count(const std::string& sql) { return Db().Count(sql); }

  // Creates the product first and then sets its price straight in the table, so the price does not
  // pass through the product route's own checks. Returns the product's id.
  static std::string PriceOf(const Tenant& t, const std::string& name, double price) {
    const std::string id = NewProduct(t, name);
    // std::to_string writes six decimals, so 0.01 becomes 0.010000. A price below half a millionth
    // would come out as zero.
    Db().Exec("UPDATE products SET price = " + std::to_string(price) + " WHERE id = '" + id + "'");
    return id;
  }

  // Builds an order line without a unit price. The quantity comes as text so that the caller can
  // write 2^63-1 digit for digit; it still fits a signed 64-bit integer when parsed, and dump()
  // gives the same digits back.
  static json Line(const std::string& product, const std::string& quantity) {
    return json::parse(R"({"product_id": ")" + product + R"(", "quantity": )" + quantity + "}");
  }
};

// Item 1: amounts past what a money column holds never reach the cents arithmetic.
TEST_F(MoneyBoundsTest, PaymentAndRefundAmountsBeyondTheColumnAreValidationFailures) {
  Tenant t = NewTenant();
  const std::string p = NewProduct(t, "Tea");
  SetStock(t, p, 10);
  const std::string method = NewPaymentMethod(t);
  // The order is for one unit at 2.50 with 10 in stock, small figures against which the checks
  // below can show that neither the balance nor the stock moved.
  OrderRows o = NewOrder(t, {{p, 1, 2.50}});
  // The fragment has no braces, so a case can put them around it and append its own amount or
  // allocations.
  const std::string ids =
      R"("order_id": ")" + o.id + R"(", "payment_method_id": ")" + method + R"(")";
  const std::string max = RuleLine("CreatePaymentRequest", "Amount", "max");
  const std::string item = R"("order_item_id": ")" + o.item_ids[0] + R"(")";
  // The table crosses two layers. Amounts from 100000000.00 up fail the field's max rule, while
  // 99999999.99 passes it and is refused later, against the balance of 2.50. The allocations of
  // 9.2e16 are chosen for their sum: one is 9.2e18 cents, just under 2^63, but two make 1.84e19,
  // well past it.
  ExpectRefusals(
      *t.client, "POST", "/api/v1/payments",
      {
          {"1e17", "{" + ids + R"(, "amount": 1e17})", "validation_failed", max},
          {"1e308", "{" + ids + R"(, "amount": 1e308})", "validation_failed", max},
          {"2^63", "{" + ids + R"(, "amount": 9223372036854775808})", "validation_failed", max},
          {"2^64", "{" + ids + R"(, "amount": 18446744073709551616})", "validation_failed", max},
          {"100000000.00", "{" + ids + R"(, "amount": 100000000.00})", "validation_failed", max},
          {"-1e17", "{" + ids + R"(, "amount": -1e17})", "validation_failed",
           RuleLine("CreatePaymentRequest", "Amount", "min")},
          {"the largest amount, above the balance", "{" + ids + R"(, "amount": 99999999.99})",
           "internal_error", "failed to create payment: payment amount exceeds remaining balance"},
          {"two allocations of 9.2e16",
           "{" + ids + R"(, "amount": 2.5, "payment_order_items": [{)" + item +
               R"(, "amount": 9.2e16}, {)" + item + R"(, "amount": 9.2e16}]})",
           "validation_failed",
           RuleLine("CreatePaymentRequest", "PaymentOrderItems[0].Amount", "max") + "\n" +
               RuleLine("CreatePaymentRequest", "PaymentOrderItems[1].Amount", "max")},
          {"allocations of the largest amount that do not add up",
           "{" + ids + R"(, "amount": 2.5, "payment_order_items": [{)" + item +
               R"(, "amount": 99999999.99}, {)" + item + R"(, "amount": 99999999.99}]})",
           "internal_error",
           "validation error: sum of payment item amounts must equal total payment amount"},
      });
  // These three checks must come before the real payment below, which adds a row and takes stock.
  EXPECT_EQ(Count("SELECT count(*) FROM payments WHERE order_id = '" + o.id + "'"), 0);
  EXPECT_EQ(Row("orders", o.id)["payment_status"], "pending");
  EXPECT_EQ(Stock(t, p), 10);

  HttpReply paid = Pay(t, o.id, method, 2.50);
  // ASSERT and not EXPECT, because the payment id is read from this reply and the refund cases
  // build their path from it.
  ASSERT_EQ(paid.status, 200) << paid.body;
  const std::string payment = paid.Json()["data"]["id"];
  const std::string refund_max = RuleLine("RefundPaymentRequest", "RefundAmount", "max");
  // Again 99999999.99 satisfies the field rule and gets as far as the comparison with the 2.50
  // that was paid, which shows that the max rule stops one cent above it and not earlier.
  ExpectRefusals(
      *t.client, "POST", "/api/v1/payments/" + payment + "/refund",
      {
          {"1e308", R"({"refund_amount": 1e308})", "validation_failed", refund_max},
          {"1e17", R"({"refund_amount": 1e17})", "validation_failed", refund_max},
          {"2^64", R"({"refund_amount": 18446744073709551616})", "validation_failed", refund_max},
          {"100000000.00", R"({"refund_amount": 100000000.00})", "validation_failed", refund_max},
          {"99999999.99", R"({"refund_amount": 99999999.99})", "internal_error",
           "failed to refund payment: refund amount cannot exceed payment amount"},
      });
  // The order's refund route bounds two places, the refund as a whole and the amount on a line.
  // Its answer for 99999999.99 speaks of the order total, where the payment route speaks of the
  // payment.
  ExpectRefusals(
      *t.client, "POST", "/api/v1/orders/" + o.id + "/refund",
      {
          {"1e308", R"({"refund_amount": 1e308})", "validation_failed",
           RuleLine("RefundOrderRequest", "RefundAmount", "max")},
          {"a line of 1e308", R"({"order_items": [{)" + item + R"(, "refund_amount": 1e308}]})",
           "validation_failed",
           RuleLine("RefundOrderRequest", "OrderItems[0].RefundAmount", "max")},
          {"99999999.99", R"({"refund_amount": 99999999.99})", "internal_error",
           "failed to refund order: refund amount cannot exceed order total"},
      });
  EXPECT_EQ(Row("payments", payment)["status"], "completed");
  json order = Row("orders", o.id);
  EXPECT_EQ(order["is_refund"], false);
  EXPECT_DOUBLE_EQ(order["refund_amount"].get<double>(), 0);
  // The 10 units that were still there before the payment, less the one it sold. The refused
  // refunds changed nothing.
  EXPECT_EQ(Stock(t, p), 9);
}

TEST_F(MoneyBoundsTest, OrderAndCatalogAmountsBeyondTheColumnAreRefused) {
  Tenant t = NewTenant();
  const std::string p = NewProduct(t, "Bun");
  // This text stops inside the order_items array and the line below stops after "unit_price", so
  // each case ends with its price, the line's closing brace and then "]}".
  const std::string create =
      R"({"outlet_id": ")" + t.outlet_id + R"(", "order_type": "dine_in", "order_items": [)";
  const std::string line = R"({"product_id": ")" + p + R"(", "quantity": 1, "unit_price": )";
  // The first line of the second case has a valid price of 1, so the answer has to name item 2.
  // These messages count items from 1, whereas the rule lines index them from 0.
  ExpectRefusals(*t.client, "POST", "/api/v1/orders",
                 {
                     {"a unit price of 1e308", create + line + "1e308}]}", "internal_error",
                      "validation error: unit price cannot exceed 99999999.99 for item 1"},
                     {"a second line's unit price of 100000000.00",
                      create + line + "1}, " + line + "100000000.00}]}", "internal_error",
                      "validation error: unit price cannot exceed 99999999.99 for item 2"},
                 });
  EXPECT_EQ(
      Count("SELECT count(*) FROM orders WHERE organization_id = '" + t.organization_id + "'"), 0);
  // The largest price is accepted as input, yet the total is 10 for one unit: the order is charged
  // at the catalog price and not at the one the client sent.
  HttpReply taken = t.client->Post("/api/v1/orders", Body(create + line + "99999999.99}]}"));
  ASSERT_EQ(taken.status, 200) << taken.body;
  EXPECT_DOUBLE_EQ(taken.Json()["data"]["total_amount"].get<double>(), 10) << "catalog price";

  OrderRows o = NewOrder(t, {{p, 1, 2.50}});
  // Both discounts are also far above the order's 2.50, but the answer names the column's limit,
  // so that check has to come before the comparison with the order total.
  ExpectRefusals(*t.client, "PUT", "/api/v1/orders/" + o.id,
                 {
                     {"1e17", R"({"discount_amount": 1e17})", "internal_error",
                      "validation error: discount amount cannot exceed 99999999.99"},
                     {"2^64", R"({"discount_amount": 18446744073709551616})", "internal_error",
                      "validation error: discount amount cannot exceed 99999999.99"},
                 });
  EXPECT_DOUBLE_EQ(Row("orders", o.id)["discount_amount"].get<double>(), 0);

  std::string category;
  {
    HttpReply c = t.client->Post("/api/v1/categories", json{{"name", "Bakery"}});
    ASSERT_EQ(c.status, 200) << c.body;
    category = c.Json()["data"]["id"];
  }
  const std::string head = R"({"category_id": ")" + category + R"(", "name": "Loaf", )";
  // A variant's modifier may be negative, so its limit has two sides and is tested from below with
  // -1e17. In the variant cases the product's own price of 1 is valid, so the refusal comes from
  // the variant alone.
  ExpectRefusals(
      *t.client, "POST", "/api/v1/products",
      {
          {"price 1e17", head + R"("price": 1e17})", "310", "price cannot exceed 99999999.99"},
          {"price 100000000.00", head + R"("price": 100000000.00})", "310",
           "price cannot exceed 99999999.99"},
          {"cost 1e308", head + R"("price": 1, "cost": 1e308})", "310",
           "cost cannot exceed 99999999.99"},
          {"a variant's modifier of -1e17",
           head + R"("price": 1, "variants": [{"name": "Half", "price_modifier": -1e17}]})", "310",
           "price_modifier must be between -99999999.99 and 99999999.99"},
          {"a variant's cost of 2^64",
           head + R"("price": 1, "variants": [{"name": "Half", "cost": 18446744073709551616}]})",
           "310", "cost must be between -99999999.99 and 99999999.99"},
      },
      400);
  // Has to run before the accepted product below, which carries the same name and would be
  // counted. It also shows that a bad variant does not leave its product behind.
  EXPECT_EQ(Count("SELECT count(*) FROM products WHERE name = 'Loaf' AND organization_id = '" +
                  t.organization_id + "'"),
            0);
  // Puts price, cost, modifier and variant cost at their limits in one body, the modifier at the
  // negative end.
  HttpReply largest = t.client->Post(
      "/api/v1/products",
      Body(head + R"("price": 99999999.99, "cost": 99999999.99, "variants": [{"name": "Half", )"
                  R"("price_modifier": -99999999.99, "cost": 99999999.99}]})"));
  ASSERT_EQ(largest.status, 200) << largest.body;
  const std::string loaf = largest.Json()["data"]["id"];
  EXPECT_DOUBLE_EQ(Row("products", loaf)["price"].get<double>(), 99999999.99);
  // The update route must hold the same limit as the create route. The stored price is read again
  // afterwards to show that it kept its value.
  ExpectRefusals(*t.client, "PUT", "/api/v1/products/" + loaf,
                 {{"price 1e308", R"({"price": 1e308})", "310", "price cannot exceed 99999999.99"}},
                 400);
  EXPECT_DOUBLE_EQ(Row("products", loaf)["price"].get<double>(), 99999999.99);
}

// Item 2: an amount that is 0 in whole cents is refused as 0 is, and stores nothing.
TEST_F(MoneyBoundsTest, AmountsUnderHalfACentAreRefusedAsZeroIs) {
  Tenant t = NewTenant();
  const std::string p = NewProduct(t, "Water");
  SetStock(t, p, 5);
  const std::string method = NewPaymentMethod(t);
  // Two units at 0 make an order with nothing to pay. Any payment that counted as zero would match
  // its balance, which is why the zero amounts must be stopped before the balance is looked at.
  OrderRows free = NewOrder(t, {{p, 2, 0}});
  const std::string ids =
      R"("order_id": ")" + free.id + R"(", "payment_method_id": ")" + method + R"(")";
  // Zero is reported as a missing value, under "required" and not "min", and the amounts that
  // round to zero must give that same answer.
  const std::string required = RuleLine("CreatePaymentRequest", "Amount", "required");
  const std::string item = R"("order_item_id": ")" + free.item_ids[0] + R"(")";
  // 1e-320 is a subnormal double, above zero yet far below a cent, so a plain comparison with 0
  // would let it through. In the allocation case the payment's own 0.01 is valid and only the
  // allocation is named. 0.005 rounds up to 0.01, passes the field rule and then exceeds the
  // balance of 0.00.
  ExpectRefusals(
      *t.client, "POST", "/api/v1/payments",
      {
          {"0", "{" + ids + R"(, "amount": 0})", "validation_failed", required},
          {"0.004", "{" + ids + R"(, "amount": 0.004})", "validation_failed", required},
          {"0.001", "{" + ids + R"(, "amount": 0.001})", "validation_failed", required},
          {"1e-320", "{" + ids + R"(, "amount": 1e-320})", "validation_failed", required},
          {"an allocation of 0.004",
           "{" + ids + R"(, "amount": 0.01, "payment_order_items": [{)" + item +
               R"(, "amount": 0.004}]})",
           "validation_failed",
           RuleLine("CreatePaymentRequest", "PaymentOrderItems[0].Amount", "required")},
          {"0.005 is a cent, above a balance of 0.00", "{" + ids + R"(, "amount": 0.005})",
           "internal_error", "failed to create payment: payment amount exceeds remaining balance"},
      });
  EXPECT_EQ(Count("SELECT count(*) FROM payments WHERE order_id = '" + free.id + "'"), 0);
  json order = Row("orders", free.id);
  EXPECT_EQ(order["status"], "pending");
  EXPECT_EQ(order["payment_status"], "pending");
  EXPECT_EQ(Stock(t, p), 5) << "no goods leave for a payment of nothing";

  // The free order cannot be paid, so the refund cases need a second one with a real price.
  OrderRows o = NewOrder(t, {{p, 1, 4}});
  HttpReply paid = Pay(t, o.id, method, 4);
  ASSERT_EQ(paid.status, 200) << paid.body;
  const std::string payment = paid.Json()["data"]["id"];
  const std::string refund_required = RuleLine("RefundPaymentRequest", "RefundAmount", "required");
  ExpectRefusals(
      *t.client, "POST", "/api/v1/payments/" + payment + "/refund",
      {
          {"0", R"({"refund_amount": 0})", "validation_failed", refund_required},
          {"0.004", R"({"refund_amount": 0.004})", "validation_failed", refund_required},
          {"1e-320", R"({"refund_amount": 1e-320})", "validation_failed", refund_required},
      });
  // The order route answers a zero refund with a sentence of its own, not with a rule line as the
  // payment route does.
  ExpectRefusals(*t.client, "POST", "/api/v1/orders/" + o.id + "/refund",
                 {
                     {"0", R"({"refund_amount": 0})", "internal_error",
                      "validation error: refund amount must be greater than zero"},
                     {"0.004", R"({"refund_amount": 0.004})", "internal_error",
                      "validation error: refund amount must be greater than zero"},
                     {"0.001", R"({"refund_amount": 0.001})", "internal_error",
                      "validation error: refund amount must be greater than zero"},
                 });
  EXPECT_EQ(Row("payments", payment)["status"], "completed");
  EXPECT_EQ(Row("orders", o.id)["is_refund"], false);

  // Half a cent is a cent, as the column stores it.
  HttpReply cent = RefundPayment(t, payment, 0.005);
  ASSERT_EQ(cent.status, 200) << cent.body;
  EXPECT_DOUBLE_EQ(Row("payments", payment)["refund_amount"].get<double>(), 0.01);
}

// Item 3: quantities above 1,000,000 are refused on lines, voids and refunds.
TEST_F(MoneyBoundsTest, QuantitiesAboveAMillionAreRefused) {
  Tenant t = NewTenant();
  // A price of 0 keeps the line total at 0 whatever the quantity, so no money limit can be the
  // cause of a refusal and only the quantity check is tested.
  const std::string p = PriceOf(t, "Nail", 0);
  // At one cent, a million units come to 10000.00, which fits the money column, so the largest
  // allowed quantity can be ordered and paid.
  const std::string cheap = PriceOf(t, "Pin", 0.01);
  const std::string create =
      R"({"outlet_id": ")" + t.outlet_id + R"(", "order_type": "dine_in", "order_items": )";
  const std::string too_many = "validation error: quantity cannot exceed 1000000 for item 1";
  ExpectRefusals(
      *t.client, "POST", "/api/v1/orders",
      {
          {"2^63-1", create + "[" + Line(p, "9223372036854775807").dump() + "]}", "internal_error",
           too_many},
          {"9e18", create + "[" + Line(p, "9000000000000000000").dump() + "]}", "internal_error",
           too_many},
          {"1000001", create + "[" + Line(p, "1000001").dump() + "]}", "internal_error", too_many},
          {"a second line of 1000001",
           create + "[" + Line(p, "1").dump() + ", " + Line(p, "1000001").dump() + "]}",
           "internal_error", "validation error: quantity cannot exceed 1000000 for item 2"},
      });
  EXPECT_EQ(
      Count("SELECT count(*) FROM orders WHERE organization_id = '" + t.organization_id + "'"), 0);

  HttpReply million =
      t.client->Post("/api/v1/orders", Body(create + "[" + Line(cheap, "1000000").dump() + "]}"));
  ASSERT_EQ(million.status, 200) << million.body;
  const json order = million.Json()["data"];
  EXPECT_EQ(order["order_items"][0]["quantity"], 1000000);
  EXPECT_DOUBLE_EQ(order["total_amount"].get<double>(), 10000);
  const std::string order_id = order["id"];
  const std::string item_id = order["order_items"][0]["id"];
  // The order already has a line, yet the answer names item 1: the number counts the lines of this
  // request, not those of the order.
  ExpectRefusals(*t.client, "POST", "/api/v1/orders/" + order_id + "/add-items",
                 {{"2^63-1", R"({"order_items": [)" + Line(p, "9223372036854775807").dump() + "]}",
                   "internal_error", too_many}});

  const std::string void_head = R"({"order_id": ")" + order_id +
                                R"(", "reason": "r", "type": "ITEM", "items": [{)" +
                                R"("order_item_id": ")" + item_id + R"(", "quantity": )";
  const std::string void_max = RuleLine("VoidOrderRequest", "Items[0].Quantity", "max");
  // 1000001 is also more than the 1000000 ordered. The answer is the field's max rule, so the
  // limit is checked before the quantity is compared with the order.
  ExpectRefusals(
      *t.client, "POST", "/api/v1/orders/void",
      {
          {"2^63-1", void_head + "9223372036854775807}]}", "validation_failed", void_max},
          {"1000001", void_head + "1000001}]}", "validation_failed", void_max},
      });
  // Nothing may be counted as refunded after the refused voids, since the refund at the end takes
  // back the full million.
  EXPECT_EQ(Row("order_items", item_id)["refund_quantity"], 0);

  ASSERT_EQ(Pay(t, order_id, NewPaymentMethod(t), 10000).status, 200);
  const std::string refund_line =
      R"({"order_items": [{"order_item_id": ")" + item_id + R"(", "refund_quantity": )";
  ExpectRefusals(*t.client, "POST", "/api/v1/orders/" + order_id + "/refund",
                 {
                     {"9e18", refund_line + "9000000000000000000}]}", "validation_failed",
                      RuleLine("RefundOrderRequest", "OrderItems[0].RefundQuantity", "max")},
                     {"1000001", refund_line + "1000001}]}", "validation_failed",
                      RuleLine("RefundOrderRequest", "OrderItems[0].RefundQuantity", "max")},
                 });
  // Exactly 1000000 is within the limit and equals the whole line, so it goes through where one
  // more was refused.
  HttpReply all =
      t.client->Post("/api/v1/orders/" + order_id + "/refund", Body(refund_line + "1000000}]}"));
  ASSERT_EQ(all.status, 200) << all.body;
  EXPECT_EQ(Row("order_items", item_id)["refund_quantity"], 1000000);
}

// Item 4: a discount never takes an order's total below zero, on update or when added lines
// recompute the tax.
TEST_F(MoneyBoundsTest, ADiscountAboveTheOrderTotalIsRefusedAndWritesNothing) {
  Tenant t = NewTenant();
  const std::string p = NewProduct(t, "Cup");
  OrderRows small = NewOrder(t, {{p, 1, 2.50}});
  const std::string above = "failed to update order: discount amount cannot exceed the order total";
  // 99999999.99 is within the column's limit, so it reaches the comparison with the order total of
  // 2.50. Its body also carries a table number, to reveal an update that is written in part.
  // Amounts are compared in whole cents: 2.505 counts as 2.51 and is refused.
  ExpectRefusals(
      *t.client, "PUT", "/api/v1/orders/" + small.id,
      {
          {"99999999.99", R"({"discount_amount": 99999999.99, "table_number": "T9"})",
           "internal_error", above},
          {"a cent above", R"({"discount_amount": 2.51})", "internal_error", above},
          {"half a cent above", R"({"discount_amount": 2.505})", "internal_error", above},
      });
  json order = Row("orders", small.id);
  EXPECT_DOUBLE_EQ(order["discount_amount"].get<double>(), 0);
  EXPECT_DOUBLE_EQ(order["total_amount"].get<double>(), 2.50);
  EXPECT_TRUE(order["table_number"].is_null()) << "nothing of a refused update is written";
  // 2.504 rounds to 2.50, which equals the total. A discount may take the total to exactly zero,
  // just not below it.
  HttpReply whole = t.client->Put("/api/v1/orders/" + small.id, json{{"discount_amount", 2.504}});
  ASSERT_EQ(whole.status, 200) << whole.body;
  EXPECT_DOUBLE_EQ(Row("orders", small.id)["total_amount"].get<double>(), 0);

  // Subtotal 10.00 and tax 1.00: a discount of 11.00 takes the total to 0.00.
  Db().Exec("UPDATE outlets SET tax_rate = 0.1 WHERE id = '" + t.outlet_id + "'");
  OrderRows taxed = NewOrder(t, {{p, 1, 10}}, 11);
  // The tax is written by hand as 10.00 x 0.1 = 1.00, so that the order agrees with the outlet's
  // rate.
  Db().Exec("UPDATE orders SET tax_amount = 1 WHERE id = '" + taxed.id + "'");
  HttpReply full = t.client->Put("/api/v1/orders/" + taxed.id, json{{"discount_amount", 11}});
  ASSERT_EQ(full.status, 200) << full.body;
  // Without tax now, another 0.50 leaves the order at 10.50 before a discount of 11.00.
  Db().Exec("UPDATE outlets SET tax_rate = 0 WHERE id = '" + t.outlet_id + "'");
  const std::string half = PriceOf(t, "Sugar", 0.50);
  // The new sum would be 10.00 + 0.50 + 0.00 - 11.00 = -0.50. The metadata is sent along so that
  // the checks below can tell whether any part of the refused request was stored.
  HttpReply added = t.client->Post(
      "/api/v1/orders/" + taxed.id + "/add-items",
      json{{"order_items", json::array({Line(half, "1")})}, {"metadata", {{"note", "more"}}}});
  EXPECT_EQ(added.status, 500);
  EXPECT_EQ(Cause(added),
            "failed to add items to order: discount amount cannot exceed the order total");
  order = Row("orders", taxed.id);
  EXPECT_DOUBLE_EQ(order["subtotal"].get<double>(), 10);
  // Still the old tax of 1.00. The tax recomputed at rate 0 during the refused call must not be
  // stored either.
  EXPECT_DOUBLE_EQ(order["tax_amount"].get<double>(), 1);
  EXPECT_DOUBLE_EQ(order["total_amount"].get<double>(), 0);
  EXPECT_EQ(order["metadata"], json::object());
  EXPECT_EQ(Count("SELECT count(*) FROM order_items WHERE order_id = '" + taxed.id + "'"), 1);
  // Two more at 0.50 bring it back to 11.00 and the discount fits again.
  HttpReply enough = t.client->Post("/api/v1/orders/" + taxed.id + "/add-items",
                                    json{{"order_items", json::array({Line(half, "2")})}});
  ASSERT_EQ(enough.status, 200) << enough.body;
  // Zero again, but from other figures: a subtotal of 11.00 without tax in place of 10.00 plus
  // 1.00.
  EXPECT_DOUBLE_EQ(Row("orders", taxed.id)["total_amount"].get<double>(), 0);
}

}  // namespace
}  // namespace korvel::testing
