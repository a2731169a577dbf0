// The field-table mechanism against real result rows: unreadable values fail the read instead of
// turning into zero values, a statement name stands for one SQL text, and many rows inserted in
// one statement are stored as each would be on its own.

#include <gtest/gtest.h>

#include <string>

#include "internal/db/records.h"
#include "internal/entities/category.h"
#include "internal/entities/entities.h"
#include "tests/support/seed.h"
#include "tests/support/test_database.h"

namespace korvel {
namespace {

// Covers the kinds of value a column can be read into: UUID, integer, number, boolean, time and an
// optional. The tests select literals under these column names, so no samples table is needed.
struct Sample {
  util::Uuid id;
  int64_t count = 0;
  double price = 0;
  bool active = false;
  util::Time at;
  std::optional<util::Uuid> other;

  static constexpr const char* TableName() { return "samples"; }
  // Ties each column name to the member it fills. A tuple is used because the member pointers
  // differ in type.
  static constexpr auto Fields() {
    return std::tuple{
        fields::Both("id", &Sample::id),       fields::Both("count", &Sample::count),
        fields::Both("price", &Sample::price), fields::Both("active", &Sample::active),
        fields::Both("at", &Sample::at),       fields::Both("other", &Sample::other)};
  }
};

class RecordsTest : public ::testing::Test {
 protected:
  korvel::testing::TestDatabase test_db_;
};

TEST_F(RecordsTest, UnreadableValueFailsTheReadNamingTheColumn) {
  // Every value is given as text, so the reader's own parsing is what gets tested. NULL for the
  // optional column must leave it without a value.
  const std::string good =
      "gen_random_uuid()::text AS id, '7' AS count, '2.5' AS price, 't' AS active, "
      "'2024-01-02 03:04:05+00' AS at, NULL AS other";
  auto ok = db::ReadRow<Sample>(test_db_.Exec("SELECT " + good)[0]);
  ASSERT_TRUE(ok.has_value()) << ok.error().message;
  EXPECT_EQ(ok->count, 7);
  EXPECT_EQ(ok->price, 2.5);
  EXPECT_TRUE(ok->active);
  EXPECT_FALSE(ok->other.has_value());

  struct Case {
    const char* sql;
    const char* want;
  };
  // Each row has one unreadable value, and the error must name its column. "7x" shows that the
  // whole text has to parse, not just its start, and "yes" is refused although PostgreSQL itself
  // accepts it as a boolean. NULL for id or at is no error, since the message names a later
  // column.
  const Case cases[] = {
      {"'nope' AS id, '7' AS count, '1' AS price, 't' AS active, NULL AS at, NULL AS other",
       "column id: cannot read \"nope\" as a UUID"},
      {"NULL AS id, '7x' AS count, '1' AS price, 't' AS active, NULL AS at, NULL AS other",
       "column count: cannot read \"7x\" as an integer"},
      {"NULL AS id, '7' AS count, 'abc' AS price, 't' AS active, NULL AS at, NULL AS other",
       "column price: cannot read \"abc\" as a number"},
      {"NULL AS id, '7' AS count, '1' AS price, 'yes' AS active, NULL AS at, NULL AS other",
       "column active: cannot read \"yes\" as a boolean"},
      {"NULL AS id, '7' AS count, '1' AS price, 't' AS active, 'soon' AS at, NULL AS other",
       "column at: cannot read \"soon\" as a timestamp"},
      {"NULL AS id, '7' AS count, '1' AS price, 't' AS active, NULL AS at, 'x' AS other",
       "column other: cannot read \"x\" as a UUID"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    auto read = db::ReadRow<Sample>(test_db_.Exec(std::string("SELECT ") + c.sql)[0]);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().message, c.want);
  }
}

TEST_F(RecordsTest, StatementNameStandsForOneSqlText) {
  db::Database& pool = test_db_.Db();
  ASSERT_TRUE(pool.Exec(db::Statement{"records_test_stmt", "SELECT 1"}).has_value());
  // Running the earlier SQL under this name would return the wrong result unnoticed, so the second
  // text is refused.
  auto reused = pool.Exec(db::Statement{"records_test_stmt", "SELECT 2"});
  ASSERT_FALSE(reused.has_value());
  EXPECT_EQ(reused.error().message,
            "prepared statement name \"records_test_stmt\" is already used for other SQL");
}

// The rows travel as one JSON array: each value must come out as the one-row insert stores it,
// whatever its type (absent optionals, a jsonb left to its default, text that JSON escapes,
// fractions of a cent and of a second).
TEST_F(RecordsTest, ManyRowsInOneStatementAreStoredAsOneRowEach) {
  db::Database& pool = test_db_.Db();
  // The item lines need an order to belong to; Seed returns the stored order, whose id they use.
  entities::Order order;
  order.organization_id = util::Uuid::NewV4();
  order.outlet_id = util::Uuid::NewV4();
  order.user_id = util::Uuid::NewV4();
  order.order_number = "ORD/TEST/1";
  order.order_type = "dine_in";
  const util::Uuid order_id = testing::Seed(pool, order).id;

  auto line = [&](int n) {
    entities::OrderItem item;
    item.order_id = order_id;
    item.product_id = util::Uuid::NewV4();
    item.quantity = 3;
    // As a double this sum is 0.30000000000000004, and 1.005 below is held as slightly less than
    // that. Both inserts must hand over such values alike, or rounding could store different
    // amounts.
    item.unit_price = 0.1 + 0.2;
    item.total_price = 1.005;
    item.unit_cost = 1e-3;
    if (n == 0) {
      item.product_variant_id = util::Uuid::NewV4();
      item.refund_reason = "it's \"ü\"\n\\ done";
      // Seven microseconds would be lost if one of the two ways cut the time to milliseconds.
      item.refunded_at = util::Now() + std::chrono::microseconds(7);
      item.is_fully_refunded = true;
      item.metadata = entities::Metadata(nlohmann::json{{"seat", 4}, {"note", "a'b"}});
      item.modifiers = entities::Modifiers(nlohmann::json::array({{{"name", "no ice"}}}));
      item.status = entities::OrderItemStatus::kCancelled;
      item.catalog_unit_price = 2.5;
      item.stock_shortfall = 0;
    }
    entities::PrepareForInsert(item);
    return item;
  };
  // The two statements have different SQL, so each needs its own name. Being static, their text is
  // composed only once.
  static const db::ComposedStatement kOne{"records_test_insert_item",
                                          db::InsertSql<entities::OrderItem>()};
  static const db::ComposedStatement kMany{"records_test_insert_items",
                                           db::InsertRowsSql<entities::OrderItem>()};
  for (int n : {0, 1}) {
    SCOPED_TRACE(n == 0 ? "every column given" : "optionals and jsonb left out");
    entities::OrderItem alone = line(n);
    // Copied after the line was prepared, so both rows carry the same values and only the id
    // differs.
    entities::OrderItem in_batch = alone;
    in_batch.id = util::Uuid::NewV4();
    auto one = db::ReadOne<entities::OrderItem>(pool.QueryOne(kOne, db::InsertParams(alone)));
    ASSERT_TRUE(one.has_value()) << one.error().message;
    // The whole batch is bound as a single parameter, however many rows it holds.
    auto many = db::ReadRows<entities::OrderItem>(
        pool.Exec(kMany, db::Params::Of(db::InsertRowsParam(std::vector{in_batch}))));
    ASSERT_TRUE(many.has_value()) << many.error().message;
    ASSERT_EQ(many->size(), 1u);
    entities::OrderItem stored = many->front();
    EXPECT_EQ(stored.id, in_batch.id);
    // The id is the one expected difference, so it is evened out before the full comparison.
    stored.id = one->id;
    EXPECT_EQ(fields::ToJson(stored).dump(), fields::ToJson(*one).dump());
    // Compared directly, so that the check does not depend on these two fields being part of the
    // JSON form.
    EXPECT_EQ(stored.catalog_unit_price, one->catalog_unit_price);
    EXPECT_EQ(stored.stock_shortfall, one->stock_shortfall);
  }
}

// Compares SQL text only, so it needs no database and no fixture.
TEST(RecordSql, InsertAndUpdateCoverEveryColumnInOrder) {
  // An explicit NULL parameter would bypass a column default, so the insert itself turns missing
  // metadata into an empty object.
  EXPECT_EQ(db::InsertSql<entities::Category>(),
            "INSERT INTO categories (id, organization_id, name, description, business_type, "
            "metadata, created_at, updated_at) VALUES ($1, $2, $3, $4, $5, "
            "COALESCE($6::jsonb, '{}'::jsonb), $7, $8) RETURNING id, organization_id, name, "
            "description, business_type, metadata, created_at, updated_at");
  // The placeholders keep the numbers they have in the insert, with $1, the id, moved to the WHERE
  // clause. Metadata has no fallback here, so a NULL parameter is written as NULL.
  EXPECT_EQ(db::UpdateSql<entities::Category>(),
            "UPDATE categories SET organization_id = $2, name = $3, description = $4, "
            "business_type = $5, metadata = $6::jsonb, created_at = $7, updated_at = $8 "
            "WHERE id = $1");
}

}  // namespace
}  // namespace korvel
