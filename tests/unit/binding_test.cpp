/*
 * Pins down how request input becomes typed values: JSON bodies through ParseJsonObject and
 * ObjectReader, query strings through the Query functions, and paging numbers through
 * NormalizePaging, Offset and TotalPages. Most tests walk a table of inputs and compare exact
 * results or failure texts, so a reworded message fails here too. The ObjectReader tests share
 * Record and ReadRecord, which chain the reads and take the outcome from Finish. Bodies fail with
 * a validation error, while the lenient query readers fall back to a default or to nothing.
 */
#include "internal/http/binding.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace korvel::binding {
namespace {

// Lower case on purpose: tests pass the same UUID in upper case and expect this form back.
constexpr const char* kId = "3f2b8c1e-9a4d-4e7b-8c21-5d6f7a8b9c0d";

// Touches error() only on failure. Success gives an empty string, so a comparison with an expected
// message fails readably.
std::string FailureText(const Status& s) { return s ? std::string() : s.error().message; }

// ---- body ----

TEST(BindingParseJsonObject, RefusesAnythingButOneObject) {
  struct Case {
    std::string body;
    std::string message;  // exact text, or a prefix when `prefix_only`
    bool prefix_only;
  };
  // Blank input and well-formed values that are not objects have fixed texts. Parser failures are
  // compared by prefix, because the rest is the JSON library's own detail. 1e400 is valid JSON
  // grammar but exceeds the largest double, about 1.8e308.
  const std::vector<Case> cases = {
      {"", "invalid request body: unexpected end of input", false},
      {" \r\n\t", "invalid request body: unexpected end of input", false},
      {"[1, 2]", "invalid request body: expected a JSON object", false},
      {"\"text\"", "invalid request body: expected a JSON object", false},
      {"42", "invalid request body: expected a JSON object", false},
      {"null", "invalid request body: expected a JSON object", false},
      {"not json", "invalid request body: parse error", true},
      {"{\"name\": ", "invalid request body: parse error", true},
      {"{\"a\": 1} trailing", "invalid request body: parse error", true},
      {"{\"amount\": 1e400}", "invalid request body: number overflow", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    auto parsed = ParseJsonObject(c.body);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().kind, ErrorKind::kValidation);
    // rfind with position 0 can match only at the start, which makes this a starts-with check.
    if (c.prefix_only) {
      EXPECT_EQ(parsed.error().message.rfind(c.message, 0), 0u) << parsed.error().message;
    } else {
      EXPECT_EQ(parsed.error().message, c.message);
    }
  }
}

TEST(BindingParseJsonObject, AcceptsObjects) {
  auto empty = ParseJsonObject("{}");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->is_object());
  // Whitespace around the object is allowed, unlike the trailing word refused above.
  auto parsed = ParseJsonObject(" {\"name\": \"Ann\", \"n\": [1]} ");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ((*parsed)["name"], "Ann");
}

// `levels` containers of the given kind nested inside each other around a 1.
std::string Nested(int levels, bool arrays) {
  // Nested(2, false) gives {"a":{"a":1}} and Nested(2, true) gives [[1]].
  std::string text;
  for (int i = 0; i < levels; ++i) text += arrays ? "[" : "{\"a\":";
  text += "1";
  text.append(levels, arrays ? ']' : '}');
  return text;
}

// Arrays and objects count alike. The array cases sit inside one object, so kMaxBodyDepth - 1
// arrays reach the limit and kMaxBodyDepth arrays pass it.
TEST(BindingParseJsonObject, LimitsNestingDepth) {
  // The number is spelled out here while the cases scale with kMaxBodyDepth, so a new limit needs
  // this text revised too.
  const std::string refused = "invalid request body: nesting deeper than 64 levels";
  struct Case {
    std::string name;
    std::string body;
    bool accepted;
  };
  // The body's own object is the first level.
  const std::vector<Case> cases = {
      {"objects at the limit", Nested(kMaxBodyDepth, false), true},
      {"objects one past the limit", Nested(kMaxBodyDepth + 1, false), false},
      {"arrays at the limit", "{\"a\":" + Nested(kMaxBodyDepth - 1, true) + "}", true},
      {"arrays one past the limit", "{\"a\":" + Nested(kMaxBodyDepth, true) + "}", false},
      // The body that used to overflow the stack of the worker that copied it.
      {"70000 levels in a stored field",
       "{\"name\":\"x\",\"metadata\":" + Nested(70000, false) + "}", false},
      {"top-level arrays", Nested(200000, true), false},
      // Unclosed: the depth is refused before the end of the input is missed.
      {"unclosed", std::string(100000, '['), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = ParseJsonObject(c.body);
    if (c.accepted) {
      ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
      // Writing the value out and parsing it again must give an equal value, so accepted depth
      // loses nothing.
      EXPECT_EQ(nlohmann::json::parse(parsed->dump()), *parsed);
    } else {
      ASSERT_FALSE(parsed.has_value());
      EXPECT_EQ(parsed.error().kind, ErrorKind::kValidation);
      // The depth failure wins over the others: the 200000 top-level arrays get this text, not
      // "expected a JSON object".
      EXPECT_EQ(parsed.error().message, refused);
    }
  }
}

// The JSON library quotes the input it last read in its messages, so an unchecked failure text
// could be as long as the body and carry its broken bytes along.
TEST(BindingParseJsonObject, FailureTextStaysShortAndPrintable) {
  // The last body puts two-byte characters after 30 single-byte ones, so an excerpt cut by byte
  // count can end in the middle of a character.
  const std::vector<std::string> bodies = {
      "{\"note\": \"" + std::string(100000, 'x'),            // unterminated string
      "{\"note\": \"" + std::string(5000, 'a') + "\xff\"}",  // ill-formed UTF-8 after a long run
      "{\"note\": \"ab\xff\"}",                              // ill-formed UTF-8 inside the excerpt
      "{\"note\": \"ab\xe2\x82\"}",                          // a cut multi-byte sequence
      "{\"note\": \"" + std::string(3000, '\xe2') + "\"}",   // broken multi-byte sequences
      "{\"n\": 1" + std::string(5000, '0') + "e400}",        // a huge number that overflows
      "{\"note\": \"ab\x01\"}",                              // control character in a string
      "{\"note\": \"" + std::string(30, 'x') + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
  };
  for (const std::string& body : bodies) {
    auto parsed = ParseJsonObject(body);
    ASSERT_FALSE(parsed.has_value());
    const std::string& message = parsed.error().message;
    EXPECT_LT(message.size(), 300u) << message;
    // The text goes into JSON replies: it must serialise.
    EXPECT_NO_THROW((void)nlohmann::json(message).dump()) << message;
    // The cast matters where char is signed: a UTF-8 byte such as 0xc3 would be negative there and
    // fail the comparison. What must not appear are control characters, below 0x20.
    for (char c : message) EXPECT_GE(static_cast<unsigned char>(c), 0x20u);
  }
}

// ---- ObjectReader ----

struct Item {
  std::optional<util::Uuid> product_id;
  std::optional<int64_t> quantity;
  std::optional<std::vector<nlohmann::json>> modifiers;
};

// One field for each kind of read that ObjectReader offers. The optionals stay empty for keys that
// were not given, which lets the tests tell absence from a zero or an empty value.
struct Record {
  std::optional<std::string> name;
  std::optional<int64_t> count;
  std::optional<double> amount;
  std::optional<bool> active;
  std::optional<util::Uuid> id;
  // metadata goes through Object, which refuses other types; extra goes through Any and may hold
  // an array, for example.
  std::optional<nlohmann::json> metadata;
  std::optional<nlohmann::json> extra;
  std::optional<std::vector<std::string>> tags;
  std::optional<std::vector<util::Uuid>> ids;
  std::optional<std::vector<Item>> items;
};

// Reads one element of "items". It returns no status: a failure inside an element comes out of
// Finish on the outer reader, with the element's path in front of the key.
void ReadItem(ObjectReader& r, Item& item) {
  r.Uuid("product_id", item.product_id).Int("quantity", item.quantity);
  r.ObjectList("modifiers", item.modifiers, [](ObjectReader& m, nlohmann::json& out) {
    std::optional<std::string> name;
    m.String("name", name);
    // The output is a JSON string rather than an object, showing that the callback decides what an
    // element becomes. A missing name gives "".
    out = name.value_or("");
  });
}

Status ReadRecord(const nlohmann::json& body, Record& rec) {
  // The body is const here, so the reader copies object values and the caller's JSON stays whole.
  ObjectReader r(body);
  r.String("name", rec.name)
      .Int("count", rec.count)
      .Double("amount", rec.amount)
      .Bool("active", rec.active)
      .Uuid("id", rec.id)
      .Object("metadata", rec.metadata)
      .Any("extra", rec.extra)
      .StringList("tags", rec.tags)
      .UuidList("ids", rec.ids)
      .ObjectList("items", rec.items, ReadItem);
  return r.Finish();
}

TEST(BindingObjectReader, ReadsEveryKind) {
  // The raw string is broken up to splice in kId. It holds the lowest 64-bit integer, a whole
  // number for a double, an upper-case UUID and a key that nobody reads.
  auto body = nlohmann::json::parse(std::string(R"({
    "name": "Ann", "count": -9223372036854775808, "amount": 7, "active": false,
    "id": "3F2B8C1E-9A4D-4E7B-8C21-5D6F7A8B9C0D", "metadata": {"k": [1]}, "extra": [true],
    "tags": ["a", ""], "ids": [")") +
                                    kId + R"("],
    "items": [{"product_id": ")" + kId +
                                    R"(", "quantity": 2, "modifiers": [{"name": "hot"}]}],
    "unknown": {"ignored": true}})");
  Record rec;
  ASSERT_TRUE(ReadRecord(body, rec).has_value());
  EXPECT_EQ(rec.name, "Ann");
  // The magnitude of this number does not fit a positive int64_t, so a reader that parsed the
  // digits first and negated them would fail.
  EXPECT_EQ(rec.count, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(rec.amount, 7.0);
  // An empty optional does not equal false, so this also proves that the value was given.
  EXPECT_EQ(rec.active, false);
  ASSERT_TRUE(rec.id.has_value());
  EXPECT_EQ(rec.id->ToString(), kId);
  EXPECT_EQ(rec.metadata, nlohmann::json::parse(R"({"k": [1]})"));
  EXPECT_EQ(rec.extra, nlohmann::json::parse("[true]"));
  EXPECT_EQ(rec.tags, (std::vector<std::string>{"a", ""}));
  ASSERT_TRUE(rec.ids.has_value());
  EXPECT_EQ(rec.ids->size(), 1u);
  ASSERT_TRUE(rec.items.has_value());
  ASSERT_EQ(rec.items->size(), 1u);
  EXPECT_EQ((*rec.items)[0].quantity, 2);
  EXPECT_EQ((*rec.items)[0].modifiers, (std::vector<nlohmann::json>{"hot"}));
}

// A reader over a body it may change hands the object values over instead of copying them;
// one over a const body leaves it as it was.
TEST(BindingObjectReader, MovesObjectValuesOutOfABodyItMayChange) {
  // Stays const as the reference for the comparisons, since the movable round empties its own
  // copy.
  const auto original = nlohmann::json::parse(R"({
    "metadata": {"deep": {"k": [1, 2]}}, "extra": [{"x": 1}],
    "items": [{"attrs": {"size": "L"}}]})");
  struct Read {
    nlohmann::json metadata;
    std::optional<nlohmann::json> extra;
    std::vector<nlohmann::json> attrs;
  };
  auto read = [](ObjectReader& r, Read& out) {
    // The int elements are placeholders: the callback puts each element's attrs into out.attrs,
    // where emplace_back makes the null value that Object then fills.
    std::optional<std::vector<int>> items;
    r.Object("metadata", out.metadata)
        .Any("extra", out.extra)
        .ObjectList("items", items,
                    [&](ObjectReader& e, int&) { e.Object("attrs", out.attrs.emplace_back()); });
    return r.Finish();
  };
  for (bool movable : {false, true}) {
    SCOPED_TRACE(movable ? "movable" : "const");
    // Each round starts from a full copy, whatever the round before took out.
    nlohmann::json body = original;
    Read out;
    if (movable) {
      ObjectReader r(body);
      ASSERT_TRUE(read(r, out).has_value());
    } else {
      // as_const selects the constructor for a const body; without it both rounds would move.
      ObjectReader r(std::as_const(body));
      ASSERT_TRUE(read(r, out).has_value());
    }
    EXPECT_EQ(out.metadata, original["metadata"]);
    EXPECT_EQ(out.extra, original["extra"]);
    ASSERT_EQ(out.attrs.size(), 1u);
    EXPECT_EQ(out.attrs[0], original["items"][0]["attrs"]);
    // A moved-from JSON value is null. The last check shows that moving also reaches into the
    // elements of a list.
    if (movable) {
      EXPECT_TRUE(body["metadata"].is_null());
      EXPECT_TRUE(body["extra"].is_null());
      EXPECT_TRUE(body["items"][0]["attrs"].is_null());
    } else {
      EXPECT_EQ(body, original);
    }
  }
}

// A key set to null reads the same as a missing key for every kind of field, and neither is a
// failure.
TEST(BindingObjectReader, AbsentAndNullAreNotGiven) {
  for (const char* text : {"{}", R"({"name": null, "count": null, "amount": null, "active": null,
        "id": null, "metadata": null, "extra": null, "tags": null, "ids": null, "items": null})"}) {
    SCOPED_TRACE(text);
    Record rec;
    ASSERT_TRUE(ReadRecord(nlohmann::json::parse(text), rec).has_value());
    // The optionals are tested for presence, not content, so even an active of false would count
    // as given here.
    EXPECT_FALSE(rec.name || rec.count || rec.amount || rec.active || rec.id || rec.metadata ||
                 rec.extra || rec.tags || rec.ids || rec.items);
  }
  // An empty array is given, unlike an absent one.
  Record rec;
  ASSERT_TRUE(ReadRecord(nlohmann::json::parse(R"({"tags": [], "items": []})"), rec));
  ASSERT_TRUE(rec.tags.has_value());
  EXPECT_TRUE(rec.tags->empty());
  ASSERT_TRUE(rec.items.has_value());
  EXPECT_TRUE(rec.items->empty());
}

// With a plain output the variable's starting value acts as the default: name stays "keep" and
// missing stays 9, while n takes the 4 from the body.
TEST(BindingObjectReader, PlainOutputsKeepTheirValueWhenNotGiven) {
  auto body = nlohmann::json::parse(R"({"name": null, "n": 4})");
  std::string name = "keep";
  int64_t n = 0, missing = 9;
  nlohmann::json meta;
  ObjectReader r(body);
  r.String("name", name).Int("n", n).Int("missing", missing).Object("meta", meta);
  ASSERT_TRUE(r.Finish().has_value());
  EXPECT_EQ(name, "keep");
  EXPECT_EQ(n, 4);
  EXPECT_EQ(missing, 9);
  EXPECT_TRUE(meta.is_null());
}

TEST(BindingObjectReader, WrongTypesNameTheKeyAndType) {
  struct Case {
    std::string body;
    std::string failure;
  };
  // Integers are judged by how they are written, so 2.0 and 1e3 are refused although they are
  // whole. 9223372036854775808 is one above the int64_t maximum; it is still an integer, so it
  // gets the range message. Paths count from 0: the third item's bad quantity is
  // "items[2].quantity".
  const std::vector<Case> cases = {
      {R"({"name": 5})", R"(json: field "name" must be a string)"},
      {R"({"count": 1.5})", R"(json: field "count" must be an integer)"},
      {R"({"count": 2.0})", R"(json: field "count" must be an integer)"},
      {R"({"count": 1e3})", R"(json: field "count" must be an integer)"},
      {R"({"count": "3"})", R"(json: field "count" must be an integer)"},
      {R"({"count": 9223372036854775808})",
       R"(json: field "count" is out of range for a 64-bit integer)"},
      {R"({"amount": "1.5"})", R"(json: field "amount" must be a number)"},
      {R"({"active": 1})", R"(json: field "active" must be a boolean)"},
      {R"({"id": "abc"})", R"(json: field "id" must be a UUID: invalid UUID length: 3)"},
      {R"({"id": "3f2b8c1e-9a4d-4e7b-8c21-5d6f7a8b9c0z"})",
       R"(json: field "id" must be a UUID: invalid UUID format)"},
      {R"({"id": 5})", R"(json: field "id" must be a UUID string)"},
      {R"({"metadata": [1]})", R"(json: field "metadata" must be an object)"},
      {R"({"tags": "a"})", R"(json: field "tags" must be an array)"},
      {R"({"tags": ["a", 1]})", R"(json: field "tags[1]" must be a string)"},
      {R"({"ids": ["x"]})", R"(json: field "ids[0]" must be a UUID: invalid UUID length: 1)"},
      {R"({"items": {}})", R"(json: field "items" must be an array)"},
      {R"({"items": [{}, 3]})", R"(json: field "items[1]" must be an object)"},
      {R"({"items": [{"quantity": 1}, {"quantity": 2}, {"quantity": 2.5}]})",
       R"(json: field "items[2].quantity" must be an integer)"},
      {R"({"items": [{"modifiers": [{"name": "a"}, {"name": false}]}]})",
       R"(json: field "items[0].modifiers[1].name" must be a string)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Record rec;
    Status s = ReadRecord(nlohmann::json::parse(c.body), rec);
    ASSERT_FALSE(s.has_value());
    EXPECT_EQ(s.error().message, c.failure);
    EXPECT_EQ(s.error().kind, ErrorKind::kValidation);
  }
}

// name and count are both wrong, and only name is reported. amount is valid yet stays empty, which
// shows that reads after a failure do nothing.
TEST(BindingObjectReader, KeepsTheFirstFailureAndStopsReading) {
  auto body = nlohmann::json::parse(R"({"name": 1, "count": "x", "amount": 2})");
  Record rec;
  Status s = ReadRecord(body, rec);
  EXPECT_EQ(FailureText(s), R"(json: field "name" must be a string)");
  EXPECT_FALSE(rec.amount.has_value());
}

// ---- query string ----

http::Request RequestWithQuery(std::multimap<std::string, std::string> query) {
  // Only the query is filled in; the other parts of the request keep their defaults.
  http::Request req;
  req.query = std::move(query);
  return req;
}

TEST(BindingQueryBool, AcceptsExactlyTheBooleanWords) {
  struct Case {
    std::string value;
    std::optional<bool> want;
  };
  // Case is matched whole: "true", "TRUE" and "True" pass but "tRUE" does not, and spaces are not
  // trimmed. Other words read the same as a missing parameter, so the caller cannot tell the two
  // apart.
  const std::vector<Case> cases = {
      {"1", true},           {"t", true},          {"T", true},
      {"TRUE", true},        {"true", true},       {"True", true},
      {"0", false},          {"f", false},         {"F", false},
      {"FALSE", false},      {"false", false},     {"False", false},
      {"yes", std::nullopt}, {"no", std::nullopt}, {"tRUE", std::nullopt},
      {"", std::nullopt},    {"2", std::nullopt},  {" true", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(QueryBool(RequestWithQuery({{"is_active", c.value}}), "is_active"), c.want);
  }
  EXPECT_EQ(QueryBool(RequestWithQuery({}), "is_active"), std::nullopt);
}

TEST(BindingQueryInt, UnparsableValuesKeepTheDefault) {
  struct Case {
    std::string value;
    int64_t want;
  };
  // No parsable input here equals the default 1, so a 1 in the result always means a fallback. A
  // number too large for int64_t falls back as well instead of being clamped, while the maximum
  // itself is accepted. One leading sign is allowed, two are not.
  const std::vector<Case> cases = {
      {"5", 5},
      {"-3", -3},
      {"+7", 7},
      {"0", 0},
      {"abc", 1},
      {"", 1},
      {"5x", 1},
      {"1.5", 1},
      {" 5", 1},
      {"+-5", 1},
      {"-", 1},
      {"99999999999999999999", 1},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(QueryInt(RequestWithQuery({{"page", c.value}}), "page", 1), c.want);
  }
  EXPECT_EQ(QueryInt(RequestWithQuery({}), "page", 10), 10);
}

// Missing and empty parameters still give the default; the strict form differs only for text that
// is present but not an integer, which becomes an error naming the field.
TEST(BindingQueryInt, StrictFormRefusesNonIntegers) {
  EXPECT_EQ(QueryIntStrict(RequestWithQuery({}), "page", 1), 1);
  EXPECT_EQ(QueryIntStrict(RequestWithQuery({{"page", ""}}), "page", 1), 1);
  EXPECT_EQ(QueryIntStrict(RequestWithQuery({{"page", "12"}}), "page", 1), 12);
  auto bad = QueryIntStrict(RequestWithQuery({{"page", "abc"}}), "page", 1);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message, R"(query: field "page" must be an integer)");
}

// An empty value counts as given for QueryString but as nothing for QueryUuid. Strings come back
// byte for byte, with the UTF-8 bytes and the percent sign untouched.
TEST(BindingQueryUuidAndString, InvalidUuidIsIgnored) {
  auto req = RequestWithQuery({{"outlet_id", "3F2B8C1E-9A4D-4E7B-8C21-5D6F7A8B9C0D"},
                               {"bad", "abc"},
                               {"empty", ""},
                               {"search", "caf\xc3\xa9 %"}});
  auto id = QueryUuid(req, "outlet_id");
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(id->ToString(), kId);
  EXPECT_EQ(QueryUuid(req, "bad"), std::nullopt);
  EXPECT_EQ(QueryUuid(req, "empty"), std::nullopt);
  EXPECT_EQ(QueryUuid(req, "missing"), std::nullopt);
  EXPECT_EQ(QueryString(req, "search"), "caf\xc3\xa9 %");
  EXPECT_EQ(QueryString(req, "empty"), "");
  EXPECT_EQ(QueryString(req, "missing"), std::nullopt);
}

// ---- paging ----

TEST(PagingNormalize, BringsPageAndLimitIntoRange) {
  struct Case {
    int64_t page, limit, want_page, want_limit;
  };
  // A page below 1 becomes 1. A limit below 1 becomes 10 and one above 100 becomes 100, so 101 is
  // the first value that gets cut.
  const std::vector<Case> cases = {
      {1, 10, 1, 10},   {0, 0, 1, 10}, {-5, -1, 1, 10},      {3, 100, 3, 100},
      {3, 101, 3, 100}, {2, 1, 2, 1},  {7, 1000000, 7, 100},
  };
  for (const Case& c : cases) {
    Paging p = NormalizePaging(c.page, c.limit);
    EXPECT_EQ(p.page, c.want_page) << c.page << "," << c.limit;
    EXPECT_EQ(p.limit, c.want_limit) << c.page << "," << c.limit;
  }
}

TEST(PagingOffset, IsPageMinusOneTimesLimit) {
  // Page 3 with 25 rows to a page skips the 50 rows of the first two pages.
  EXPECT_EQ((Paging{1, 10}).Offset(), 0);
  EXPECT_EQ((Paging{2, 10}).Offset(), 10);
  EXPECT_EQ((Paging{3, 25}).Offset(), 50);
  // A page number from the query string can be absurdly large; the offset saturates.
  EXPECT_EQ((Paging{std::numeric_limits<int64_t>::max(), 100}).Offset(),
            std::numeric_limits<int64_t>::max());
  // NormalizePaging sets no upper bound on the page, so a normalised value can still overflow the
  // multiplication and Offset has to handle it.
  EXPECT_EQ(NormalizePaging(std::numeric_limits<int64_t>::max(), 50).Offset(),
            std::numeric_limits<int64_t>::max());
}

// A partly filled last page counts in full: 11 rows at 10 to a page need 2 pages. A limit of zero
// or less gives 0 pages instead of a division by zero.
TEST(PagingTotalPages, RoundsUp) {
  struct Case {
    int64_t count, limit, want;
  };
  // The last row rules out rounding up by adding limit - 1 first, as that sum would overflow. The
  // maximum is odd, so half of it rounded down plus 1 is the right answer.
  const std::vector<Case> cases = {
      {0, 10, 0},
      {1, 10, 1},
      {10, 10, 1},
      {11, 10, 2},
      {100, 100, 1},
      {101, 100, 2},
      {5, 0, 0},
      {5, -1, 0},
      {7, 1, 7},
      {std::numeric_limits<int64_t>::max(), 2, std::numeric_limits<int64_t>::max() / 2 + 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TotalPages(c.count, c.limit), c.want) << c.count << "/" << c.limit;
  }
}

}  // namespace
}  // namespace korvel::binding
