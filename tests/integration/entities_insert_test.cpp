// Records against the real schema: column lists, the row reader, the insert rule and the unique
// indexes, through the INSERTs the repositories run (derived from the field tables): every
// column written, zero values already replaced by PrepareForInsert, absent jsonb values given
// their column default by COALESCE.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <tuple>

#include "internal/constants/role.h"
#include "internal/db/postgres.h"
#include "internal/entities/entities.h"
#include "internal/repository/file_repository.h"
#include "tests/support/seed.h"
#include "tests/support/test_database.h"

namespace korvel::entities {
namespace {

using nlohmann::json;

// A record as its repository stores it: the INSERT derived from its field table.
using testing::Insert;

// Files have no creation hook and take their id from the column default: the repository's own
// insert.
Result<File> InsertFile(db::Executor& db, File file) {
  // Create fills this by-value copy, so the id the database chose is in the returned record while
  // the caller's own record keeps its nil id.
  KORVEL_CHECK(repository::NewFileRepository()->Create(db, file));
  return file;
}

// Fixture for the tests below. GoogleTest builds a new object for each test, so test_db_ is set up
// and torn down around each one, and no test may count on rows another has left. The helpers leave
// fields unset where a test wants to see what the insert rule and the column defaults put there.
class EntitiesDatabaseTest : public ::testing::Test {
 protected:
  db::Database& Db() { return test_db_.Db(); }

  // Returns the stored id, or the nil id when the insert fails. The check is an EXPECT because
  // GoogleTest's ASSERT macros return without a value and do not compile in a function that
  // returns one; after a failure the test runs on with the nil id.
  util::Uuid NewOrganization(const std::string& name) {
    Organization org;
    org.name = name;
    org.plan_type = "basic";
    auto stored = Insert(Db(), org);
    EXPECT_TRUE(stored.has_value()) << stored.error().message;
    return stored ? stored->id : util::Uuid{};
  }

  // Only builds the order; the caller inserts it. The user id is random, and most callers pass a
  // random outlet id too, so these tests rely on the orders table taking ids that no row stands
  // behind. Each call makes a new user id and leaves the order's own id nil, so two orders with
  // equal arguments clash on nothing but their number.
  Order NewOrder(const util::Uuid& org, const util::Uuid& outlet, const std::string& number) {
    Order order;
    order.organization_id = org;
    order.outlet_id = outlet;
    order.user_id = util::Uuid::NewV4();
    order.order_number = number;
    order.order_type = "dine_in";
    order.subtotal = 10;
    order.total_amount = 10;
    return order;
  }

  korvel::testing::TestDatabase test_db_;
};

// ---- column lists and the row reader, for every record ----

template <class Record>
class RecordColumns : public EntitiesDatabaseTest {};

using AllRecords =
    ::testing::Types<Organization, Outlet, OutletSetting, User, Category, Product, ProductVariant,
                     Inventory, InventoryMovement, Customer, File, PaymentMethod, Order, OrderItem,
                     OrderSequence, Payment, PaymentOrderItem, JournalRecord, JournalHead,
                     OrganizationSetting, Register, RegisterSession, CashMovement, OrderSync>;
// Each TYPED_TEST below runs once per type in AllRecords, so a new record is checked here only
// after it joins that list. A type needs TableName(), kColumns and FromRow() to compile.
TYPED_TEST_SUITE(RecordColumns, AllRecords);

// Lines and payments also hold copies of their order's organization and creation time, which
// the database fills and only the reports read; no record carries them.
TYPED_TEST(RecordColumns, ColumnListIsTheTableInOrder) {
  // The column names are joined with a comma and a space in table order and must equal kColumns
  // character for character, so a column added, dropped or moved in the schema fails here until
  // the record follows. Exceptions are table and column pairs: organization_id is skipped for
  // order_items and payments but still compared for orders. The this-> is needed because the
  // fixture is a base class that depends on the type parameter.
  auto rows = this->test_db_.Exec(
      std::string("SELECT string_agg(column_name, ', ' ORDER BY ordinal_position) "
                  "FROM information_schema.columns "
                  "WHERE table_schema = 'public' AND table_name = '") +
      TypeParam::TableName() +
      "' AND (table_name, column_name) NOT IN (('order_items', 'organization_id'), "
      "('order_items', 'order_created_at'), ('payments', 'organization_id'))");
  ASSERT_EQ(rows.size(), 1u);
  // An aggregate without GROUP BY gives one row even when nothing matches, so the size check above
  // passes for a table that does not exist. The null in that row is what reveals it, and it has to
  // be caught before the text is compared.
  ASSERT_FALSE(rows[0][0].is_null()) << "no table " << TypeParam::TableName();
  EXPECT_EQ(std::string(rows[0][0].c_str()), TypeParam::kColumns);
}

// json_populate_record with an empty object yields a row of the table's type with its fields null.
// Nothing is inserted, so NOT NULL constraints do not get in the way and the reader meets nulls
// even in columns that could not hold them.
TYPED_TEST(RecordColumns, AllNullRowReadsAsZeroValues) {
  // One row with every column SQL null, shaped like the table.
  auto rows =
      this->test_db_.Exec(std::string("SELECT ") + TypeParam::kColumns +
                          " FROM json_populate_record(NULL::" + TypeParam::TableName() + ", '{}')");
  ASSERT_EQ(rows.size(), 1u);
  auto record = TypeParam::FromRow(rows[0]);
  ASSERT_TRUE(record.has_value()) << record.error().message;
  // The requires test drops a check for records that lack the field, which lets one body serve all
  // the types. A field renamed in a record must be renamed here as well, or its check disappears
  // without a compile error.
  if constexpr (requires { record->id; }) {
    EXPECT_TRUE(record->id.IsNil());
  }
  if constexpr (requires { record->created_at; }) {
    EXPECT_EQ(record->created_at, util::Time{});
  }
  if constexpr (requires { record->updated_at; }) {
    EXPECT_EQ(record->updated_at, util::Time{});
  }
  // SQL null in a JSON column gives the empty value, not the absent one.
  if constexpr (requires { record->metadata; }) {
    EXPECT_EQ(record->metadata.ToJson(), "{}");
  }
  if constexpr (requires { record->permissions; }) {
    EXPECT_EQ(record->permissions.ToJson(), "{}");
  }
  if constexpr (requires { record->configuration; }) {
    EXPECT_EQ(record->configuration.ToJson(), "{}");
  }
  // Modifiers are a list, so their empty value is an empty array where the other JSON fields give
  // an empty object.
  if constexpr (requires { record->modifiers; }) {
    EXPECT_EQ(record->modifiers.ToJson(), "[]");
  }
}

// A row holding just a valid id stands for a query that selected too few columns. FromRow must
// report that as an error value naming the table, not throw; the text after the colon is left
// open.
TYPED_TEST(RecordColumns, MissingColumnIsAnErrorValue) {
  auto rows = this->test_db_.Exec("SELECT gen_random_uuid() AS id");
  ASSERT_EQ(rows.size(), 1u);
  auto record = TypeParam::FromRow(rows[0]);
  ASSERT_FALSE(record.has_value());
  EXPECT_TRUE(record.error().message.starts_with(std::string("failed to read a row of ") +
                                                 TypeParam::TableName() + ": "))
      << record.error().message;
}

// ---- insert rule ----

TEST_F(EntitiesDatabaseTest, PaymentSplitZeroStoresOne) {
  // The two split fields are replaced independently of each other: 0 of 4 is stored as 1 of 4, and
  // 2 of 3 stays as it is.
  struct Case {
    const char* name;
    int64_t split_number, split_total;
    int64_t want_number, want_total;
  };
  const Case cases[] = {
      {"left out", 0, 0, 1, 1},
      {"given", 2, 3, 2, 3},
      {"number only", 0, 4, 1, 4},
  };
  // A payment needs an order to belong to.
  auto order =
      Insert(Db(), NewOrder(NewOrganization("Splits"), util::Uuid::NewV4(), "ORD/SPLIT/1"));
  ASSERT_TRUE(order.has_value()) << order.error().message;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Payment payment;
    payment.order_id = order->id;
    payment.payment_method_id = util::Uuid::NewV4();
    // The third decimal matters: 12.345 goes in and 12.35 is expected back, which shows that
    // Insert returns what the database holds and not the record it was given.
    payment.amount = 12.345;
    payment.split_number = c.split_number;
    payment.split_total = c.split_total;
    payment.metadata = Metadata(json{{"terminal", "T1"}});
    auto stored = Insert(Db(), payment);
    ASSERT_TRUE(stored.has_value()) << stored.error().message;
    EXPECT_EQ(stored->split_number, c.want_number);
    EXPECT_EQ(stored->split_total, c.want_total);
    EXPECT_EQ(ToText(stored->status), "pending");
    EXPECT_DOUBLE_EQ(stored->amount, 12.35);  // the database rounds money when it stores
    EXPECT_EQ(stored->metadata.ToJson(), R"({"terminal":"T1"})");
    EXPECT_FALSE(stored->refunded_at.has_value());
    EXPECT_FALSE(stored->refunded_by.has_value());
    EXPECT_TRUE(stored->PaymentOrderItems.empty());
  }
}

// False is the zero value of a bool, so a rule that replaced zero values across the board would
// turn a closed outlet into an active one. The outlet shows both sides: is_active stays false and
// tax_rate stays 0, while the currency left unset comes back as USD.
TEST_F(EntitiesDatabaseTest, FalseBooleansStoreFalse) {
  const util::Uuid org = NewOrganization("Booleans");

  Outlet outlet;
  outlet.organization_id = org;
  outlet.name = "Closed outlet";
  outlet.is_active = false;
  auto stored_outlet = Insert(Db(), outlet);
  ASSERT_TRUE(stored_outlet.has_value()) << stored_outlet.error().message;
  EXPECT_FALSE(stored_outlet->is_active);
  EXPECT_EQ(stored_outlet->currency, "USD");
  EXPECT_DOUBLE_EQ(stored_outlet->tax_rate, 0);
  EXPECT_FALSE(stored_outlet->address.has_value());

  Customer customer;
  customer.organization_id = org;
  customer.name = "Inactive";
  customer.is_active = false;
  customer.is_default = false;
  auto stored_customer = Insert(Db(), customer);
  ASSERT_TRUE(stored_customer.has_value()) << stored_customer.error().message;
  EXPECT_FALSE(stored_customer->is_active);
  EXPECT_FALSE(stored_customer->is_default);
  EXPECT_EQ(stored_customer->metadata.ToJson(), "{}");

  // NewOrder sets neither the flags nor the two statuses, so the stored row shows what an
  // untouched order gets: both flags false, both statuses pending.
  Order order = NewOrder(org, stored_outlet->id, "ORD/BOOL/1");
  auto stored_order = Insert(Db(), order);
  ASSERT_TRUE(stored_order.has_value()) << stored_order.error().message;
  EXPECT_FALSE(stored_order->is_void);
  EXPECT_FALSE(stored_order->is_refund);
  EXPECT_EQ(stored_order->status, "pending");
  EXPECT_EQ(ToText(stored_order->payment_status), "pending");
}

TEST_F(EntitiesDatabaseTest, EmptyBusinessTypeStoresRestaurant) {
  const util::Uuid org = NewOrganization("Catalog");
  struct Case {
    const char* given;
    const char* want;
  };
  const Case cases[] = {{"", "restaurant"}, {"cafe", "cafe"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.given + "'");
    Category category;
    category.organization_id = org;
    // The suffix gives the two categories of this one organization different names, "Drinks " and
    // "Drinks cafe".
    category.name = std::string("Drinks ") + c.given;
    category.business_type = c.given;
    auto stored = Insert(Db(), category);
    ASSERT_TRUE(stored.has_value()) << stored.error().message;
    EXPECT_EQ(stored->business_type, c.want);
    EXPECT_EQ(stored->metadata.ToJson(), "{}");  // absent: the column default
    EXPECT_FALSE(stored->description.has_value());
  }
}

TEST_F(EntitiesDatabaseTest, CreationTimesSurviveTheRoundTrip) {
  Organization org;
  org.name = "Times";
  org.plan_type = "premium";
  org.email = "owner@times.example";
  // Called by hand so that the id and both times are set before the copy is taken. Insert must
  // then keep values that are already there; were they replaced, the comparisons with expected
  // would fail. Exact equality also needs times no finer than a microsecond, the resolution of
  // Postgres timestamps.
  org.BeforeCreate();
  const Organization expected = org;
  auto stored = Insert(Db(), org);
  ASSERT_TRUE(stored.has_value()) << stored.error().message;
  EXPECT_EQ(stored->id, expected.id);
  EXPECT_EQ(stored->created_at, expected.created_at);
  EXPECT_EQ(stored->updated_at, expected.updated_at);
  EXPECT_EQ(stored->email, expected.email);
  EXPECT_FALSE(stored->phone_number.has_value());
}

TEST_F(EntitiesDatabaseTest, JsonColumnsStoreAndReadBack) {
  const util::Uuid org = NewOrganization("Json");
  // Each call needs its own e-mail, as uq_users_email allows an address once. The addresses also
  // decide the row order of the query further down.
  const auto insert_user = [&](const std::string& email, Permissions permissions) {
    User user;
    user.organization_id = org;
    user.name = "Staff";
    user.email = email;
    user.password_hash = "x";
    user.role = constants::Role::kCashier;
    user.permissions = std::move(permissions);
    return Insert(Db(), user);
  };

  // An absent value takes the column default.
  auto defaulted = insert_user("a@json.example", Permissions());
  ASSERT_TRUE(defaulted.has_value()) << defaulted.error().message;
  EXPECT_EQ(defaulted->permissions.ToJson(), "{}");

  auto granted = insert_user("b@json.example", Permissions(json{{"orders.void", true}}));
  ASSERT_TRUE(granted.has_value()) << granted.error().message;
  EXPECT_TRUE(granted->HasPermission("orders.void"));
  EXPECT_FALSE(granted->HasPermission("orders.refund"));

  // Values stored by other writers: SQL null reads as {}, the document null as absent.
  test_db_.Exec("UPDATE users SET permissions = NULL WHERE id = '" + defaulted->id.ToString() +
                "'");
  // This is a JSON document whose value is null, not an SQL null, so the column does hold
  // something. The reader must keep the two apart: the first user ends with a present, empty
  // object, the second with an absent value.
  test_db_.Exec("UPDATE users SET permissions = 'null'::jsonb WHERE id = '" +
                granted->id.ToString() + "'");
  // Sorting by e-mail fixes which row is which: the address starting with a, the defaulted user,
  // is rows[0], and the one starting with b, the granted user, is rows[1].
  auto rows =
      test_db_.Exec(std::string("SELECT ") + User::kColumns +
                    " FROM users WHERE organization_id = '" + org.ToString() + "' ORDER BY email");
  ASSERT_EQ(rows.size(), 2u);
  auto sql_null = User::FromRow(rows[0]);
  ASSERT_TRUE(sql_null.has_value()) << sql_null.error().message;
  EXPECT_FALSE(sql_null->permissions.IsAbsent());
  EXPECT_EQ(sql_null->permissions.ToJson(), "{}");
  auto doc_null = User::FromRow(rows[1]);
  ASSERT_TRUE(doc_null.has_value()) << doc_null.error().message;
  EXPECT_TRUE(doc_null->permissions.IsAbsent());
  // The same user held orders.void before the update, so absent permissions grant nothing rather
  // than keeping or assuming a right.
  EXPECT_FALSE(doc_null->HasPermission("orders.void"));

  // A stored document of the wrong shape fails the read instead of giving a wrong value.
  test_db_.Exec("UPDATE users SET permissions = '[1]'::jsonb WHERE id = '" +
                granted->id.ToString() + "'");
  auto wrong = test_db_.Exec(std::string("SELECT ") + User::kColumns + " FROM users WHERE id = '" +
                             granted->id.ToString() + "'");
  ASSERT_EQ(wrong.size(), 1u);
  // An array is valid jsonb, so the database accepts it and the shape is checked on reading. The
  // error names the column, unlike the one for a missing column, which names the table.
  auto refused = User::FromRow(wrong[0]);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().message.starts_with("column permissions: "))
      << refused.error().message;

  // Modifiers: absent takes '[]', a list is stored as given.
  auto order = Insert(Db(), NewOrder(org, util::Uuid::NewV4(), "ORD/JSON/1"));
  ASSERT_TRUE(order.has_value()) << order.error().message;
  OrderItem item;
  item.order_id = order->id;
  item.product_id = util::Uuid::NewV4();
  item.quantity = 2;
  item.unit_price = 3.5;
  // Works from quantity and unit_price, so it has to run after both are set: 2 times 3.5 gives the
  // 7 expected of the stored line.
  item.CalculateTotalPrice();
  auto plain = Insert(Db(), item);
  ASSERT_TRUE(plain.has_value()) << plain.error().message;
  EXPECT_EQ(plain->modifiers.ToJson(), "[]");
  EXPECT_EQ(plain->metadata.ToJson(), "{}");
  EXPECT_EQ(ToText(plain->status), "pending");
  EXPECT_DOUBLE_EQ(plain->total_price, 7);
  // A nil id has Insert give the record a new one, so this is a second row and not a repeat of the
  // first one's key.
  item.id = util::Uuid{};
  item.modifiers = Modifiers(json::array({json{{"name", "extra shot"}, {"price", 0.5}}}));
  auto modified = Insert(Db(), item);
  ASSERT_TRUE(modified.has_value()) << modified.error().message;
  EXPECT_EQ(modified->modifiers, item.modifiers);
}

// In the other tables an absent value ends up as the column default. This column has none to fall
// back on, so the JSON null is written instead, and it reads back as absent, which is why the
// stored metadata can be compared with the given one in both cases.
TEST_F(EntitiesDatabaseTest, FileMetadataWithoutDefaultStoresJsonNull) {
  const util::Uuid org = NewOrganization("Files");
  struct Case {
    const char* name;
    Metadata metadata;
    const char* want_type;  // jsonb_typeof of the stored value
  };
  const Case cases[] = {
      {"absent", Metadata(), "null"},
      {"object", Metadata(json{{"width", 640}}), "object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    File file;
    file.organization_id = org;
    file.user_id = util::Uuid::NewV4();
    file.file_name = std::string("uploads/") + c.name + ".png";
    file.original_name = "logo.png";
    file.file_url = "https://cdn.example/uploads/logo.png";
    file.file_size = 2048;
    file.mime_type = "image/png";
    file.file_type = "image";
    file.upload_path = "uploads";
    file.is_public = false;
    file.metadata = c.metadata;
    auto stored = InsertFile(Db(), file);
    ASSERT_TRUE(stored.has_value()) << stored.error().message;
    EXPECT_FALSE(stored->id.IsNil());  // from the column default
    EXPECT_FALSE(stored->is_public);
    EXPECT_EQ(stored->metadata, c.metadata);
    // Reading the record back would not show how the value is stored, so the column is asked
    // directly. For a JSON null, IS NULL is false and jsonb_typeof gives the text null; for an SQL
    // null, IS NULL would be true and jsonb_typeof would itself be null.
    auto kind = test_db_.Exec(
        "SELECT metadata IS NULL, jsonb_typeof(metadata) FROM files "
        "WHERE id = '" +
        stored->id.ToString() + "'");
    ASSERT_EQ(kind.size(), 1u);
    EXPECT_STREQ(kind[0][0].c_str(), "f");  // never SQL null
    EXPECT_STREQ(kind[0][1].c_str(), c.want_type);
  }
}

// ---- unique indexes ----

TEST_F(EntitiesDatabaseTest, UserEmailIsUniqueAcrossOrganizations) {
  const util::Uuid first_org = NewOrganization("First");
  const util::Uuid second_org = NewOrganization("Second");
  User user;
  user.organization_id = first_org;
  user.name = "Ann";
  user.email = "ann@shared.example";
  user.password_hash = "x";
  user.role = constants::Role::kManager;
  user.is_active = true;
  auto first = Insert(Db(), user);
  ASSERT_TRUE(first.has_value()) << first.error().message;

  // The id is cleared so that the e-mail is the one thing the two rows share. With the first id
  // still in place, the refusal could come from the primary key instead of the index under test.
  user.id = util::Uuid{};
  user.organization_id = second_org;
  auto second = Insert(Db(), user);
  ASSERT_FALSE(second.has_value());
  EXPECT_TRUE(second.error().IsUniqueViolation()) << second.error().message;
  // The constraint name pins down which index refused the row; a unique violation alone could come
  // from another one.
  EXPECT_EQ(second.error().constraint, "uq_users_email");
}

TEST_F(EntitiesDatabaseTest, OrderNumberIsUniquePerOutlet) {
  const util::Uuid org = NewOrganization("Orders");
  const util::Uuid outlet_a = util::Uuid::NewV4();
  const util::Uuid outlet_b = util::Uuid::NewV4();

  auto first = Insert(Db(), NewOrder(org, outlet_a, "ORD/202503/0001"));
  ASSERT_TRUE(first.has_value()) << first.error().message;

  auto same_outlet = Insert(Db(), NewOrder(org, outlet_a, "ORD/202503/0001"));
  ASSERT_FALSE(same_outlet.has_value());
  EXPECT_TRUE(same_outlet.error().IsUniqueViolation()) << same_outlet.error().message;
  EXPECT_EQ(same_outlet.error().constraint, "uq_orders_outlet_order_number");

  // This insert follows a refused one, so the failure must not leave an aborted transaction
  // behind, in which Postgres rejects further statements until a rollback.
  auto other_outlet = Insert(Db(), NewOrder(org, outlet_b, "ORD/202503/0001"));
  EXPECT_TRUE(other_outlet.has_value()) << other_outlet.error().message;
}

// Unlike a user's e-mail, which is unique across organizations, a customer's may repeat in another
// organization. The same address is therefore tried twice in one shop and once in the other.
TEST_F(EntitiesDatabaseTest, CustomerEmailIsUniquePerOrganization) {
  const util::Uuid org_a = NewOrganization("Shop A");
  const util::Uuid org_b = NewOrganization("Shop B");
  const auto customer = [](const util::Uuid& org, std::optional<std::string> email) {
    Customer c;
    c.organization_id = org;
    c.name = "Bob";
    c.email = std::move(email);
    c.is_active = true;
    return c;
  };

  ASSERT_TRUE(Insert(Db(), customer(org_a, "bob@mail.example")).has_value());
  auto again = Insert(Db(), customer(org_a, "bob@mail.example"));
  ASSERT_FALSE(again.has_value());
  EXPECT_TRUE(again.error().IsUniqueViolation()) << again.error().message;
  EXPECT_EQ(again.error().constraint, "uq_customers_organization_email");

  auto elsewhere = Insert(Db(), customer(org_b, "bob@mail.example"));
  EXPECT_TRUE(elsewhere.has_value()) << elsewhere.error().message;

  // Customers without an e-mail never collide.
  EXPECT_TRUE(Insert(Db(), customer(org_a, std::nullopt)).has_value());
  // The second of the two inserts is the one that could collide. An unset e-mail is a null, and by
  // default a Postgres unique index counts nulls as different from each other.
  EXPECT_TRUE(Insert(Db(), customer(org_a, std::nullopt)).has_value());
}

}  // namespace
}  // namespace korvel::entities
