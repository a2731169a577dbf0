// Money and quantities at the edges of what the columns hold: whole cents whatever the double,
// the bound every request amount is checked against, amounts under half a cent counted as 0,
// and the declared and hand-written request rules that refuse them before any arithmetic.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "internal/contract/order.h"
#include "internal/contract/product.h"
#include "internal/util/money.h"
#include "internal/validator/order_validator.h"
#include "internal/validator/product_validator.h"
#include "internal/validator/product_variant_validator.h"
#include "internal/validator/rule_checker.h"

namespace korvel {
namespace {

// Tries the money helpers and the validators that rely on them against tables of boundary inputs,
// each row holding its expected result. Rounding and range checks are called directly first, then
// through a RuleChecker on a record with a single field. The order tests begin with JSON text,
// which must bind to a request before the validator judges it, and they compare the complete error
// text. The catalog test fills the request structs in code and expects messages and codes in place
// of tag lines.
constexpr double kInf = std::numeric_limits<double>::infinity();
// The two int64 limits are what Cents is expected to return for amounts too large in either
// direction, infinities included; casting such a double straight to int64_t would be undefined.
constexpr int64_t kMaxCents = std::numeric_limits<int64_t>::max();
constexpr int64_t kMinCents = std::numeric_limits<int64_t>::min();

TEST(Money, CentsIsDefinedForEveryDouble) {
  struct Case {
    double amount;
    int64_t cents;
  };
  // Halves go away from zero: 0.375 is 37.5 cents and gives 38, and -2.505 gives -251. The double
  // nearest 2.505 is about 2.50499999999999989, so rounding its exact value would give 250. 8.9e16
  // still converts exactly, but 9.2e16 is already expected at the limit although 9.2e18 cents
  // would fit in int64. NaN gives 0.
  const Case cases[] = {
      {0, 0},
      {0.004, 0},
      {0.005, 1},
      {-0.004, 0},
      {1e-320, 0},
      {0.1 + 0.2, 30},
      {5.10 + 10.30, 1540},
      // As the column rounds the text a statement sends, not the double below it.
      {2.505, 251},
      {-2.505, -251},
      {10.005, 1001},
      {0.124, 12},
      {0.375, 38},
      {99'999'999.99, 9'999'999'999},
      {-99'999'999.99, -9'999'999'999},
      {100'000'000.00, 10'000'000'000},
      {8.9e16, 8'900'000'000'000'000'000},
      {9.2e16, kMaxCents},
      {1e17, kMaxCents},
      {9223372036854775808.0, kMaxCents},   // 2^63
      {18446744073709551616.0, kMaxCents},  // 2^64
      {1e308, kMaxCents},
      {-1e308, kMinCents},
      {kInf, kMaxCents},
      {-kInf, kMinCents},
      {std::nan(""), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(util::Cents(c.amount), c.cents);
    // The zero test has to agree with Cents on each row: true for 0.004 and NaN, false for 0.005,
    // which rounds up to one cent.
    EXPECT_EQ(util::IsZeroCents(c.amount), c.cents == 0);
  }
}

TEST(Money, FitsMoneyColumnIsTheNumeric10And2Range) {
  struct Case {
    double amount;
    bool fits;
  };
  // Ten digits with two after the point leave eight before it, hence 99999999.99. The amount
  // itself is compared, not its rounded cents: 99999999.994 would round to the largest value and
  // is still refused.
  const Case cases[] = {
      {0, true},
      {99'999'999.99, true},
      {-99'999'999.99, true},
      {99'999'999.994, false},
      {100'000'000.00, false},
      {-100'000'000.00, false},
      {1e17, false},
      {1e308, false},
      {kInf, false},
      {-kInf, false},
      {std::nan(""), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(util::FitsMoneyColumn(c.amount), c.fits);
  }
}

// Sums of cents of many amounts, each as large as Cents() answers, stay exact.
TEST(Money, WideCentsSumsDoNotOverflow) {
  util::WideCents sum = 0;
  // Each term is the clamped maximum, so four of them come to 2^65 - 4, which neither a signed nor
  // an unsigned 64-bit integer can hold.
  for (int i = 0; i < 4; ++i) sum += util::Cents(1e308);
  // The cast must come before the multiplication; kMaxCents * 4 in int64_t would overflow, which
  // is undefined.
  EXPECT_TRUE(sum == static_cast<util::WideCents>(kMaxCents) * 4);
  EXPECT_TRUE(sum > util::Cents(1e308));
}

// A money field declared "required" refuses an amount under half a cent as it refuses 0, with
// the same line; a NaN fails its bounds.
TEST(MoneyRules, AnAmountOfNoWholeCentIsTheZeroValue) {
  const validator::RecordRules rules{"R", {{"Amount", "required,min=0,max=99999999.99"}}};
  const std::string required =
      "Key: 'R.Amount' Error:Field validation for 'Amount' failed on the 'required' tag";
  const std::string min =
      "Key: 'R.Amount' Error:Field validation for 'Amount' failed on the 'min' tag";
  const std::string max =
      "Key: 'R.Amount' Error:Field validation for 'Amount' failed on the 'max' tag";
  struct Case {
    double amount;
    std::string line;  // empty: passes
  };
  // One line per amount is expected, from the first tag that fails: -0.004 is below min but has no
  // whole cent, so it reports required, while -1e17 gets past required and reports min. NaN, which
  // Cents turns into 0, is listed with the required line too.
  const Case cases[] = {
      {0, required},
      {0.004, required},
      {0.001, required},
      {1e-320, required},
      {-0.004, required},
      {0.005, ""},
      {0.01, ""},
      {99'999'999.99, ""},
      {100'000'000.00, max},
      {1e17, max},
      {1e308, max},
      {-1e17, min},
      {std::nan(""), required},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    // A new checker for each amount, since a checker gathers failures until Finish and would mix
    // one row's result into the next.
    validator::RuleChecker checker(rules);
    checker.Money("Amount", c.amount);
    Status got = checker.Finish();
    if (c.line.empty()) {
      // The message after << is evaluated only when the expectation fails, so error() is not
      // called on a successful status.
      EXPECT_TRUE(got.has_value()) << got.error().message;
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().message, c.line);
    }
  }
  // Present optional amounts: omitempty skips only an absent one, so bounds still apply.
  const validator::RecordRules optional{"R", {{"Amount", "omitempty,min=0,max=99999999.99"}}};
  // Absent and 0.004 both pass here. The second would fail under required, but with omitempty it
  // only has to lie between 0 and the maximum.
  for (const std::optional<double> amount : {std::optional<double>(), std::optional(0.004)}) {
    validator::RuleChecker checker(optional);
    EXPECT_TRUE(checker.Money("Amount", amount).Finish().has_value());
  }
  validator::RuleChecker checker(optional);
  // Being optional does not lift the limit: an amount that is present and too large is still
  // refused.
  EXPECT_FALSE(checker.Money("Amount", std::optional(1e17)).Finish().has_value());
}

// The settlement bodies as a client sends them, bound and checked by their declared rules.
TEST(OrderRules, AmountsAndQuantitiesBeyondTheColumnsAreRefused) {
  const std::unique_ptr<validator::OrderValidator> rules = validator::NewOrderValidator();
  // Both required ids are valid in the payment bodies, so an error can come only from the amounts.
  const std::string ids = R"("order_id": "3f2b7c1e-1111-4a4a-9b9b-000000000001", )"
                          R"("payment_method_id": "3f2b7c1e-1111-4a4a-9b9b-000000000002")";
  const std::string item = R"("order_item_id": "3f2b7c1e-1111-4a4a-9b9b-000000000003")";
  auto line = [](const std::string& record, const std::string& field, const std::string& tag) {
    // Takes the part after the last dot: "PaymentOrderItems[0].Amount" gives "Amount". For a plain
    // "Amount" rfind returns npos, and adding 1 wraps it to 0, so the whole name is kept.
    const std::string name = field.substr(field.rfind('.') + 1);
    return "Key: '" + record + "." + field + "' Error:Field validation for '" + name +
           "' failed on the '" + tag + "' tag";
  };
  struct Case {
    std::string name;
    std::string body;
    std::string want;  // empty: passes
  };
  // 2^63 and 2^64 are written as JSON integers that int64_t cannot hold, yet they must still bind
  // as amounts and be refused by max. The two allocations of 9.2e16 would each be 9.2e18 cents and
  // together pass the int64 limit; they are refused separately, one line per item in index order,
  // joined by a newline.
  const std::vector<Case> payments = {
      {"the largest amount", "{" + ids + R"(, "amount": 99999999.99})", ""},
      {"a cent above it", "{" + ids + R"(, "amount": 100000000.00})",
       line("CreatePaymentRequest", "Amount", "max")},
      {"1e17", "{" + ids + R"(, "amount": 1e17})", line("CreatePaymentRequest", "Amount", "max")},
      {"1e308", "{" + ids + R"(, "amount": 1e308})", line("CreatePaymentRequest", "Amount", "max")},
      {"2^63", "{" + ids + R"(, "amount": 9223372036854775808})",
       line("CreatePaymentRequest", "Amount", "max")},
      {"2^64", "{" + ids + R"(, "amount": 18446744073709551616})",
       line("CreatePaymentRequest", "Amount", "max")},
      {"0.004", "{" + ids + R"(, "amount": 0.004})",
       line("CreatePaymentRequest", "Amount", "required")},
      {"1e-320", "{" + ids + R"(, "amount": 1e-320})",
       line("CreatePaymentRequest", "Amount", "required")},
      {"0.005", "{" + ids + R"(, "amount": 0.005})", ""},
      {"two allocations of 9.2e16",
       "{" + ids + R"(, "amount": 1, "payment_order_items": [{)" + item +
           R"(, "amount": 9.2e16}, {)" + item + R"(, "amount": 9.2e16}]})",
       line("CreatePaymentRequest", "PaymentOrderItems[0].Amount", "max") + "\n" +
           line("CreatePaymentRequest", "PaymentOrderItems[1].Amount", "max")},
      {"an allocation under half a cent",
       "{" + ids + R"(, "amount": 1, "payment_order_items": [{)" + item + R"(, "amount": 0.004}]})",
       line("CreatePaymentRequest", "PaymentOrderItems[0].Amount", "required")},
  };
  for (const auto& c : payments) {
    SCOPED_TRACE(c.name);
    auto body = contract::BindCreatePaymentRequest(c.body);
    // Binding has to succeed even for the bad amounts, otherwise the refusal would come from
    // reading the JSON and the declared rules would go untested. Stopping here also keeps *body
    // from being read without a value.
    ASSERT_TRUE(body.has_value()) << body.error().message;
    Status got = rules->Validate(*body);
    if (c.want.empty()) {
      EXPECT_TRUE(got.has_value()) << got.error().message;
    } else {
      ASSERT_FALSE(got.has_value());
      // The complete text is compared, so an additional failure on another field would show up as
      // well.
      EXPECT_EQ(got.error().message, c.want);
    }
  }

  // A refund of a payment passes with nothing but its amount in the body, so these rows need no
  // ids.
  const std::vector<Case> refunds = {
      {"99999999.99", R"({"refund_amount": 99999999.99})", ""},
      {"100000000.00", R"({"refund_amount": 100000000.00})",
       line("RefundPaymentRequest", "RefundAmount", "max")},
      {"1e308", R"({"refund_amount": 1e308})", line("RefundPaymentRequest", "RefundAmount", "max")},
      {"0.004", R"({"refund_amount": 0.004})",
       line("RefundPaymentRequest", "RefundAmount", "required")},
  };
  for (const auto& c : refunds) {
    SCOPED_TRACE(c.name);
    auto body = contract::BindRefundPaymentRequest(c.body);
    ASSERT_TRUE(body.has_value()) << body.error().message;
    Status got = rules->Validate(*body);
    if (c.want.empty()) {
      EXPECT_TRUE(got.has_value()) << got.error().message;
    } else {
      // Reading error() is valid only on a failure, so the test has to stop here if the body was
      // accepted.
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().message, c.want);
    }
  }

  // The object is left open on purpose: each row appends its items and the closing brace.
  const std::string void_head =
      R"({"order_id": "3f2b7c1e-1111-4a4a-9b9b-000000000001", "reason": "r", "type": "ITEM", )";
  // The limit of 1000000 units is inclusive. 2^63-1 is the largest int64_t, so it binds as a
  // quantity without wrapping and is then stopped by max.
  const std::vector<Case> voids = {
      {"1000000 units", void_head + R"("items": [{)" + item + R"(, "quantity": 1000000}]})", ""},
      {"1000001 units", void_head + R"("items": [{)" + item + R"(, "quantity": 1000001}]})",
       line("VoidOrderRequest", "Items[0].Quantity", "max")},
      {"2^63-1 units",
       void_head + R"("items": [{)" + item + R"(, "quantity": 9223372036854775807}]})",
       line("VoidOrderRequest", "Items[0].Quantity", "max")},
  };
  for (const auto& c : voids) {
    SCOPED_TRACE(c.name);
    auto body = contract::BindVoidOrderRequest(c.body);
    ASSERT_TRUE(body.has_value()) << body.error().message;
    Status got = rules->Validate(*body);
    if (c.want.empty()) {
      EXPECT_TRUE(got.has_value()) << got.error().message;
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().message, c.want);
    }
  }

  // The amount may stand for the whole order or for a line, and the same bound applies to both.
  // Lines with a quantity and no amount are accepted, as the 1000000 row shows. 9e18 units still
  // fit in int64_t, so that row reaches the rule instead of failing to bind.
  const std::vector<Case> order_refunds = {
      {"99999999.99", R"({"refund_amount": 99999999.99})", ""},
      {"1e308", R"({"refund_amount": 1e308})", line("RefundOrderRequest", "RefundAmount", "max")},
      {"a line of 1e17", R"({"order_items": [{)" + item + R"(, "refund_amount": 1e17}]})",
       line("RefundOrderRequest", "OrderItems[0].RefundAmount", "max")},
      {"a line of 1000001 units",
       R"({"order_items": [{)" + item + R"(, "refund_quantity": 1000001}]})",
       line("RefundOrderRequest", "OrderItems[0].RefundQuantity", "max")},
      {"a line of 9e18 units",
       R"({"order_items": [{)" + item + R"(, "refund_quantity": 9000000000000000000}]})",
       line("RefundOrderRequest", "OrderItems[0].RefundQuantity", "max")},
      {"a line of 1000000 units",
       R"({"order_items": [{)" + item + R"(, "refund_quantity": 1000000}]})", ""},
  };
  for (const auto& c : order_refunds) {
    SCOPED_TRACE(c.name);
    auto body = contract::BindRefundOrderRequest(c.body);
    ASSERT_TRUE(body.has_value()) << body.error().message;
    Status got = rules->Validate(*body);
    if (c.want.empty()) {
      EXPECT_TRUE(got.has_value()) << got.error().message;
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().message, c.want);
    }
  }
}

// Product prices and costs and variant amounts are refused past their columns with the code
// of the family's other value checks.
TEST(CatalogRules, PricesCostsAndModifiersBeyondTheColumnAreRefused) {
  const std::unique_ptr<validator::ProductValidator> products = validator::NewProductValidator();
  const std::unique_ptr<validator::ProductVariantValidator> variants =
      validator::NewProductVariantValidator();
  struct Case {
    double amount;
    bool fits;
  };
  const Case cases[] = {{99'999'999.99, true}, {100'000'000.00, false}, {1e17, false},
                        {1e308, false},        {-1e308, false},         {0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    contract::CreateProductRequest create;
    // Category and name are filled in so that the price is the one value that can be refused.
    create.category_id = util::Uuid::NewV4();
    create.name = "Tea";
    create.price = c.amount;
    Status price = products->ValidateCreateProductRequest(&create);
    contract::UpdateProductRequest update;
    update.cost = c.amount;
    Status cost = products->ValidateUpdateProductRequest(&update);
    // Only amounts of zero or more are judged for price and cost. The -1e308 row meets neither
    // branch and goes on to the variant checks, where negative values are part of the range.
    if (c.amount >= 0 && c.fits) {
      EXPECT_TRUE(price.has_value()) << price.error().message;
      EXPECT_TRUE(cost.has_value()) << cost.error().message;
    } else if (c.amount > 0) {
      ASSERT_FALSE(price.has_value());
      EXPECT_EQ(price.error().message, "price cannot exceed 99999999.99");
      EXPECT_EQ(price.error().code, "310");
      ASSERT_FALSE(cost.has_value());
      EXPECT_EQ(cost.error().message, "cost cannot exceed 99999999.99");
      EXPECT_EQ(cost.error().code, "310");
    }

    contract::CreateProductVariantRequest variant;
    variant.product_id = util::Uuid::NewV4();
    variant.name = "Large";
    // The sign is turned so that the rows reach the other end of the range: 99999999.99 tests the
    // lower bound -99999999.99, and -1e308 becomes a modifier far above the upper one.
    variant.price_modifier = -c.amount;
    Status modifier = variants->ValidateCreateProductVariantRequest(&variant);
    // The price from the row is replaced by a valid one, so a failure of the product request can
    // come only from its nested variant.
    create.price = 1;
    create.variants = std::vector<contract::CreateProductVariantRequest>{variant};
    Status nested = products->ValidateCreateProductRequest(&create);
    contract::UpdateProductVariantRequest change;
    // The cost keeps the row's own sign, so between them the modifier and the cost try large
    // values in both directions.
    change.cost = c.amount;
    Status variant_cost = variants->ValidateUpdateProductVariantRequest(&change);
    if (c.fits) {
      EXPECT_TRUE(modifier.has_value()) << modifier.error().message;
      EXPECT_TRUE(nested.has_value()) << nested.error().message;
      EXPECT_TRUE(variant_cost.has_value()) << variant_cost.error().message;
    } else {
      // The same text is expected whether the variant is validated alone or inside a product, so
      // nesting must not add a prefix to the message.
      const std::string want = "price_modifier must be between -99999999.99 and 99999999.99";
      ASSERT_FALSE(modifier.has_value());
      EXPECT_EQ(modifier.error().message, want);
      EXPECT_EQ(modifier.error().code, "310");
      ASSERT_FALSE(nested.has_value());
      EXPECT_EQ(nested.error().message, want);
      ASSERT_FALSE(variant_cost.has_value());
      EXPECT_EQ(variant_cost.error().message, "cost must be between -99999999.99 and 99999999.99");
    }
  }
}

}  // namespace
}  // namespace korvel
