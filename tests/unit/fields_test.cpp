// JSON writing and body binding derived from a field table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/constants/role.h"
#include "internal/entities/json_types.h"
#include "internal/http/envelope.h"
#include "internal/http/reply.h"
#include "internal/util/fields.h"

namespace korvel {
namespace {

// The order of entries in Fields() is the order of the written keys. Line is also the element type
// of the lists in Body and Everything, so this table shapes the nested objects there.
struct Line {
  util::Uuid product_id;
  int64_t quantity = 0;
  static constexpr auto Fields() {
    return std::tuple{fields::Key("product_id", &Line::product_id),
                      fields::Key("quantity", &Line::quantity)};
  }
};

// The entries differ in what happens to an empty member: `note` and `extra` are written as null,
// while `price` and `lines` carry OmitEmpty and lose their key altogether.
struct Body {
  std::string name;
  std::optional<std::string> note;
  std::optional<double> price;
  std::optional<nlohmann::json> extra;
  std::vector<Line> lines;
  static constexpr auto Fields() {
    return std::tuple{fields::Key("name", &Body::name), fields::Key("note", &Body::note),
                      fields::Key("price", &Body::price).OmitEmpty(),
                      fields::Key("extra", &Body::extra).AnyValue(),
                      fields::Key("lines", &Body::lines).OmitEmpty()};
  }
};

TEST(FieldsTest, WritesKeysInTableOrderWithNullOrLeftOut) {
  Body body;
  body.name = "Cola";
  EXPECT_EQ(fields::ToJson(body).dump(), R"({"name":"Cola","note":null,"extra":null})");
  // Keys that were left out must come back at their place in the table, not at the end: `price`
  // lands between `note` and `extra`, although it is set last of the three.
  body.price = 2.5;
  body.lines.push_back({util::Uuid::Parse("6f1c1b8e-0d4e-4b6a-9c1f-2a3b4c5d6e7f").value(), 3});
  EXPECT_EQ(fields::ToJson(body).dump(),
            R"({"name":"Cola","note":null,"price":2.5,"extra":null,)"
            R"("lines":[{"product_id":"6f1c1b8e-0d4e-4b6a-9c1f-2a3b4c5d6e7f","quantity":3}]})");
}

// A jsonb column: `settings` is left out when absent or empty, `metadata` always shown.
struct Settings {
  entities::Metadata settings;
  entities::Metadata metadata;
  // Only `settings` has OmitEmpty. Without it an absent Metadata is still written, as {}.
  static constexpr auto Fields() {
    return std::tuple{fields::Key("settings", &Settings::settings).OmitEmpty(),
                      fields::Key("metadata", &Settings::metadata)};
  }
};

TEST(FieldsTest, JsonColumnIsLeftOutWhenAbsentOrEmpty) {
  struct Case {
    std::string name;
    entities::Metadata value;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"absent", entities::Metadata(), R"({"metadata":{}})"},
      {"empty object", entities::Metadata::Empty(), R"({"metadata":{}})"},
      {"with a key", entities::Metadata(nlohmann::json{{"fee", 2}}),
       R"({"settings":{"fee":2},"metadata":{"fee":2}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both members get the same value, so a difference between the two keys can only come from
    // OmitEmpty. An absent value and an empty object give the same text.
    EXPECT_EQ(fields::ToJson(Settings{c.value, c.value}).dump(), c.want);
  }
}

TEST(FieldsTest, BindsWithTheBindersTexts) {
  // `note`, `price` and the line's `quantity` are missing here, and binding still succeeds.
  // `extra` receives a bare number rather than an object.
  auto bound = fields::Bind<Body>(
      R"({"name":"Tea","extra":5,"lines":[{"product_id":"6f1c1b8e-0d4e-4b6a-9c1f-2a3b4c5d6e7f"}]})");
  ASSERT_TRUE(bound.has_value()) << bound.error().message;
  EXPECT_EQ(bound->name, "Tea");
  EXPECT_EQ(bound->extra, nlohmann::json(5));
  // An ASSERT rather than an EXPECT on the presence of the result above matters, since the lines
  // after it dereference `bound`.
  ASSERT_EQ(bound->lines.size(), 1u);
  EXPECT_FALSE(bound->note.has_value());
  EXPECT_TRUE(fields::AnyGiven(*bound));

  // A fraction is refused for an int64_t member instead of being cut to 1. The message locates the
  // value by list index and key, so the path of a nested failure is part of the contract. The body
  // has no `name` either, yet the reported error is the one about the quantity.
  auto refused = fields::Bind<Body>(R"({"lines":[{"quantity":1.5}]})");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "json: field \"lines[0].quantity\" must be an integer");
}

// Every kind of member a reply record holds, for comparing the text written straight from the
// table with the text of the tree ToJson builds.
struct Everything {
  util::Uuid id;
  std::optional<util::Uuid> parent_id;
  std::string name;
  std::optional<std::string> note;
  std::optional<std::string> hidden_note;
  int64_t count = 0;
  double price = 0;
  std::optional<double> cost;
  bool active = false;
  constants::Role role = constants::Role::kCashier;
  util::Time created_at;
  std::optional<util::Time> paid_at;
  entities::Metadata metadata;
  entities::Metadata settings;
  entities::Modifiers modifiers;
  entities::Metadata configuration;
  std::optional<nlohmann::json> extra;
  // An ordered_json keeps its keys as inserted, whereas nlohmann::json sorts them, so both kinds
  // of nested tree are represented in this record.
  nlohmann::ordered_json tree;
  std::vector<std::string> tags;
  std::vector<Line> lines;
  std::optional<std::vector<Line>> more_lines;
  std::optional<Line> first_line;
  std::string password_hash;

  static constexpr auto Fields() {
    using R = Everything;
    // A member added to the struct needs an entry here, or neither writer will be exercised with
    // it. The options decide the text of a default record: OmitEmpty on `hidden_note`, `settings`
    // and `lines`, and AbsentAsNull on `configuration`, in contrast to the plain `metadata`.
    return std::tuple{fields::Both("id", &R::id),
                      fields::Key("parent_id", &R::parent_id),
                      fields::Key("name", &R::name),
                      fields::Key("note", &R::note),
                      fields::Key("hidden_note", &R::hidden_note).OmitEmpty(),
                      fields::Key("count", &R::count),
                      fields::Key("price", &R::price),
                      fields::Key("cost", &R::cost),
                      fields::Key("active", &R::active),
                      fields::Key("role", &R::role),
                      fields::Key("created_at", &R::created_at),
                      fields::Key("paid_at", &R::paid_at),
                      fields::Key("metadata", &R::metadata),
                      fields::Key("settings", &R::settings).OmitEmpty(),
                      fields::Key("modifiers", &R::modifiers),
                      fields::Key("configuration", &R::configuration).AbsentAsNull(),
                      fields::Key("extra", &R::extra),
                      fields::Key("tree", &R::tree),
                      fields::Key("tags", &R::tags),
                      fields::Key("lines", &R::lines).OmitEmpty(),
                      fields::Key("more_lines", &R::more_lines),
                      fields::Key("first_line", &R::first_line),
                      fields::Column("password_hash", &R::password_hash)};
  }
};

// The count is relative to the Unix epoch, and negative values reach back before it. For example,
// 1742032800123456 is 1742032800 seconds plus 123456 microseconds.
util::Time AtMicros(int64_t micros) { return util::Time(std::chrono::microseconds(micros)); }

// The reply text written from the table must be the text of the tree, byte for byte, for
// every kind of member and every awkward value, alone, in a list and inside the envelope.
TEST(FieldsTest, TextWrittenFromTheTableIsTheTreesText) {
  // The id is given in upper case and the quantity is negative, so both must come out alike from
  // the two writers.
  const auto line = Line{util::Uuid::Parse("6F1C1B8E-0D4E-4B6A-9C1F-2A3B4C5D6E7F").value(), -3};
  Everything full;
  full.id = util::Uuid::Parse("00000000-0000-4000-8000-0000000000ff").value();
  full.parent_id = util::Uuid::Parse("ffffffff-ffff-4fff-bfff-ffffffffffff").value();
  // Mixes two-byte and three-byte UTF-8 sequences with a quote and a backslash, the two printable
  // characters JSON must escape.
  full.name = "caf\xc3\xa9 \"quoted\" back\\slash \xe2\x98\x95 \xe6\x97\xa5\xe6\x9c\xac";
  // The explicit length of 22 keeps the NUL and the text after it. Built from the bare literal,
  // the string would end after 17 bytes.
  full.note = std::string("ctl \x01\x1f\b\f\n\r\t\x7f nul \0 end", 22);
  // 0xff never occurs in UTF-8, and 0xc3 opens a two-byte sequence that the space breaks off. With
  // its default settings nlohmann's dump() throws on such bytes, and the expected text below comes
  // from util::ReplyJson instead.
  full.hidden_note = "bad utf-8 \xff \xc3 x";
  // The magnitude of INT64_MIN does not fit in int64_t, so a writer that negates the number before
  // printing digits would overflow.
  full.count = INT64_MIN;
  full.price = 0.1;
  full.cost = 1e21;
  full.active = true;
  full.role = constants::Role::kSuperAdmin;
  full.created_at = AtMicros(1742032800123456);
  full.paid_at = AtMicros(-62135596800000000 + 1);  // 0001-01-01T00:00:00.000001Z
  // nlohmann::json sorts its keys, so "a" comes before "z" in the text despite the order given
  // here.
  full.metadata = entities::Metadata(nlohmann::json{{"z", 1}, {"a", {1.5, -0.0, "x\"y"}}});
  full.settings = entities::Metadata(nlohmann::json{{"fee", 2.0}});
  full.modifiers = entities::Modifiers(nlohmann::json::array({{{"name", "Large"}, {"p", 0.5}}}));
  full.configuration = entities::Metadata::Empty();
  // 9007199254740993 is 2^53 + 1, which a double cannot hold. A detour through double would turn
  // it into 9007199254740992.
  full.extra = nlohmann::json{{"deep", {{"deeper", {nullptr, true, 9007199254740993ULL}}}}};
  // "second" has to stay ahead of "first", and NaN has no spelling in JSON.
  full.tree = nlohmann::ordered_json{{"second", 2}, {"first", 1e300}, {"nan", std::nan("")}};
  full.tags = {"", "a", "\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87"};
  full.lines = {line, Line{}};
  // A present but empty list, which is not the same as the absent optional that the default record
  // has.
  full.more_lines = std::vector<Line>{};
  full.first_line = line;
  full.password_hash = "never shown";

  Everything doubles = full;
  doubles.price = -0.0;
  doubles.cost = 9007199254740992.0;  // 2^53: kept as a double
  Everything integral = full;
  integral.price = 5.0;
  // This is -(2^53 - 1), one step inside the 2^53 used above, so the two cases sit on either side
  // of that limit.
  integral.cost = -9007199254740991.0;
  Everything infinite = full;
  infinite.price = INFINITY;
  // 5e-324 rounds to the smallest positive double, a denormal. Infinity, like NaN, cannot be
  // spelled as a JSON number.
  infinite.cost = 5e-324;

  struct Case {
    const char* name;
    Everything record;
  };
  const std::vector<Case> cases = {
      {"every member set", full},          {"every member empty or absent", Everything{}},
      {"negative zero and 2^53", doubles}, {"integral doubles", integral},
      {"infinite and denormal", infinite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The text of the tree is the reference, and the direct writer is measured against it.
    const std::string tree_text = util::ReplyJson(fields::ToJson(c.record));
    EXPECT_EQ(fields::ToJsonText(c.record), tree_text);

    // Both replies share the request, status and name, so the bodies can differ only through the
    // form of the payload: a finished tree or the record itself.
    http::Request req;
    http::Response from_tree, from_record;
    util::WriteResponse(from_tree, req, contract::BuildSuccessResponse(fields::ToJson(c.record)),
                        200, "Test::Write");
    util::WriteResponse(from_record, req, contract::BuildSuccessResponse(c.record), 200,
                        "Test::Write");
    EXPECT_EQ(from_record.body, from_tree.body);
    // The comparison uses the parsed text because the tree from ToJson may hold a NaN, which does
    // not equal even itself.
    EXPECT_EQ(contract::BuildSuccessResponse(c.record).GetData(),
              nlohmann::ordered_json::parse(tree_text));
  }

  // The same records again as one list, which also covers what stands between elements.
  std::vector<Everything> list;
  for (const auto& c : cases) list.push_back(c.record);
  EXPECT_EQ(fields::ToJsonText(list), util::ReplyJson(fields::ListToJson(list)));
  EXPECT_EQ(fields::ToJsonText(std::vector<Everything>{}), "[]");
}

}  // namespace
}  // namespace korvel
