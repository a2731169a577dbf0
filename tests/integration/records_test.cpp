// The field-table mechanism against real result rows: unreadable values fail the read instead of
// turning into zero values, and a statement name stands for one SQL text.

#include <gtest/gtest.h>

#include <string>

#include "internal/db/records.h"
#include "internal/entities/category.h"
#include "tests/support/test_database.h"

namespace korvel {
namespace {

// A record with one member for each kind of value the reader converts: UUID, integer, number,
// boolean, timestamp and optional UUID. The tests need no "samples" table, because they feed
// ReadRow from SELECTs without a FROM clause.
struct Sample {
  util::Uuid id;
  int64_t count = 0;
  double price = 0;
  bool active = false;
  util::Time at;
  std::optional<util::Uuid> other;

  static constexpr const char* TableName() { return "samples"; }
  // Pairs each column name with the member it fills. The names must match the aliases in the
  // SELECT texts below.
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
  // Most values are written as text literals, which lets the cases further down put unreadable
  // text in the same columns.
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
  // Each row has one unreadable value, and the expected message names its column. The NULLs around
  // it are not errors, even for the plain id and at members: the last case gets past both and
  // fails on other. PostgreSQL itself would take 'yes' as a boolean, but this reader refuses it.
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
  // The SQL is valid by itself, so only the reused name can make it fail; running it as "SELECT 1"
  // would silently give a wrong result.
  auto reused = pool.Exec(db::Statement{"records_test_stmt", "SELECT 2"});
  ASSERT_FALSE(reused.has_value());
  EXPECT_EQ(reused.error().message,
            "prepared statement name \"records_test_stmt\" is already used for other SQL");
}

TEST(RecordSql, InsertAndUpdateCoverEveryColumnInOrder) {
  // Placeholders follow the field order, from id as $1 to updated_at as $8. A null metadata
  // parameter is stored as an empty object.
  EXPECT_EQ(db::InsertSql<entities::Category>(),
            "INSERT INTO categories (id, organization_id, name, description, business_type, "
            "metadata, created_at, updated_at) VALUES ($1, $2, $3, $4, $5, "
            "COALESCE($6::jsonb, '{}'::jsonb), $7, $8) RETURNING id, organization_id, name, "
            "description, business_type, metadata, created_at, updated_at");
  // The numbering matches the insert, with $1 moved to the WHERE clause. There is no COALESCE
  // here, so a null metadata parameter sets the column to null.
  EXPECT_EQ(db::UpdateSql<entities::Category>(),
            "UPDATE categories SET organization_id = $2, name = $3, description = $4, "
            "business_type = $5, metadata = $6::jsonb, created_at = $7, updated_at = $8 "
            "WHERE id = $1");
}

}  // namespace
}  // namespace korvel
