/*
 * Pins down the rules that the entity records carry themselves, without a database. The first part
 * runs small predicates and calculations on users, stock, orders and payments through tables of
 * cases. The middle part follows a record on its way to an insert: BeforeCreate fills in id and
 * times, ApplyInsertDefaults replaces zero values, and PrepareForInsert is the entry point that
 * also accepts a record without a hook. The rest covers the JSON columns, where an absent value,
 * an empty one and SQL null have to be kept apart, and the fixed texts for tables and value sets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "internal/constants/enums.h"
#include "internal/constants/role.h"
#include "internal/entities/entities.h"

namespace korvel::entities {
namespace {

using nlohmann::json;

// In the standard UUID layout the high half of byte 6 is the version and the top two bits of byte
// 8 are the variant, binary 10. For example 0x4F >> 4 is 4, and 0xA3 & 0xC0 is 0x80.
bool IsVersion4(const util::Uuid& id) {
  const auto& b = id.Bytes();
  return (b[6] >> 4) == 4 && (b[8] & 0xC0) == 0x80;
}

// ---- User ----

TEST(UserRecord, HasPermission) {
  struct Case {
    const char* role;
    std::optional<json> permissions;  // nullopt: absent
    const char* name;
    bool want;
  };
  // Admin passes even against an explicit false. The other roles need the exact key with the JSON
  // boolean true; "true", 1, null and a nested object do not count. Superadmin has no shortcut
  // here and is refused without a permission map. The doubled braces matter: nlohmann turns a list
  // of pairs that start with a string into an object.
  const Case cases[] = {
      {"admin", std::nullopt, "orders.create", true},
      {"admin", json{{"orders.create", false}}, "orders.create", true},
      {"manager", json{{"orders.create", true}}, "orders.create", true},
      {"manager", json{{"orders.create", false}}, "orders.create", false},
      {"manager", json{{"orders.create", "true"}}, "orders.create", false},
      {"manager", json{{"orders.create", 1}}, "orders.create", false},
      {"manager", json{{"orders.create", nullptr}}, "orders.create", false},
      {"manager", json{{"orders.create", json{{"allowed", true}}}}, "orders.create", false},
      {"cashier", json{{"orders.void", true}}, "orders.create", false},
      {"cashier", json::object(), "orders.create", false},
      {"cashier", std::nullopt, "orders.create", false},
      {"cashier", json{{"Orders.Create", true}}, "orders.create", false},
      {"superadmin", json{{"orders.create", true}}, "orders.create", true},
      {"superadmin", std::nullopt, "orders.create", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.role) + " / " + (c.permissions ? c.permissions->dump() : "absent") +
                 " / " + c.name);
    User user;
    // The result is dereferenced unchecked, so the role texts in the table have to be known ones.
    user.role = *util::ParseText<constants::Role>(c.role);
    // Without this assignment the permissions stay absent, which is a different case from the
    // empty object in the table.
    if (c.permissions) user.permissions = Permissions(*c.permissions);
    EXPECT_EQ(user.HasPermission(c.name), c.want);
  }
}

// A role is stored and shown as its exact text: "Admin" names no role, so it can never stand in
// for admin.
TEST(UserRole, TextsAreExact) {
  using constants::Role;
  // Text and value have to convert both ways without loss, since the role is kept as text.
  for (Role role :
       {Role::kAdmin, Role::kManager, Role::kCashier, Role::kWaiter, Role::kSuperAdmin}) {
    EXPECT_EQ(util::ParseText<Role>(constants::ToText(role)), role);
  }
  EXPECT_EQ(constants::ToText(Role::kSuperAdmin), "superadmin");
  for (const char* text : {"Admin", "ADMIN", " admin", "admin ", "", "owner"}) {
    EXPECT_FALSE(util::ParseText<Role>(text)) << text;
  }
}

// Admin may enter any outlet, with or without one of its own. For the other roles in the table the
// asked id has to equal the user's own outlet, and a missing outlet equals nothing.
TEST(UserRecord, CanAccessOutlet) {
  const util::Uuid mine = util::Uuid::NewV4();
  const util::Uuid other = util::Uuid::NewV4();
  struct Case {
    const char* role;
    std::optional<util::Uuid> outlet_id;
    util::Uuid asked;
    bool want;
  };
  const Case cases[] = {
      {"admin", std::nullopt, other, true},
      {"admin", mine, other, true},
      {"manager", mine, mine, true},
      {"manager", mine, other, false},
      {"manager", std::nullopt, other, false},
      // A user without an outlet does not match the nil id either.
      {"cashier", std::nullopt, util::Uuid{}, false},
      {"waiter", mine, mine, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.role) + " outlet " +
                 (c.outlet_id ? c.outlet_id->ToString() : "none") + " asked " + c.asked.ToString());
    User user;
    user.role = *util::ParseText<constants::Role>(c.role);
    user.outlet_id = c.outlet_id;
    EXPECT_EQ(user.CanAccessOutlet(c.asked), c.want);
  }
}

// ---- Inventory ----

TEST(InventoryRecord, IsLowStock) {
  struct Case {
    int64_t quantity, reorder_level;
    bool want;
  };
  // The boundary is inclusive: 5 in stock at a reorder level of 5 is already low, 6 is not. It
  // follows that an empty stock is low even when the reorder level is 0.
  const Case cases[] = {
      {0, 0, true}, {5, 5, true}, {4, 5, true}, {6, 5, false}, {1, 0, false}, {0, 10, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.quantity) + " vs " + std::to_string(c.reorder_level));
    Inventory inv;
    inv.quantity = c.quantity;
    inv.reorder_level = c.reorder_level;
    EXPECT_EQ(inv.IsLowStock(), c.want);
  }
}

// The sum is kept between 0 and the largest int64_t: 3 - 5 gives 0 instead of -2, and the maximum
// plus 1 stays at the maximum. A plain addition would overflow there, which is undefined for
// signed integers, so the limit has to be tested before adding.
TEST(InventoryRecord, UpdateQuantityFloorsAtZero) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    int64_t quantity, delta, want;
  };
  const Case cases[] = {
      {10, -3, 7},     {10, 5, 15},  {3, -5, 0}, {5, -5, 0},      {0, 0, 0}, {0, -1, 0},
      {kMax, 1, kMax}, {0, kMin, 0}, {7, 0, 7},  {2, kMax, kMax},  // saturates, never wraps
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.quantity) + " + " + std::to_string(c.delta));
    Inventory inv;
    inv.quantity = c.quantity;
    // An arbitrary non-zero marker: the change of quantity must leave the reorder level alone.
    inv.reorder_level = 4;
    inv.UpdateQuantity(c.delta);
    EXPECT_EQ(inv.quantity, c.want);
    EXPECT_EQ(inv.reorder_level, 4);
  }
}

// ---- InventoryMovement ----

TEST(InventoryMovementRecord, Direction) {
  struct Case {
    int64_t quantity;
    bool positive, negative;
  };
  // Zero is neither a positive nor a negative movement, so one predicate is not simply the
  // negation of the other.
  const Case cases[] = {{5, true, false}, {1, true, false}, {0, false, false}, {-1, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quantity);
    InventoryMovement m;
    m.quantity = c.quantity;
    EXPECT_EQ(m.IsPositiveMovement(), c.positive);
    EXPECT_EQ(m.IsNegativeMovement(), c.negative);
  }
}

// The lookup is by exact text, and whatever it does not know becomes "Unknown", including "Sale",
// "sale " and the bare "transfer". The descriptions cannot be derived from the type: "adjustment"
// reads "Manual Adjustment".
TEST(InventoryMovementRecord, GetMovementDescription) {
  struct Case {
    const char* type;
    const char* want;
  };
  const Case cases[] = {
      {"sale", "Sale"},
      {"purchase", "Purchase"},
      {"adjustment", "Manual Adjustment"},
      {"transfer_in", "Transfer In"},
      {"transfer_out", "Transfer Out"},
      {"damage", "Damage"},
      {"expiry", "Expiry"},
      {"return", "Return"},
      {"refund", "Refund"},
      {"void", "Void"},
      {"transfer", "Unknown"},
      {"Sale", "Unknown"},
      {"sale ", "Unknown"},
      {"", "Unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.type + "'");
    InventoryMovement m;
    m.movement_type = c.type;
    EXPECT_EQ(m.GetMovementDescription(), c.want);
  }
  // Every known movement type has its own description.
  for (auto type : constants::kMovementTypes) {
    InventoryMovement m;
    m.movement_type = std::string(type);
    // "Unknown" is the fallback text, so a type added to kMovementTypes without a description of
    // its own fails here.
    EXPECT_NE(m.GetMovementDescription(), "Unknown") << type;
  }
}

// ---- Order ----

TEST(OrderRecord, CanBeModifiedAndCancelledByStatus) {
  struct Case {
    const char* status;
    bool modified, cancelled;
  };
  // The two checks treat unfamiliar texts in opposite ways. Modification is allowed for exactly
  // "pending", whereas cancellation is allowed unless the text is exactly "completed" or
  // "cancelled". Hence "COMPLETED" and the empty text cannot be modified but can be cancelled.
  const Case cases[] = {
      {"pending", true, true},     {"preparing", false, true},  {"ready", false, true},
      {"completed", false, false}, {"cancelled", false, false}, {"Pending", false, true},
      {"COMPLETED", false, true},  {"", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.status + "'");
    Order order;
    order.status = c.status;
    EXPECT_EQ(order.CanBeModified(), c.modified);
    EXPECT_EQ(order.CanBeCancelled(), c.cancelled);
  }
}

// Status and refunded amount are set independently, so a payment can be marked refunded although
// only part of its amount went back.
Payment MakePayment(double amount, PaymentStatus status, double refunded = 0) {
  Payment p;
  p.amount = amount;
  p.status = status;
  p.refund_amount = refunded;
  return p;
}

// These short names belong to PaymentStatus. The status types of orders and order items have
// enumerators with the same names, which the tests below write out in full.
constexpr auto kCompleted = PaymentStatus::kCompleted;
constexpr auto kRefunded = PaymentStatus::kRefunded;
constexpr auto kPending = PaymentStatus::kPending;

// A refunded payment keeps counting what was not given back of it.
TEST(OrderRecord, GetTotalPaidCountsWhatThePaymentsKept) {
  struct Case {
    const char* name;
    std::vector<Payment> payments;
    double want;
  };
  // In the mixed row the pending 20 is ignored and the refunded 30 leaves nothing, so 40 + 60 =
  // 100 remains. In the last row 20 - 1 + 5 = 24.
  const Case cases[] = {
      {"no payments", {}, 0},
      {"one completed", {MakePayment(40, kCompleted)}, 40},
      {"mixed statuses",
       {MakePayment(40, kCompleted), MakePayment(30, kRefunded, 30), MakePayment(20, kPending),
        MakePayment(60, kCompleted)},
       100},
      {"only refunded", {MakePayment(100, kRefunded, 100)}, 0},
      {"partly refunded", {MakePayment(20, kRefunded, 1), MakePayment(5, kCompleted)}, 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Order order;
    order.Payments = c.payments;
    EXPECT_DOUBLE_EQ(order.GetTotalPaid(), c.want);
  }
}

TEST(OrderRecord, IsFullyPaidBoundary) {
  struct Case {
    const char* name;
    double total;
    std::vector<Payment> payments;
    bool want;
  };
  const Case cases[] = {
      {"exactly the total", 100, {MakePayment(40, kCompleted), MakePayment(60, kCompleted)}, true},
      {"a cent short", 100, {MakePayment(99.99, kCompleted)}, false},
      {"above the total", 100, {MakePayment(100.01, kCompleted)}, true},
      {"refund does not count", 100, {MakePayment(100, kRefunded, 100)}, false},
      {"what a partial refund kept counts", 100, {MakePayment(100, kRefunded, 0.01)}, false},
      {"the rest paid after a partial refund",
       100,
       {MakePayment(100, kRefunded, 10), MakePayment(10, kCompleted)},
       true},
      {"nothing owed, nothing paid", 0, {}, true},
      {"nothing paid", 10, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Order order;
    order.total_amount = c.total;
    order.Payments = c.payments;
    EXPECT_EQ(order.IsFullyPaid(), c.want);
  }
}

// ---- OrderItem and Payment ----

TEST(OrderItemRecord, CalculateTotalPrice) {
  struct Case {
    int64_t quantity;
    double unit_price, want;
  };
  // 0.1 has no exact binary form, so the last row computes its expectation with the same
  // multiplication instead of writing 0.3.
  const Case cases[] = {{3, 2.5, 7.5}, {1, 9.99, 9.99}, {0, 9.99, 0}, {4, 0, 0}, {3, 0.1, 3 * 0.1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.quantity) + " x " + std::to_string(c.unit_price));
    OrderItem item;
    item.quantity = c.quantity;
    item.unit_price = c.unit_price;
    item.total_price = 123;  // replaced, not added to
    item.CalculateTotalPrice();
    EXPECT_DOUBLE_EQ(item.total_price, c.want);
    // The unit price is an input only; the calculation must not change it.
    EXPECT_DOUBLE_EQ(item.unit_price, c.unit_price);
  }
}

// An order item that was just created can be modified, so the default status has to be one that
// permits it. For payments the refundable and the successful state coincide: a completed payment
// is both, and one already refunded is neither.
TEST(StatusChecks, OrderItemAndPayment) {
  OrderItem item;
  EXPECT_TRUE(item.CanBeModified());
  item.status = OrderItemStatus::kCancelled;
  EXPECT_FALSE(item.CanBeModified());

  const struct {
    PaymentStatus status;
    bool completed;
  } cases[] = {{kPending, false}, {kCompleted, true}, {kRefunded, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(ToText(c.status)));
    Payment payment;
    payment.status = c.status;
    EXPECT_EQ(payment.CanBeRefunded(), c.completed);
    EXPECT_EQ(payment.IsSuccessful(), c.completed);
  }
}

// The stored texts of the statuses: every value reads back as itself, and a text outside the
// set (another letter case, an empty text, an order status) is refused rather than defaulted.
TEST(StatusTexts, ReadBackExactlyAndRefuseOthers) {
  // The generic lambda serves three enumerations. Its ASSERT returns from the lambda alone, so one
  // bad value does not keep the remaining calls from running.
  const auto round_trip = [](auto status, std::string_view text) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(ToText(status), text);
    // The wanted type appears only in the result, where overloads cannot be told apart, so an
    // empty type_identity argument selects the parser.
    auto parsed = ParseEnum(text, std::type_identity<decltype(status)>{});
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    EXPECT_EQ(*parsed, status);
    // JSON shows the text, never the enumeration's number.
    EXPECT_EQ(nlohmann::ordered_json(status), std::string(text));
    // json and ordered_json are different types, so the conversion is checked for both.
    EXPECT_EQ(json(status), std::string(text));
  };
  round_trip(kPending, "pending");
  round_trip(kCompleted, "completed");
  round_trip(kRefunded, "refunded");
  round_trip(OrderPaymentStatus::kPending, "pending");
  // The stored text does not follow from the enumerator's name; existing rows carry it, so
  // renaming one must leave the other alone.
  round_trip(OrderPaymentStatus::kPartiallyPaid, "partial-refunded");
  round_trip(OrderPaymentStatus::kCompleted, "completed");
  round_trip(OrderItemStatus::kPending, "pending");
  round_trip(OrderItemStatus::kCancelled, "cancelled");

  // "cancelled" is a valid text, but of the order item status; the sets are not shared between the
  // types.
  for (std::string_view text : {"Completed", "COMPLETED", "", " completed", "cancelled"}) {
    SCOPED_TRACE(std::string(text));
    auto parsed = ParseEnum(text, std::type_identity<PaymentStatus>{});
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().message, "unknown status \"" + std::string(text) + "\"");
  }
  // Three plausible texts in the wrong place: one resembles the enumerator's name instead of its
  // stored text, the other two belong to a different status type.
  EXPECT_FALSE(ParseEnum("partially-paid", std::type_identity<OrderPaymentStatus>{}));
  EXPECT_FALSE(ParseEnum("refunded", std::type_identity<OrderItemStatus>{}));
  EXPECT_FALSE(ParseEnum("completed", std::type_identity<OrderItemStatus>{}));
}

// ---- creation hook ----

template <class Record>
concept HasCreationHook = requires(Record r) {
  // The concept holds when this call compiles; the body is never run. It lets FileHasNone test at
  // compile time that a type lacks the method.
  r.BeforeCreate();
};

// Typed tests need a class template as their fixture; this one carries no state, since each test
// creates its own records.
template <class Record>
class CreationHook : public ::testing::Test {};

using HookedRecords =
    ::testing::Types<Organization, Outlet, OutletSetting, User, Category, Product, ProductVariant,
                     Inventory, InventoryMovement, Customer, PaymentMethod, Order, OrderItem,
                     OrderSequence, Payment, PaymentOrderItem, OrganizationSetting, Register,
                     RegisterSession, CashMovement>;
// Every TYPED_TEST of this suite is instantiated once per type in the list. A record missing from
// the list compiles without complaint but is not tested.
TYPED_TEST_SUITE(CreationHook, HookedRecords);

// The clock is read before and after the call, so the stamped time can be checked as a range
// without faking the clock.
TYPED_TEST(CreationHook, NilIdGetsVersion4AndTimesAreSet) {
  TypeParam record;
  ASSERT_TRUE(record.id.IsNil());
  const util::Time before = util::Now();
  record.BeforeCreate();
  const util::Time after = util::Now();
  EXPECT_FALSE(record.id.IsNil());
  EXPECT_TRUE(IsVersion4(record.id)) << record.id.ToString();
  // The requires test discards the block for a record type without this field, where it would not
  // compile. That way one test body serves records with different sets of time fields.
  if constexpr (requires { record.created_at; }) {
    EXPECT_GE(record.created_at, before);
    EXPECT_LE(record.created_at, after);
  }
  if constexpr (requires { record.updated_at; }) {
    EXPECT_GE(record.updated_at, before);
    EXPECT_LE(record.updated_at, after);
  }
  if constexpr (requires {
                  record.created_at;
                  record.updated_at;
                }) {
    // Equality requires one reading of the clock for both fields; two separate readings could lie
    // a little apart.
    EXPECT_EQ(record.created_at, record.updated_at);
  }

  // A second record guards against a hook that hands out a valid but constant id.
  TypeParam second;
  second.BeforeCreate();
  EXPECT_NE(second.id, record.id);
}

TYPED_TEST(CreationHook, ExistingIdAndTimesAreKept) {
  const util::Uuid id = util::Uuid::ParseOrNil("3f2b8c1e-1111-4222-8333-444455556666");
  // A fixed instant, so a hook that overwrote it with the current time would be caught.
  const util::Time stamp = util::Time{} + std::chrono::seconds(1742032800);
  TypeParam record;
  record.id = id;
  if constexpr (requires { record.created_at; }) {
    record.created_at = stamp;
  }
  if constexpr (requires { record.updated_at; }) {
    record.updated_at = stamp;
  }
  record.BeforeCreate();
  EXPECT_EQ(record.id, id);
  if constexpr (requires { record.created_at; }) {
    EXPECT_EQ(record.created_at, stamp);
  }
  if constexpr (requires { record.updated_at; }) {
    EXPECT_EQ(record.updated_at, stamp);
  }
}

TEST(CreationHookOfFile, FileHasNone) {
  // The id of a file comes from the column default.
  static_assert(!HasCreationHook<File>);
  // The counter-check: if the concept were wrong and held for no type at all, the assertion on
  // File alone would still succeed.
  static_assert(HasCreationHook<Order>);
  File file;
  // PrepareForInsert has to accept a type without the hook and then leaves id and created_at at
  // their zero values.
  PrepareForInsert(file);
  EXPECT_TRUE(file.id.IsNil());
  EXPECT_EQ(file.created_at, util::Time{});
}

TEST(OrderRecord, BeforeCreateOrderNumberFallback) {
  // Rounds down to whole seconds since the epoch, the unit in which the fallback order number is
  // written.
  const auto seconds = [](util::Time t) {
    return std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count();
  };
  Order order;
  const int64_t before = seconds(util::Now());
  order.BeforeCreate();
  const int64_t after = seconds(util::Now());
  const std::string& number = order.order_number;
  ASSERT_TRUE(number.starts_with("ORD/")) << number;
  // Skips the four characters of "ORD/".
  const std::string digits = number.substr(4);
  ASSERT_FALSE(digits.empty()) << number;
  // The digits are checked first because std::stoll would accept a sign or trailing text and
  // throws when there is no number at all.
  ASSERT_TRUE(std::all_of(digits.begin(), digits.end(), [](char c) {
    return c >= '0' && c <= '9';
  })) << number;
  const int64_t stamped = std::stoll(digits);
  EXPECT_GE(stamped, before);
  EXPECT_LE(stamped, after);
  // The number is taken from the same instant as created_at; a second clock reading could fall
  // into the next second.
  EXPECT_EQ(stamped, seconds(order.created_at));

  // The fallback applies only to an empty number; one assigned beforehand stays untouched.
  Order numbered;
  numbered.order_number = "ORD/202503/0001";
  numbered.BeforeCreate();
  EXPECT_EQ(numbered.order_number, "ORD/202503/0001");
}

// ---- insert rule: zero values take the literal column default ----

TEST(InsertDefaults, ZeroValuesTakeTheColumnDefault) {
  // The payment goes through PrepareForInsert, which shows that this call applies the defaults as
  // well. The records below call ApplyInsertDefaults directly and therefore get no id or times.
  Payment payment;
  PrepareForInsert(payment);
  EXPECT_EQ(payment.split_number, 1);
  EXPECT_EQ(payment.split_total, 1);
  EXPECT_EQ(payment.status, kPending);
  EXPECT_DOUBLE_EQ(payment.refund_amount, 0);

  Outlet outlet;
  outlet.ApplyInsertDefaults();
  EXPECT_EQ(outlet.currency, "USD");
  EXPECT_DOUBLE_EQ(outlet.tax_rate, 0);
  EXPECT_FALSE(outlet.is_active);  // booleans are written as held

  Category category;
  category.ApplyInsertDefaults();
  EXPECT_EQ(category.business_type, "restaurant");
  EXPECT_TRUE(category.metadata.IsAbsent());  // left to the column default by the SQL

  Product product;
  product.ApplyInsertDefaults();
  EXPECT_EQ(product.business_type, "restaurant");
  EXPECT_EQ(product.printer_type, "kitchen");
  EXPECT_FALSE(product.is_active);
  EXPECT_DOUBLE_EQ(product.cost, 0);

  // Status is free text here and payment_status an enumeration; both have to end up as pending.
  // The flags stay false.
  Order order;
  order.ApplyInsertDefaults();
  EXPECT_EQ(order.status, "pending");
  EXPECT_EQ(order.payment_status, OrderPaymentStatus::kPending);
  EXPECT_FALSE(order.is_void);
  EXPECT_FALSE(order.is_refund);

  OrderItem item;
  item.ApplyInsertDefaults();
  EXPECT_EQ(item.status, OrderItemStatus::kPending);
  EXPECT_EQ(item.refund_quantity, 0);
  EXPECT_TRUE(item.modifiers.IsAbsent());

  Customer customer;
  customer.ApplyInsertDefaults();
  EXPECT_FALSE(customer.is_default);
  EXPECT_FALSE(customer.is_active);
}

// The counterpart of the test above: a default may replace only the zero value. The values chosen
// here differ from the defaults, for instance a split of 2 of 3 against 1 of 1, so an
// unconditional assignment would be noticed.
TEST(InsertDefaults, SetValuesAreKept) {
  Payment payment;
  payment.split_number = 2;
  payment.split_total = 3;
  payment.status = kCompleted;
  payment.ApplyInsertDefaults();
  EXPECT_EQ(payment.split_number, 2);
  EXPECT_EQ(payment.split_total, 3);
  EXPECT_EQ(payment.status, kCompleted);

  Outlet outlet;
  outlet.currency = "EUR";
  outlet.tax_rate = 0.11;
  outlet.is_active = true;
  outlet.ApplyInsertDefaults();
  EXPECT_EQ(outlet.currency, "EUR");
  EXPECT_DOUBLE_EQ(outlet.tax_rate, 0.11);
  EXPECT_TRUE(outlet.is_active);

  Product product;
  product.business_type = "cafe";
  product.printer_type = "bar";
  product.ApplyInsertDefaults();
  EXPECT_EQ(product.business_type, "cafe");
  EXPECT_EQ(product.printer_type, "bar");

  Order order;
  order.status = "preparing";
  order.payment_status = OrderPaymentStatus::kPartiallyPaid;
  order.ApplyInsertDefaults();
  EXPECT_EQ(order.status, "preparing");
  EXPECT_EQ(order.payment_status, OrderPaymentStatus::kPartiallyPaid);

  OrderItem item;
  item.status = OrderItemStatus::kCancelled;
  item.ApplyInsertDefaults();
  EXPECT_EQ(item.status, OrderItemStatus::kCancelled);
}

// ---- JSON column types ----

TEST(JsonColumns, ReadRules) {
  struct Case {
    const char* name;
    // The alternative held here decides the path: null, text to be parsed, or another type that is
    // refused before any parsing.
    DriverValue value;
    // For the object types (Metadata, Permissions) and the list type (Modifiers):
    // "absent", an error text prefix, or the expected JSON text.
    const char* want_object;
    const char* want_list;
  };
  // SQL null reads as an empty container, whereas the JSON text null reads as absent. A container
  // of the wrong shape is refused, and a list may hold objects only, so [1, 2] fails. Text that
  // cannot be decoded and a value that is not text give different errors. The expected JSON has no
  // spaces because ToJson writes the compact form.
  const Case cases[] = {
      {"SQL null", nullptr, "{}", "[]"},
      {"document null", std::string("null"), "absent", "absent"},
      {"empty object", std::string("{}"), "{}", "error:failed to decode JSON column"},
      {"object", std::string(R"({"a": 1, "b": [true, null]})"), R"({"a":1,"b":[true,null]})",
       "error:failed to decode JSON column"},
      {"list of objects", std::string(R"([{"name": "extra cheese", "price": 1.5}])"),
       "error:failed to decode JSON column", R"([{"name":"extra cheese","price":1.5}])"},
      {"empty list", std::string("[]"), "error:failed to decode JSON column", "[]"},
      {"list of numbers", std::string("[1, 2]"), "error:failed to decode JSON column",
       "error:failed to decode JSON column"},
      {"number", std::string("5"), "error:failed to decode JSON column",
       "error:failed to decode JSON column"},
      {"not JSON", std::string("{oops"), "error:failed to decode JSON column",
       "error:failed to decode JSON column"},
      {"empty text", std::string(""), "error:failed to decode JSON column",
       "error:failed to decode JSON column"},
      {"integer value", int64_t{5}, "error:type assertion to []byte failed",
       "error:type assertion to []byte failed"},
      {"double value", 1.5, "error:type assertion to []byte failed",
       "error:type assertion to []byte failed"},
      {"boolean value", true, "error:type assertion to []byte failed",
       "error:type assertion to []byte failed"},
      {"time value", util::Time{}, "error:type assertion to []byte failed",
       "error:type assertion to []byte failed"},
  };
  // The parameter is generic because Scan returns a different type for each of the three column
  // types.
  auto check = [](const auto& got, const std::string& want) {
    if (want.starts_with("error:")) {
      ASSERT_FALSE(got.has_value()) << got->ToJson();
      // substr(6) drops the marker "error:". Only the beginning is compared, which leaves room for
      // details after it.
      EXPECT_TRUE(got.error().message.starts_with(want.substr(6))) << got.error().message;
    } else if (want == "absent") {
      ASSERT_TRUE(got.has_value()) << got.error().message;
      EXPECT_TRUE(got->IsAbsent());
      EXPECT_EQ(got->ToJson(), "null");
    } else {
      ASSERT_TRUE(got.has_value()) << got.error().message;
      EXPECT_FALSE(got->IsAbsent());
      EXPECT_EQ(got->ToJson(), want);
    }
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    check(Metadata::Scan(c.value), c.want_object);
    check(Permissions::Scan(c.value), c.want_object);
    check(Modifiers::Scan(c.value), c.want_list);
  }
  // The assertion failure is the exact text.
  auto failed = Metadata::Scan(DriverValue(int64_t{1}));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message, "type assertion to []byte failed");
}

// An absent value has two written forms: the text null in JSON, and no parameter value at all for
// the database. An empty object is written as {} in both.
TEST(JsonColumns, WriteForms) {
  struct Case {
    const char* name;
    Metadata value;
    std::string json;
    std::optional<std::string> param;
  };
  const Case cases[] = {
      {"absent", Metadata(), "null", std::nullopt},
      {"empty", Metadata::Empty(), "{}", "{}"},
      {"object", Metadata(json{{"customer_name", "Ann"}, {"n", 2}}),
       R"({"customer_name":"Ann","n":2})", R"({"customer_name":"Ann","n":2})"},
      // JSON null is the absent value.
      {"JSON null", Metadata(json(nullptr)), "null", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.ToJson(), c.json);
    EXPECT_EQ(c.value.ToParam(), c.param);
  }
  EXPECT_EQ(Modifiers::Empty().ToJson(), "[]");
  EXPECT_EQ(Modifiers().ToParam(), std::nullopt);
  // As a JSON value, too, an absent list is null and not an empty array.
  EXPECT_TRUE(Modifiers().ToJsonValue().is_null());
}

// Ensure turns an absent value into an empty container and returns a reference into it, so it can
// be filled right away. On a value that is already present it changes nothing, which the second
// call relies on.
TEST(JsonColumns, EnsureAndRoundTrip) {
  Metadata metadata;
  metadata.Ensure()["customer_name"] = "Ann";
  EXPECT_EQ(metadata.ToJson(), R"({"customer_name":"Ann"})");
  metadata.Ensure()["table"] = 4;  // keeps what is there
  EXPECT_EQ(metadata.ToJson(), R"({"customer_name":"Ann","table":4})");

  Modifiers modifiers;
  modifiers.Ensure().push_back(json{{"name", "no ice"}});
  // The text goes through the same Scan that reads a column, so writing and reading are checked
  // against each other.
  auto read = Modifiers::Scan(DriverValue(modifiers.ToJson()));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, modifiers);

  // Writing an absent value and reading it back gives the absent value again.
  auto absent = Metadata::Scan(DriverValue(Metadata().ToJson()));
  // This holds for the text null that ToJson writes. SQL null would come back as an empty
  // container instead, as ReadRules shows.
  ASSERT_TRUE(absent.has_value());
  EXPECT_TRUE(absent->IsAbsent());

  // Reset goes back to absent, not to empty, and the two must compare unequal: one says that
  // nothing was recorded, the other that the record is blank.
  metadata.Reset();
  EXPECT_TRUE(metadata.IsAbsent());
  EXPECT_NE(Metadata(), Metadata::Empty());
}

// ---- table names ----

TEST(TableNames, EachRecordNamesItsTable) {
  // The names are spelled out rather than derived, since there is no uniform plural: inventory
  // stays singular beside inventory_movements.
  const std::pair<std::string, std::string> cases[] = {
      {Organization::TableName(), "organizations"},
      {Outlet::TableName(), "outlets"},
      {OutletSetting::TableName(), "outlet_settings"},
      {User::TableName(), "users"},
      {Category::TableName(), "categories"},
      {Product::TableName(), "products"},
      {ProductVariant::TableName(), "product_variants"},
      {Inventory::TableName(), "inventory"},
      {InventoryMovement::TableName(), "inventory_movements"},
      {Customer::TableName(), "customers"},
      {File::TableName(), "files"},
      {PaymentMethod::TableName(), "payment_methods"},
      {Order::TableName(), "orders"},
      {OrderItem::TableName(), "order_items"},
      {OrderSequence::TableName(), "order_sequences"},
      {Payment::TableName(), "payments"},
      {PaymentOrderItem::TableName(), "payment_order_items"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

// ---- value sets ----

TEST(EnumValueSets, Membership) {
  struct Case {
    // A plain function pointer is enough, as the checks share one signature; each row therefore
    // names its own check.
    bool (*check)(std::string_view);
    const char* value;
    bool want;
  };
  // The matches are exact, so "Restaurant" is refused. Superadmin is a role that can be parsed but
  // not assigned, and "transfer" is no movement type because only its two directions are, in
  // agreement with the descriptions tested above.
  const Case cases[] = {
      {constants::IsValidBusinessType, "restaurant", true},
      {constants::IsValidBusinessType, "retail", true},
      {constants::IsValidBusinessType, "Restaurant", false},
      {constants::IsValidBusinessType, "hotel", false},
      {constants::IsAssignableRole, "waiter", true},
      {constants::IsAssignableRole, "superadmin", false},
      {constants::IsValidPlanType, "enterprise", true},
      {constants::IsValidPlanType, "free", false},
      {constants::IsValidPaymentMethodType, "digital_wallet", true},
      {constants::IsValidPaymentMethodType, "cheque", false},
      {constants::IsValidMovementType, "transfer_out", true},
      {constants::IsValidMovementType, "transfer", false},
      {constants::IsValidOrderType, "takeout", true},
      {constants::IsValidOrderType, "takeaway", false},
      {constants::IsValidReferenceType, "refund", true},
      {constants::IsValidOrderStatus, "ready", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.check(c.value), c.want) << c.value;
  }
}

}  // namespace
}  // namespace korvel::entities
