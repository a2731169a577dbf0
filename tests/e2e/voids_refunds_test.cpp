// Voids (POST /orders/void) of whole orders and of units of lines, and order refunds
// (POST /orders/:id/refund) by amount or by lines: what they store, what they refuse, and
// that units already taken back can never be taken again.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/settlement_fixture.h"

namespace korvel::testing {
namespace {

using nlohmann::json;

// Exercises the server's void and refund routes over HTTP and then checks the stored rows. A test
// makes an organization and orders with NewOrder, sends the request as the tenant's admin, and
// reads orders and order_items back with Row, since the replies carry little more than a status or
// a cause. Voids are tried on unpaid and partly paid orders, refunds on orders that PaidOrder has
// settled first, because a refund needs full payment. Both write the same refund fields on the
// lines, but voiding units also sets the line to cancelled and lowers the order's totals.
class VoidsTest : public SettlementSuite {
 protected:
  // Voids units of lines, not the whole order. The default reason is compared with the stored
  // refund_reason in one test, so the two must change together.
  static HttpReply VoidItems(const Tenant& t, const std::string& order_id, const json& items,
                             const std::string& reason = "wrong line") {
    return t.client->Post(
        "/api/v1/orders/void",
        json{{"order_id", order_id}, {"reason", reason}, {"type", "ITEM"}, {"items", items}});
  }
  // Makes one entry of the items list: the JSON library turns a list of pairs that start with a
  // string into an object. The quantity is not checked here, so zero or too many units can be
  // sent.
  static json Line(const std::string& item_id, int64_t quantity) {
    return {{"order_item_id", item_id}, {"quantity", quantity}};
  }
};

TEST_F(VoidsTest, VoidingTheWholeOrderCancelsItOnce) {
  Tenant t = NewTenant();
  // Each line is given as product, quantity and price, with the unit cost as an optional fourth
  // value.
  OrderRows o = NewOrder(t, {{NewProduct(t, "Tea"), 2, 5}});
  HttpReply r = t.client->Post("/api/v1/orders/void",
                               json{{"order_id", o.id}, {"reason", "guest left"}, {"type", "ALL"}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.Json()["data"], (json{{"message", "Order voided successfully"}}));
  json order = Row("orders", o.id);
  EXPECT_EQ(order["status"], "cancelled");
  EXPECT_EQ(order["is_void"], true);
  EXPECT_EQ(order["void_reason"], "guest left");
  EXPECT_FALSE(order["voided_at"].is_null());
  EXPECT_FALSE(order["voided_by"].is_null());
  // A whole-order void is recorded on the order; the line keeps its pending status, unlike after a
  // void by units.
  EXPECT_EQ(Row("order_items", o.item_ids[0])["status"], "pending");

  HttpReply again = t.client->Post("/api/v1/orders/void",
                                   json{{"order_id", o.id}, {"reason", "again"}, {"type", "ALL"}});
  // The route is not idempotent: repeating the void is an error and does not answer 200 again.
  EXPECT_EQ(again.status, 500);
  EXPECT_EQ(Cause(again), "failed to void order: order is already voided");
}

TEST_F(VoidsTest, VoidingUnitsReducesTheTotalsAndTheLastUnitsVoidTheOrder) {
  Tenant t = NewTenant();
  Db().Exec("UPDATE outlets SET tax_rate = 0.1 WHERE id = '" + t.outlet_id + "'");
  OrderRows o = NewOrder(t, {{NewProduct(t, "Bowl"), 3, 5, 2}}, 16.5);
  // Completes the order row so that it adds up before the void: 3 units at 5 are 15, tax at 0.1 is
  // 1.5, and the total given to NewOrder is 16.5.
  Db().Exec("UPDATE orders SET tax_amount = 1.5 WHERE id = '" + o.id + "'");

  ASSERT_EQ(VoidItems(t, o.id, json::array({Line(o.item_ids[0], 1)})).status, 200);
  json item = Row("order_items", o.item_ids[0]);
  // Voided units are counted in the refund columns as well: one unit, worth 5.
  EXPECT_EQ(item["refund_quantity"], 1);
  EXPECT_DOUBLE_EQ(item["refund_amount"].get<double>(), 5);
  EXPECT_EQ(item["is_partially_refunded"], true);
  EXPECT_EQ(item["is_fully_refunded"], false);
  // One voided unit is enough to set the line to cancelled, though two units are left; the refund
  // flags, not the status, tell how much is gone.
  EXPECT_EQ(item["status"], "cancelled");
  EXPECT_EQ(item["refund_reason"], "wrong line");
  json order = Row("orders", o.id);
  // Two units remain: 2 x 5 is 10, tax at 0.1 is 1, the total is 11, and the cost 2 x 2 is 4.
  EXPECT_DOUBLE_EQ(order["subtotal"].get<double>(), 10);
  EXPECT_DOUBLE_EQ(order["tax_amount"].get<double>(), 1);
  EXPECT_DOUBLE_EQ(order["total_amount"].get<double>(), 11);
  EXPECT_DOUBLE_EQ(order["total_cost"].get<double>(), 4);
  EXPECT_EQ(order["is_void"], false);

  // Only two units are left: three more are refused and change nothing.
  HttpReply over = VoidItems(t, o.id, json::array({Line(o.item_ids[0], 3)}));
  // The number in the cause is the line's position in the request, counted from 1, not an id.
  EXPECT_EQ(Cause(over),
            "failed to void order: void quantity cannot exceed original quantity for item 1");
  EXPECT_DOUBLE_EQ(Row("orders", o.id)["subtotal"].get<double>(), 10);

  ASSERT_EQ(VoidItems(t, o.id, json::array({Line(o.item_ids[0], 2)}), "all gone").status, 200);
  item = Row("order_items", o.item_ids[0]);
  // The earlier unit and these two make 3 of 3, so the line moves from partially to fully
  // refunded; the two flags are not set together.
  EXPECT_EQ(item["is_fully_refunded"], true);
  EXPECT_EQ(item["is_partially_refunded"], false);
  order = Row("orders", o.id);
  EXPECT_EQ(order["is_void"], true);
  EXPECT_EQ(order["status"], "cancelled");
  // The order takes its reason from the request that took the last units, not from the first void.
  EXPECT_EQ(order["void_reason"], "all gone");
  EXPECT_DOUBLE_EQ(order["total_amount"].get<double>(), 0);
}

// Two lines of one request naming one item share its remaining units; the refusal names the
// line by its position and rolls back the line before it.
TEST_F(VoidsTest, RepeatedUnitsInOneRequestAreBoundedToo) {
  Tenant t = NewTenant();
  OrderRows o = NewOrder(t, {{NewProduct(t, "Cup"), 3, 2}});
  // Each line alone fits the 3 units, but 2 + 2 = 4 does not, so the second line must see what the
  // first one takes.
  HttpReply r = VoidItems(t, o.id, json::array({Line(o.item_ids[0], 2), Line(o.item_ids[0], 2)}));
  EXPECT_EQ(Cause(r),
            "failed to void order: void quantity cannot exceed original quantity for item 2");
  // Zero, not 2: the units of the accepted first line are not kept.
  EXPECT_EQ(Row("order_items", o.item_ids[0])["refund_quantity"], 0);
  EXPECT_DOUBLE_EQ(Row("orders", o.id)["subtotal"].get<double>(), 6);
}

// Lines naming one item add up on it, as if voided one after the other; the order is voided
// once no item has units left, counting the units this request takes.
TEST_F(VoidsTest, LinesOfOneItemAddUpAndTheLastUnitsVoidTheOrder) {
  Tenant t = NewTenant();
  // Starts at a subtotal of 3 x 2 + 7 = 13 and a cost of 3 x 1 + 3 = 6.
  OrderRows o = NewOrder(t, {{NewProduct(t, "Mug"), 3, 2, 1}, {NewProduct(t, "Jug"), 1, 7, 3}});

  ASSERT_EQ(
      VoidItems(t, o.id, json::array({Line(o.item_ids[0], 1), Line(o.item_ids[0], 1)})).status,
      200);
  json mug = Row("order_items", o.item_ids[0]);
  EXPECT_EQ(mug["refund_quantity"], 2);
  EXPECT_DOUBLE_EQ(mug["refund_amount"].get<double>(), 4);
  EXPECT_EQ(mug["is_partially_refunded"], true);
  EXPECT_EQ(mug["status"], "cancelled");
  EXPECT_EQ(Row("order_items", o.item_ids[1])["status"], "pending");
  json order = Row("orders", o.id);
  // Two mugs are gone: 13 - 4 is 9, and the cost 6 - 2 is 4. One mug and the jug are left, so the
  // order is not void yet.
  EXPECT_DOUBLE_EQ(order["subtotal"].get<double>(), 9);
  EXPECT_DOUBLE_EQ(order["total_cost"].get<double>(), 4);
  EXPECT_EQ(order["is_void"], false);

  // Takes the last jug and the last mug in one request, so whether the order is finished can be
  // known only from both lines together.
  ASSERT_EQ(
      VoidItems(t, o.id, json::array({Line(o.item_ids[1], 1), Line(o.item_ids[0], 1)}), "closing")
          .status,
      200);
  mug = Row("order_items", o.item_ids[0]);
  // 2 units from the first request and 1 from this one.
  EXPECT_EQ(mug["refund_quantity"], 3);
  EXPECT_EQ(mug["is_fully_refunded"], true);
  EXPECT_EQ(mug["is_partially_refunded"], false);
  // A later void replaces the reason stored by an earlier one.
  EXPECT_EQ(mug["refund_reason"], "closing");
  EXPECT_EQ(Row("order_items", o.item_ids[1])["is_fully_refunded"], true);
  order = Row("orders", o.id);
  EXPECT_DOUBLE_EQ(order["subtotal"].get<double>(), 0);
  EXPECT_EQ(order["is_void"], true);
  EXPECT_EQ(order["void_reason"], "closing");
}

// A refused line anywhere in the request answers the first failing line's cause, in request
// order, and leaves every line before it unwritten.
TEST_F(VoidsTest, AFailingLineAfterGoodOnesWritesNothing) {
  Tenant t = NewTenant();
  Tenant other = NewTenant();
  const std::string p = NewProduct(t, "Saucer");
  // Both lines name the same product, so units must be tracked by order item, not by product. The
  // subtotal is 2 x 3 + 1 x 4 = 10.
  OrderRows o = NewOrder(t, {{p, 2, 3}, {p, 1, 4}});
  OrderRows sibling = NewOrder(t, {{p, 1, 3}});
  OrderRows foreign = NewOrder(other, {{NewProduct(other, "Saucer"), 1, 3}});
  const std::string missing = Uuid();

  struct Case {
    std::string name;
    json items;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {"missing item second", json::array({Line(o.item_ids[0], 1), Line(missing, 1)}),
       "failed to void order: order item not found: record not found"},
      {"another order's item second",
       json::array({Line(o.item_ids[0], 1), Line(sibling.item_ids[0], 1)}),
       "failed to void order: order item does not belong to this order"},
      {"another organization's item second",
       json::array({Line(o.item_ids[1], 1), Line(foreign.item_ids[0], 1)}),
       "failed to void order: order item does not belong to this order"},
      {"too many units on the third line",
       json::array({Line(o.item_ids[0], 1), Line(o.item_ids[1], 1), Line(o.item_ids[1], 1)}),
       "failed to void order: void quantity cannot exceed original quantity for item 3"},
      {"over-quantity before a missing item",
       json::array({Line(o.item_ids[0], 3), Line(missing, 1)}),
       "failed to void order: void quantity cannot exceed original quantity for item 1"},
      {"missing item before an over-quantity",
       json::array({Line(missing, 1), Line(o.item_ids[0], 3)}),
       "failed to void order: order item not found: record not found"},
  };
  // The cases share one order and depend on each other leaving nothing behind. Had the first two
  // each kept their unit, the item's 2 units would be gone and the fourth case would fail at item
  // 1 instead of item 3.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpReply r = VoidItems(t, o.id, c.items);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(Cause(r), c.cause);
  }
  // Covers the lines of the sibling and foreign orders too, which were named in requests for an
  // order they are not part of.
  for (const auto& id : {o.item_ids[0], o.item_ids[1], sibling.item_ids[0], foreign.item_ids[0]}) {
    json item = Row("order_items", id);
    EXPECT_EQ(item["refund_quantity"], 0) << id;
    EXPECT_EQ(item["status"], "pending") << id;
  }
  EXPECT_DOUBLE_EQ(Row("orders", o.id)["subtotal"].get<double>(), 10);
}

TEST_F(VoidsTest, RefusedVoidsAnswerTheirCause) {
  Tenant t = NewTenant();
  Tenant other = NewTenant();
  const std::string p = NewProduct(t, "Plate");
  OrderRows o = NewOrder(t, {{p, 2, 10}});
  OrderRows paid = NewOrder(t, {{p, 1, 10}});
  // Paid 40 of 100 below, which leaves it partly paid and still open to a void, unlike the order
  // paid 10 of 10.
  OrderRows partly = NewOrder(t, {{p, 1, 100}});
  OrderRows foreign = NewOrder(other, {{NewProduct(other, "Plate"), 1, 10}});
  const std::string method = NewPaymentMethod(t);
  ASSERT_EQ(Pay(t, paid.id, method, 10).status, 200);
  ASSERT_EQ(Pay(t, partly.id, method, 40).status, 200);

  struct Case {
    std::string name;
    json body;
    std::string code;
    // An empty cause means that the text is left unchecked and the code has to do.
    std::string cause;
  };
  // Bad bodies are refused at different stages, and the code shows which. Leaving items out fails
  // validation under type ITEM, but an empty list passes it and is refused later as
  // internal_error. Zero units stop at validation, while 4 units of a 2-unit line can be judged
  // only against the stored row. A body whose order_id is a number is rejected as invalid_request.
  const std::vector<Case> cases = {
      {"ITEM without items",
       {{"order_id", o.id}, {"reason", "x"}, {"type", "ITEM"}},
       "validation_failed",
       "Key: 'VoidOrderRequest.Items' Error:Field validation for 'Items' failed on the "
       "'required_if' tag"},
      {"unknown type",
       {{"order_id", o.id}, {"reason", "x"}, {"type", "PARTIAL"}},
       "validation_failed",
       "Key: 'VoidOrderRequest.Type' Error:Field validation for 'Type' failed on the 'oneof' "
       "tag"},
      {"empty reason",
       {{"order_id", o.id}, {"reason", ""}, {"type", "ALL"}},
       "validation_failed",
       ""},
      {"zero units",
       {{"order_id", o.id},
        {"reason", "x"},
        {"type", "ITEM"},
        {"items", json::array({Line(o.item_ids[0], 0)})}},
       "validation_failed",
       ""},
      {"ITEM with an empty list",
       {{"order_id", o.id}, {"reason", "x"}, {"type", "ITEM"}, {"items", json::array()}},
       "internal_error",
       "failed to void order: items list is required when voiding specific items"},
      {"more units than the line",
       {{"order_id", o.id},
        {"reason", "x"},
        {"type", "ITEM"},
        {"items", json::array({Line(o.item_ids[0], 4)})}},
       "internal_error",
       "failed to void order: void quantity cannot exceed original quantity for item 1"},
      {"another order's line",
       {{"order_id", o.id},
        {"reason", "x"},
        {"type", "ITEM"},
        {"items", json::array({Line(paid.item_ids[0], 1)})}},
       "internal_error",
       "failed to void order: order item does not belong to this order"},
      {"paid order",
       {{"order_id", paid.id}, {"reason", "x"}, {"type", "ALL"}},
       "internal_error",
       "failed to void order: cannot void fully paid order"},
      {"other organization's order",
       {{"order_id", foreign.id}, {"reason", "x"}, {"type", "ALL"}},
       "internal_error",
       "failed to void order: order not found: record not found"},
      {"malformed body", json{{"order_id", 5}}, "invalid_request", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpReply r = t.client->Post("/api/v1/orders/void", c.body);
    // These refusals share the status 500, validation failures included, so the code and the cause
    // tell them apart.
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(Code(r), c.code) << r.body;
    EXPECT_EQ(r.Json()["errors"][0]["entity"], "OrderHandler::VoidOrder");
    if (!c.cause.empty()) {
      EXPECT_EQ(Cause(r), c.cause);
    }
  }
  // Checked once after all the cases: none of the refused requests took units of this line or
  // voided the other organization's order.
  EXPECT_EQ(Row("order_items", o.item_ids[0])["refund_quantity"], 0);
  EXPECT_EQ(Row("orders", foreign.id)["is_void"], false);

  // A partly paid order may be voided and keeps its payment.
  HttpReply r = t.client->Post("/api/v1/orders/void",
                               json{{"order_id", partly.id}, {"reason", "x"}, {"type", "ALL"}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(Row("orders", partly.id)["payment_status"], "partial-refunded");
  // Filters by status, so a payment that was kept but no longer marked completed would also fail
  // this.
  EXPECT_EQ(Db().Count("SELECT count(*) FROM payments WHERE order_id = '" + partly.id +
                       "' AND status = 'completed'"),
            1);
}

// Refund tests start from a paid order, since an order that is only partly paid is refused.
class OrderRefundsTest : public SettlementSuite {
 protected:
  // Pays the whole total at once with a payment method made for it. The total is given apart from
  // the lines so that it can be lower than their sum, as for a discounted order.
  static OrderRows PaidOrder(const Tenant& t, const std::vector<LineSpec>& lines, double total) {
    OrderRows o = NewOrder(t, lines, total);
    HttpReply paid = Pay(t, o.id, NewPaymentMethod(t), total);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, so it does not compile in
    // a function that returns the order. A failed payment is reported and the test goes on.
    EXPECT_EQ(paid.status, 200) << paid.body;
    return o;
  }
  // Puts the id into the path unchecked, so that a malformed one can be sent too.
  static HttpReply Refund(const Tenant& t, const std::string& order_id, const json& body) {
    return t.client->Post("/api/v1/orders/" + order_id + "/refund", body);
  }
};

TEST_F(OrderRefundsTest, RefundByAmountMarksTheOrderOnce) {
  Tenant t = NewTenant();
  const std::string p = NewProduct(t, "Vase");
  // The order has taken one of these 5 units by the time it is paid, so 4 are left before the
  // refund.
  SetStock(t, p, 5);
  OrderRows o = PaidOrder(t, {{p, 1, 50}}, 50);

  HttpReply too_much = Refund(t, o.id, {{"refund_amount", 60}});
  // 60 is above the total of 50. Being refused, it does not use up the one refund the order
  // allows.
  EXPECT_EQ(Cause(too_much), "failed to refund order: refund amount cannot exceed order total");

  HttpReply r = Refund(t, o.id, {{"refund_amount", 20}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_TRUE(r.Json()["data"].is_null());
  json order = Row("orders", o.id);
  EXPECT_EQ(order["is_refund"], true);
  // Stored when the request gives no reason.
  EXPECT_EQ(order["refund_reason"], "No reason provided");
  EXPECT_DOUBLE_EQ(order["refund_amount"].get<double>(), 20);
  // The refund shows in is_refund and refund_amount; status and payment_status still say
  // completed.
  EXPECT_EQ(order["status"], "completed");
  EXPECT_EQ(order["payment_status"], "completed");
  EXPECT_FALSE(order["refunded_by"].is_null());
  EXPECT_EQ(Stock(t, p), 4) << "an order refund moves no stock";
  EXPECT_EQ(Movements(o.id, "refund"), 0);

  // One refund per order, whatever its size: 20 + 1 is far below 50 and is still refused.
  EXPECT_EQ(Cause(Refund(t, o.id, {{"refund_amount", 1}})),
            "failed to refund order: order is already refunded");
}

TEST_F(OrderRefundsTest, RefundByLinesDefaultsToTheUnitsLeftAtTheirPrice) {
  Tenant t = NewTenant();
  const std::string p = NewProduct(t, "Fork");
  OrderRows o = PaidOrder(t, {{p, 3, 4}, {p, 2, 5}}, 22);
  // The first line gives neither quantity nor amount and so takes its 3 units at 4 each, 12. The
  // second takes one of its 2 units for 4.5, below the price of 5, with a reason of its own.
  HttpReply r = Refund(t, o.id,
                       {{"reason", "returned"},
                        {"order_items", json::array({{{"order_item_id", o.item_ids[0]}},
                                                     {{"order_item_id", o.item_ids[1]},
                                                      {"refund_quantity", 1},
                                                      {"refund_amount", 4.5},
                                                      {"reason", "chipped"}}})}});
  ASSERT_EQ(r.status, 200) << r.body;
  json whole = Row("order_items", o.item_ids[0]);
  EXPECT_EQ(whole["refund_quantity"], 3);
  EXPECT_DOUBLE_EQ(whole["refund_amount"].get<double>(), 12);
  EXPECT_EQ(whole["is_fully_refunded"], true);
  // Unlike a void by units, a refund leaves the line's status alone.
  EXPECT_EQ(whole["status"], "pending");
  // The line gave no reason, so it takes the request's.
  EXPECT_EQ(whole["refund_reason"], "returned");
  json part = Row("order_items", o.item_ids[1]);
  EXPECT_EQ(part["refund_quantity"], 1);
  EXPECT_EQ(part["is_partially_refunded"], true);
  EXPECT_EQ(part["refund_reason"], "chipped");
  json order = Row("orders", o.id);
  // The sum of the two lines, 12 + 4.5.
  EXPECT_DOUBLE_EQ(order["refund_amount"].get<double>(), 16.5);
  EXPECT_EQ(order["refund_reason"], "returned");
}

// Lines naming one item add up on it as if refunded one after the other: a line without a
// quantity takes what the lines before it left, the last line's reason stays, and each line's
// amount is stored to the cent as it is added.
TEST_F(OrderRefundsTest, LinesOfOneItemAddUpInRequestOrder) {
  Tenant t = NewTenant();
  const std::string p = NewProduct(t, "Spoon");
  OrderRows o = PaidOrder(t, {{p, 4, 3}, {p, 2, 5}}, 22);
  // The two items alternate, so a line's effect depends on an earlier line that is not its
  // neighbour. The first item gives back 1 unit for 3, then its remaining 3 units for 9, 12 in
  // all.
  HttpReply r = Refund(
      t, o.id,
      {{"reason", "returned"},
       {"order_items",
        json::array(
            {{{"order_item_id", o.item_ids[0]}, {"refund_quantity", 1}},
             {{"order_item_id", o.item_ids[1]}, {"refund_quantity", 1}, {"refund_amount", 0.005}},
             {{"order_item_id", o.item_ids[0]}, {"reason", "bent"}},
             {{"order_item_id", o.item_ids[1]},
              {"refund_quantity", 1},
              {"refund_amount", 0.005},
              {"reason", "scratched"}}})}});
  ASSERT_EQ(r.status, 200) << r.body;
  json spoons = Row("order_items", o.item_ids[0]);
  EXPECT_EQ(spoons["refund_quantity"], 4);
  EXPECT_DOUBLE_EQ(spoons["refund_amount"].get<double>(), 12);
  EXPECT_EQ(spoons["is_fully_refunded"], true);
  EXPECT_EQ(spoons["refund_reason"], "bent");
  json second = Row("order_items", o.item_ids[1]);
  EXPECT_EQ(second["refund_quantity"], 2);
  // Each 0.005 becomes 0.01 before it is added, giving 0.02; rounding only the sum would give
  // 0.01.
  EXPECT_DOUBLE_EQ(second["refund_amount"].get<double>(), 0.02);
  EXPECT_EQ(second["is_fully_refunded"], true);
  EXPECT_EQ(second["refund_reason"], "scratched");
  // The order stores the sum of the amounts as given: 3 + 9 + 0.005 + 0.005.
  EXPECT_DOUBLE_EQ(Row("orders", o.id)["refund_amount"].get<double>(), 12.01);
}

// A line gives back at most what its units still left are worth, and the lines together at
// most the order's total.
TEST_F(OrderRefundsTest, LineAmountsAreBoundedByTheLineAndTheOrderTotal) {
  Tenant t = NewTenant();
  const std::string p = NewProduct(t, "Plate");
  OrderRows o = PaidOrder(t, {{p, 1, 4.04}, {p, 1, 4.04}}, 8.08);
  // Lines of 5.00 and 5.00 on an order discounted to 8.00.
  OrderRows discounted = PaidOrder(t, {{p, 1, 5}, {p, 1, 5}}, 8);
  // Without a quantity a line stands for its units left, here one unit each, so only the amount
  // varies.
  auto line = [](const std::string& item, double amount) {
    return json{{"order_item_id", item}, {"refund_amount", amount}};
  };
  const std::string above_total = "failed to refund order: refund amount cannot exceed order total";
  struct Case {
    std::string name;
    const OrderRows* order;
    json lines;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {"60,000,000.00 on an 8.08 order", &o, json::array({line(o.item_ids[0], 60'000'000.00)}),
       above_total},
      {"a cent over the total", &o,
       json::array({line(o.item_ids[0], 4.04), line(o.item_ids[1], 4.05)}), above_total},
      {"a line above its value", &o, json::array({line(o.item_ids[0], 4.05)}),
       "failed to refund order: refund amount cannot exceed remaining value for item 1"},
      {"a second line above its value", &o,
       json::array({line(o.item_ids[0], 1), line(o.item_ids[1], 5)}),
       "failed to refund order: refund amount cannot exceed remaining value for item 2"},
      {"whole lines above a discounted total", &discounted,
       json::array({{{"order_item_id", discounted.item_ids[0]}},
                    {{"order_item_id", discounted.item_ids[1]}}}),
       above_total},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpReply r = Refund(t, c.order->id, {{"order_items", c.lines}});
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(Code(r), "internal_error");
    EXPECT_EQ(Cause(r), c.cause);
  }
  // An order can be refunded only once, so a refused request that left is_refund set would block
  // the two refunds below.
  for (const OrderRows* order : {&o, &discounted}) {
    json row = Row("orders", order->id);
    EXPECT_EQ(row["is_refund"], false);
    EXPECT_DOUBLE_EQ(row["refund_amount"].get<double>(), 0);
    EXPECT_EQ(Row("order_items", order->item_ids[0])["refund_quantity"], 0);
    EXPECT_DOUBLE_EQ(Row("order_items", order->item_ids[0])["refund_amount"].get<double>(), 0);
  }

  // Both limits are inclusive: each line gives back exactly its worth and the sum is exactly 8.08.
  HttpReply exact = Refund(
      t, o.id,
      {{"order_items", json::array({line(o.item_ids[0], 4.04), line(o.item_ids[1], 4.04)})}});
  ASSERT_EQ(exact.status, 200) << exact.body;
  EXPECT_DOUBLE_EQ(Row("orders", o.id)["refund_amount"].get<double>(), 8.08);
  // 5 + 3 = 8 just reaches the discounted total, with the second line below its worth.
  HttpReply within =
      Refund(t, discounted.id,
             {{"order_items",
               json::array({line(discounted.item_ids[0], 5), line(discounted.item_ids[1], 3)})}});
  ASSERT_EQ(within.status, 200) << within.body;
  EXPECT_DOUBLE_EQ(Row("orders", discounted.id)["refund_amount"].get<double>(), 8);
}

TEST_F(OrderRefundsTest, RefusedOrderRefundsAnswerTheirCauseAndWriteNothing) {
  Tenant t = NewTenant();
  Tenant other = NewTenant();
  const std::string p = NewProduct(t, "Knife");
  OrderRows o = PaidOrder(t, {{p, 2, 5}}, 10);
  OrderRows partly = NewOrder(t, {{p, 1, 100}});
  ASSERT_EQ(Pay(t, partly.id, NewPaymentMethod(t), 40).status, 200);
  OrderRows foreign = PaidOrder(other, {{NewProduct(other, "Knife"), 1, 5}}, 5);
  // It has no quantity, so it stands for both units; sent twice, the second copy finds none left
  // and is refused.
  const json line = {{"order_item_id", o.item_ids[0]}};

  struct Case {
    std::string name;
    std::string order_id;
    json body;
    std::string code;
    std::string cause;
  };
  // The body must hold exactly one of refund_amount and order_items. A negative amount is stopped
  // by validation, while zero passes it and is refused later with a cause of its own. Two cases
  // put a bad line after a good one, to show that the good one is not kept. An order of another
  // organization is answered as not found.
  const std::vector<Case> cases = {
      {"empty body", o.id, json::object(), "internal_error",
       "validation error: must specify either refund amount or order items to refund"},
      {"both",
       o.id,
       {{"refund_amount", 1}, {"order_items", json::array({line})}},
       "internal_error",
       "validation error: cannot specify both refund amount and order items"},
      {"zero amount",
       o.id,
       {{"refund_amount", 0}},
       "internal_error",
       "validation error: refund amount must be greater than zero"},
      {"negative amount", o.id, {{"refund_amount", -1}}, "validation_failed", ""},
      {"more units than the line",
       o.id,
       {{"order_items", json::array({{{"order_item_id", o.item_ids[0]}, {"refund_quantity", 3}}})}},
       "internal_error",
       "failed to refund order: refund quantity cannot exceed original quantity"},
      {"the same units twice",
       o.id,
       {{"order_items", json::array({line, line})}},
       "internal_error",
       "failed to refund order: refund quantity cannot exceed original quantity"},
      {"another order's line",
       o.id,
       {{"order_items", json::array({{{"order_item_id", partly.item_ids[0]}}})}},
       "internal_error",
       "failed to refund order: order item does not belong to this order"},
      {"a missing line after a good one",
       o.id,
       {{"order_items", json::array({line, {{"order_item_id", Uuid()}}})}},
       "internal_error",
       "failed to refund order: order item not found: record not found"},
      {"another order's line after a good one",
       o.id,
       {{"order_items", json::array({{{"order_item_id", o.item_ids[0]}, {"refund_quantity", 1}},
                                     {{"order_item_id", partly.item_ids[0]}}})}},
       "internal_error",
       "failed to refund order: order item does not belong to this order"},
      {"partly paid order",
       partly.id,
       {{"refund_amount", 1}},
       "internal_error",
       "failed to refund order: order is not paid, cannot refund"},
      {"other organization's order",
       foreign.id,
       {{"refund_amount", 1}},
       "internal_error",
       "failed to refund order: order not found: record not found"},
      {"malformed id", "123", {{"refund_amount", 1}}, "invalid_id", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpReply r = Refund(t, c.order_id, c.body);
    // A malformed id answers 500 as well; its code, invalid_id, is what sets it apart.
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(Code(r), c.code) << r.body;
    EXPECT_EQ(r.Json()["errors"][0]["entity"], "OrderHandler::RefundOrder");
    if (!c.cause.empty()) {
      EXPECT_EQ(Cause(r), c.cause);
    }
  }
  // Read after all the cases, since most of them share this order.
  EXPECT_EQ(Row("orders", o.id)["is_refund"], false);
  EXPECT_EQ(Row("order_items", o.item_ids[0])["refund_quantity"], 0);
  EXPECT_EQ(Row("orders", foreign.id)["is_refund"], false);
}

}  // namespace
}  // namespace korvel::testing
