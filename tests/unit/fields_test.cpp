// JSON writing and body binding derived from a field table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/entities/json_types.h"
#include "internal/util/fields.h"

namespace korvel {
namespace {

struct Line {
  util::Uuid product_id;
  int64_t quantity = 0;
  static constexpr auto Fields() {
    return std::tuple{fields::Key("product_id", &Line::product_id),
                      fields::Key("quantity", &Line::quantity)};
  }
};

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
    EXPECT_EQ(fields::ToJson(Settings{c.value, c.value}).dump(), c.want);
  }
}

TEST(FieldsTest, BindsWithTheBindersTexts) {
  auto bound = fields::Bind<Body>(
      R"({"name":"Tea","extra":5,"lines":[{"product_id":"6f1c1b8e-0d4e-4b6a-9c1f-2a3b4c5d6e7f"}]})");
  ASSERT_TRUE(bound.has_value()) << bound.error().message;
  EXPECT_EQ(bound->name, "Tea");
  EXPECT_EQ(bound->extra, nlohmann::json(5));
  ASSERT_EQ(bound->lines.size(), 1u);
  EXPECT_FALSE(bound->note.has_value());
  EXPECT_TRUE(fields::AnyGiven(*bound));

  auto refused = fields::Bind<Body>(R"({"lines":[{"quantity":1.5}]})");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "json: field \"lines[0].quantity\" must be an integer");
}

}  // namespace
}  // namespace korvel
