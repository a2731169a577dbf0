/*
 * Pins how declared rule strings such as "required,min=1" are applied to the values given to a
 * RuleChecker, and the report that results. Most tests declare a RecordRules, run calls on a fresh
 * checker through Check, and compare the text from Finish with lines built by Line. RunFieldCases
 * does this for tables that vary a single field. The calls supply the values and set the order of
 * the report, while the declaration supplies the rules; required_if also depends on siblings
 * recorded by earlier calls. Death tests cover declarations that abort on construction or when a
 * rule meets a value kind it cannot check.
 */
#include "internal/validator/rule_checker.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "internal/util/fields.h"
#include "internal/util/uuid.h"

namespace korvel::validator {
namespace {

using Apply = std::function<void(RuleChecker&)>;

// Takes the full key apart from the field name, because for list elements they differ: the key may
// be "Root.Middles[1].Leaves[0].Name" while the field is just "Name".
std::string Line(const std::string& key, const std::string& field, const std::string& tag) {
  return "Key: '" + key + "' Error:Field validation for '" + field + "' failed on the '" + tag +
         "' tag";
}

// Uses a new checker for each call, so failures and recorded siblings do not carry over between
// cases. Returns "" when Finish reports success; otherwise the error must be of the validation
// kind and its message is returned.
std::string Check(const RecordRules& rules, const Apply& apply) {
  RuleChecker c(rules);
  apply(c);
  Status s = c.Finish();
  if (s) return "";
  EXPECT_EQ(s.error().kind, ErrorKind::kValidation);
  return s.error().message;
}

struct Case {
  std::string name;
  Apply apply;
  std::string failed_tag;  // "" when the field passes
};

// Runs cases that each check one field `field` of `rules`.
void RunFieldCases(const RecordRules& rules, const std::string& field,
                   const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected key is the record name, a dot and the field, for example "R.Code" for rules
    // declared as "R".
    std::string want =
        c.failed_tag.empty() ? "" : Line(rules.Record() + "." + field, field, c.failed_tag);
    EXPECT_EQ(Check(rules, c.apply), want);
  }
}

// A fixed id that must parse to a non-nil value, since the cases that expect required to pass
// depend on it.
const util::Uuid kSomeId = util::Uuid::ParseOrNil("3f2b8c1e-9a4d-4e7b-8c21-5d6f7a8b9c0d");

TEST(RuleCheckerRequired, FailsOnTheZeroValueOfEveryKind) {
  // One rule is enough for the whole table, because the kind of value is chosen by the method
  // called and not by the declaration.
  static const RecordRules kRules{"R", {{"F", "required"}}};
  // Required looks at the value even when an optional is present: a present 0, "" or nil id fails
  // like an absent one. Being non-zero is all it asks, so -1 and a single space pass. JSON null
  // fails but an empty object passes. For lists the last argument says whether the list was given,
  // and that decides, not the element count.
  const std::vector<Case> cases = {
      {"text empty", [](RuleChecker& c) { c.Text("F", std::string()); }, "required"},
      {"text absent", [](RuleChecker& c) { c.Text("F", std::optional<std::string>()); },
       "required"},
      {"text present empty", [](RuleChecker& c) { c.Text("F", std::optional<std::string>("")); },
       "required"},
      {"text given", [](RuleChecker& c) { c.Text("F", "a"); }, ""},
      {"text blank is not empty", [](RuleChecker& c) { c.Text("F", " "); }, ""},
      {"double zero", [](RuleChecker& c) { c.Number("F", 0.0); }, "required"},
      {"double given", [](RuleChecker& c) { c.Number("F", 0.01); }, ""},
      {"double absent", [](RuleChecker& c) { c.Number("F", std::optional<double>()); }, "required"},
      {"int zero", [](RuleChecker& c) { c.Number("F", int64_t{0}); }, "required"},
      {"int negative", [](RuleChecker& c) { c.Number("F", int64_t{-1}); }, ""},
      {"int present zero", [](RuleChecker& c) { c.Number("F", std::optional<int64_t>(0)); },
       "required"},
      {"bool false", [](RuleChecker& c) { c.Bool("F", false); }, "required"},
      {"bool true", [](RuleChecker& c) { c.Bool("F", true); }, ""},
      {"bool absent", [](RuleChecker& c) { c.Bool("F", std::optional<bool>()); }, "required"},
      {"uuid nil", [](RuleChecker& c) { c.Uuid("F", util::Uuid()); }, "required"},
      {"uuid absent", [](RuleChecker& c) { c.Uuid("F", std::optional<util::Uuid>()); }, "required"},
      {"uuid present nil",
       [](RuleChecker& c) { c.Uuid("F", std::optional<util::Uuid>(util::Uuid())); }, "required"},
      {"uuid given", [](RuleChecker& c) { c.Uuid("F", kSomeId); }, ""},
      {"object null", [](RuleChecker& c) { c.Object("F", nlohmann::json()); }, "required"},
      {"object absent", [](RuleChecker& c) { c.Object("F", std::optional<nlohmann::json>()); },
       "required"},
      {"object empty", [](RuleChecker& c) { c.Object("F", nlohmann::json::object()); }, ""},
      {"list not given", [](RuleChecker& c) { c.List("F", 0, false); }, "required"},
      // "[]" was given: required passes; lists that need elements say min=1.
      {"list given empty", [](RuleChecker& c) { c.List("F", 0, true); }, ""},
  };
  RunFieldCases(kRules, "F", cases);
}

TEST(RuleCheckerLength, CountsCharactersNotBytes) {
  // Name and Code have neither required nor omitempty, so a plain empty string reaches the length
  // rules and fails min.
  static const RecordRules kRules{"R", {{"Name", "min=2,max=3"}, {"Code", "len=3"}}};
  // Byte counts would give other results here: one two-byte character would satisfy min=2, while
  // three CJK characters (nine bytes) and two emoji (eight bytes) would break max=3.
  RunFieldCases(
      kRules, "Name",
      {
          {"one two-byte character", [](RuleChecker& c) { c.Text("Name", "\xc3\xa9"); }, "min"},
          {"two ascii", [](RuleChecker& c) { c.Text("Name", "ab"); }, ""},
          {"three CJK characters, nine bytes",
           [](RuleChecker& c) { c.Text("Name", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"); }, ""},
          {"four ascii", [](RuleChecker& c) { c.Text("Name", "abcd"); }, "max"},
          {"two emoji, eight bytes",
           [](RuleChecker& c) { c.Text("Name", "\xf0\x9f\x98\x80\xf0\x9f\x98\x80"); }, ""},
          {"empty", [](RuleChecker& c) { c.Text("Name", ""); }, "min"},
      });
  // The len rule needs an exact count: two and four letters both fail, and three euro signs pass
  // although they take nine bytes.
  RunFieldCases(
      kRules, "Code",
      {
          {"three euro signs",
           [](RuleChecker& c) { c.Text("Code", "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"); }, ""},
          {"USD", [](RuleChecker& c) { c.Text("Code", "USD"); }, ""},
          {"two letters", [](RuleChecker& c) { c.Text("Code", "US"); }, "len"},
          {"four letters", [](RuleChecker& c) { c.Text("Code", "USDX"); }, "len"},
      });
}

TEST(RuleCheckerNumbers, CompareTheValue) {
  // On numbers min and max bound the value itself, where on text they bound the length. The limits
  // of min, max, gte and lte are inclusive, while gt and lt exclude theirs.
  static const RecordRules kRules{"R",
                                  {{"Min", "min=0"},
                                   {"Max", "max=1"},
                                   {"Gt", "gt=0"},
                                   {"Gte", "gte=1"},
                                   {"Lt", "lt=10"},
                                   {"Lte", "lte=10"},
                                   {"OneOf", "oneof=1 2 3"}}};
  struct NumberCase {
    std::string field;
    double value;
    std::string failed_tag;
  };
  // Each bound is tried at the limit and beside it. The value 2.5 must fail "oneof=1 2 3", which
  // shows that fractions are not cut to 2 before the comparison.
  const std::vector<NumberCase> cases = {
      {"Min", 0, ""},   {"Min", -0.01, "min"},   {"Max", 1, ""},        {"Max", 1.0001, "max"},
      {"Gt", 0, "gt"},  {"Gt", 0.001, ""},       {"Gte", 1, ""},        {"Gte", 0.99, "gte"},
      {"Lt", 10, "lt"}, {"Lt", 9.5, ""},         {"Lte", 10, ""},       {"Lte", 10.5, "lte"},
      {"OneOf", 2, ""}, {"OneOf", 2.5, "oneof"}, {"OneOf", 4, "oneof"},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.field + " " + std::to_string(c.value));
    std::string want = c.failed_tag.empty() ? "" : Line("R." + c.field, c.field, c.failed_tag);
    EXPECT_EQ(Check(kRules, [&](RuleChecker& r) { r.Number(c.field, c.value); }), want);
  }
  // Integers compare exactly, also beyond the range where doubles are exact.
  static const RecordRules kBig{"R", {{"N", "max=9007199254740992"}}};
  // The limit is 2^53. The value 2^53 + 1 has no exact double and would round down to the limit
  // and pass, so an expected failure proves the comparison is done on integers.
  EXPECT_EQ(Check(kBig, [](RuleChecker& r) { r.Number("N", int64_t{9007199254740993}); }),
            Line("R.N", "N", "max"));
  // An integer is also matched against the words of oneof, here 3 against "3".
  EXPECT_EQ(Check(kRules, [](RuleChecker& r) { r.Number("OneOf", 3); }), "");
}

TEST(RuleCheckerLists, CountElements) {
  // Items and Tags treat a missing list differently: required reports it, while omitempty skips
  // it. Once a list is given, even an empty one, both go on to min=1 and count its elements.
  static const RecordRules kRules{"R",
                                  {{"Items", "required,min=1,max=2"}, {"Tags", "omitempty,min=1"}}};
  RunFieldCases(kRules, "Items",
                {
                    {"not given", [](RuleChecker& c) { c.List("Items", 0, false); }, "required"},
                    {"empty", [](RuleChecker& c) { c.List("Items", 0, true); }, "min"},
                    {"one", [](RuleChecker& c) { c.List("Items", 1, true); }, ""},
                    {"three", [](RuleChecker& c) { c.List("Items", 3, true); }, "max"},
                });
  RunFieldCases(kRules, "Tags",
                {
                    {"not given", [](RuleChecker& c) { c.List("Tags", 0, false); }, ""},
                    {"given empty", [](RuleChecker& c) { c.List("Tags", 0, true); }, "min"},
                });
}

TEST(RuleCheckerOneOf, TextMustEqualOneWord) {
  // The words after "oneof=" are separated by spaces, so a value that itself holds a space, such
  // as "cash card", matches none of them.
  static const RecordRules kRules{"R",
                                  {{"Type", "required,oneof=cash card digital_wallet qr edc"},
                                   {"Kind", "omitempty,oneof=cash card"}}};
  RunFieldCases(
      kRules, "Type",
      {
          {"cash", [](RuleChecker& c) { c.Text("Type", "cash"); }, ""},
          {"digital_wallet", [](RuleChecker& c) { c.Text("Type", "digital_wallet"); }, ""},
          {"case matters", [](RuleChecker& c) { c.Text("Type", "Cash"); }, "oneof"},
          {"no partial words", [](RuleChecker& c) { c.Text("Type", "cas"); }, "oneof"},
          {"no two words", [](RuleChecker& c) { c.Text("Type", "cash card"); }, "oneof"},
          {"empty is required first", [](RuleChecker& c) { c.Text("Type", ""); }, "required"},
      });
  // Under omitempty a plain "" counts as empty and is skipped, but an optional holding "" was sent
  // by the caller and must match a word.
  RunFieldCases(
      kRules, "Kind",
      {
          {"absent", [](RuleChecker& c) { c.Text("Kind", std::optional<std::string>()); }, ""},
          // An update that sends "type": "" is refused by the list of values.
          {"present empty", [](RuleChecker& c) { c.Text("Kind", std::optional<std::string>("")); },
           "oneof"},
          {"plain empty is skipped", [](RuleChecker& c) { c.Text("Kind", ""); }, ""},
      });
}

TEST(RuleCheckerEmail, MatchesTheEmailPattern) {
  struct EmailCase {
    std::string text;
    bool valid;
  };
  // The table is used twice, for IsValidEmail directly and for the email rule, so both must agree.
  // A domain without a dot is accepted; labels that are empty or that begin or end with a hyphen
  // are not. The row ending in a newline requires the pattern to cover the whole text.
  const std::vector<EmailCase> cases = {
      {"Ann@example.com", true},
      {"a.b+tag@sub.example.co", true},
      {"o'brien!#$%&*/=?^_`{|}~-@x-y.io", true},
      {"ann@localhost", true},
      {"ann@", false},
      {"@x.com", false},
      {"ann example.com", false},
      {"ann@example .com", false},
      {"", false},
      {"ann@@example.com", false},
      {"ann@-example.com", false},
      {"ann@example-.com", false},
      {"ann@example..com", false},
      {"ann@example.com.", false},
      {"ann@exa_mple.com", false},
      {"\xc3\xa5nn@example.com", false},
      {"ann@example.com\n", false},
  };
  static const RecordRules kRules{"R", {{"Email", "omitempty,email"}}};
  for (const EmailCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsValidEmail(c.text), c.valid);
    std::string want = c.valid ? "" : Line("R.Email", "Email", "email");
    // Wrapped in an optional so that the empty row reaches the pattern; as a plain string
    // omitempty would skip it and the expected email line would be missing.
    EXPECT_EQ(Check(kRules, [&](RuleChecker& r) { r.Text("Email", std::optional(c.text)); }), want);
  }
  // A plain empty text is empty for omitempty and skips the pattern.
  EXPECT_EQ(Check(kRules, [](RuleChecker& r) { r.Text("Email", ""); }), "");
}

TEST(RuleCheckerE164, MatchesPlusAndSevenToFifteenDigits) {
  struct PhoneCase {
    std::string text;
    bool valid;
  };
  // The plus sign is not counted: "+1234567" has seven digits and passes, "+123456" has six and
  // fails, and sixteen digits are one too many. A leading zero is accepted, while spaces, hyphens
  // and trailing letters are not.
  const std::vector<PhoneCase> cases = {
      {"+14155552671", true},
      {"+1234567", true},
      {"+0123456789", true},
      {"+123456789012345", true},
      {"+1234567890123456", false},
      {"+123456", false},
      {"14155552671", false},
      {"+1 415 555 2671", false},
      {"+1-415-555-2671", false},
      {"", false},
      {"+", false},
      {"+14155552671x", false},
  };
  static const RecordRules kRules{"R", {{"PhoneNumber", "omitempty,e164"}}};
  for (const PhoneCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsValidE164(c.text), c.valid);
    std::string want = c.valid ? "" : Line("R.PhoneNumber", "PhoneNumber", "e164");
    // As with the email cases, the optional makes "" a present value, so it is refused instead of
    // being skipped by omitempty.
    EXPECT_EQ(Check(kRules, [&](RuleChecker& r) { r.Text("PhoneNumber", std::optional(c.text)); }),
              want);
  }
}

TEST(RuleCheckerRequiredIf, RequiresTheFieldWhenTheSiblingMatches) {
  // Items is required only when Type equals the word ITEM exactly.
  static const RecordRules kVoid{
      "VoidOrderRequest",
      {{"Type", "required,oneof=ALL ITEM"}, {"Items", "required_if=Type ITEM,dive"}}};
  const std::string items_line = Line("VoidOrderRequest.Items", "Items", "required_if");
  struct VoidCase {
    std::string name;
    std::optional<std::string> type;
    bool items_present;
    std::string want;
  };
  // A given but empty list satisfies required_if, as it does required. With "item" or no type at
  // all, only the Type line is expected: neither equals ITEM, so the missing list is no second
  // failure.
  const std::vector<VoidCase> cases = {
      {"ITEM without items", "ITEM", false, items_line},
      {"ITEM with an empty list", "ITEM", true, ""},
      {"ALL without items", "ALL", false, ""},
      {"other case of the word", "item", false, Line("VoidOrderRequest.Type", "Type", "oneof")},
      {"no type", std::nullopt, false, Line("VoidOrderRequest.Type", "Type", "required")},
  };
  for (const VoidCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Check(kVoid,
                    [&](RuleChecker& r) {
                      // Type has to be checked before Items, because this call is what records it
                      // as a sibling for required_if.
                      r.Text("Type", c.type);
                      r.List("Items", 0, c.items_present);
                    }),
              c.want);
  }

  // Siblings recorded without a check, other kinds of sibling, and several conditions.
  static const RecordRules kRules{"R",
                                  {{"A", "required_if=Method card"},
                                   {"B", "required_if=Count 2"},
                                   {"C", "required_if=Flag true"},
                                   {"D", "required_if=Method card Count 2"}}};
  // Wraps a setup step that records siblings, then checks A to D with empty text, so whichever
  // condition holds shows up as a failing line. The setup runs first because siblings must be
  // known by the time a field is checked. It is captured by value since the returned lambda
  // outlives this call.
  auto with = [](auto setup) {
    return [setup](RuleChecker& r) {
      setup(r);
      r.Text("A", "").Text("B", "").Text("C", "").Text("D", "");
    };
  };
  // D also names Method but stays silent here, because each of its pairs must match and Count has
  // not been recorded.
  EXPECT_EQ(Check(kRules, with([](RuleChecker& r) { r.Sibling("Method", "card"); })),
            Line("R.A", "A", "required_if"));
  // The integer 2 matches the word "2" in the rule; D again lacks its other condition.
  EXPECT_EQ(Check(kRules, with([](RuleChecker& r) { r.Sibling("Count", int64_t{2}); })),
            Line("R.B", "B", "required_if"));
  // A boolean sibling is compared with the word "true".
  EXPECT_EQ(Check(kRules, with([](RuleChecker& r) { r.Sibling("Flag", true); })),
            Line("R.C", "C", "required_if"));
  // The double 2.0 matches "2" as the integer did. With both siblings recorded, D's two conditions
  // hold and its line joins those of A and B.
  EXPECT_EQ(Check(kRules,
                  with([](RuleChecker& r) { r.Sibling("Method", "card").Sibling("Count", 2.0); })),
            Line("R.A", "A", "required_if") + "\n" + Line("R.B", "B", "required_if") + "\n" +
                Line("R.D", "D", "required_if"));
  // The siblings are all recorded but with other values, so no condition holds and the empty
  // fields pass.
  EXPECT_EQ(Check(kRules, with([](RuleChecker& r) {
                    r.Sibling("Method", "cash").Sibling("Count", 3).Sibling("Flag", false);
                  })),
            "");
  // An absent optional recorded as a sibling matches no value.
  EXPECT_EQ(Check(kRules,
                  with([](RuleChecker& r) { r.Sibling("Method", std::optional<std::string>()); })),
            "");
  // The sibling is seen only once recorded: an unrecorded sibling never matches.
  EXPECT_EQ(Check(kRules, with([](RuleChecker&) {})), "");
  // A field checked earlier is a sibling too.
  static const RecordRules kChecked{"R",
                                    {{"Method", "required"}, {"A", "required_if=Method card"}}};
  // Text both checks Method and records it, so no separate Sibling call is needed before A.
  EXPECT_EQ(Check(kChecked, [](RuleChecker& r) { r.Text("Method", "card").Text("A", ""); }),
            Line("R.A", "A", "required_if"));
  EXPECT_EQ(Check(kChecked, [](RuleChecker& r) { r.Text("Method", "card").Text("A", "x"); }), "");
}

TEST(RuleCheckerOmitEmpty, SkipsOnlyEmptyValues) {
  // Text and Num show omitempty before a value rule; Plain has a value rule alone, to show what
  // absence means without omitempty.
  static const RecordRules kRules{
      "R", {{"Text", "omitempty,min=3"}, {"Num", "omitempty,min=1"}, {"Plain", "max=3"}}};
  // An optional that holds "" is present and so fails min=3, while a plain "" is skipped. Only
  // absence counts as empty for an optional.
  RunFieldCases(
      kRules, "Text",
      {
          {"absent", [](RuleChecker& c) { c.Text("Text", std::optional<std::string>()); }, ""},
          {"plain empty", [](RuleChecker& c) { c.Text("Text", ""); }, ""},
          {"present empty", [](RuleChecker& c) { c.Text("Text", std::optional<std::string>("")); },
           "min"},
          {"present short",
           [](RuleChecker& c) { c.Text("Text", std::optional<std::string>("ab")); }, "min"},
          {"present long enough",
           [](RuleChecker& c) { c.Text("Text", std::optional<std::string>("abc")); }, ""},
      });
  // The same split holds for numbers: a plain 0 is skipped, a present 0 fails min=1, and a plain
  // -1 is not the zero value, so it is checked and fails.
  RunFieldCases(
      kRules, "Num",
      {
          {"absent", [](RuleChecker& c) { c.Number("Num", std::optional<int64_t>()); }, ""},
          {"plain zero", [](RuleChecker& c) { c.Number("Num", int64_t{0}); }, ""},
          {"present zero", [](RuleChecker& c) { c.Number("Num", std::optional<int64_t>(0)); },
           "min"},
          {"plain negative", [](RuleChecker& c) { c.Number("Num", int64_t{-1}); }, "min"},
      });
  // Without omitempty an absent optional is still not checked by value rules.
  RunFieldCases(
      kRules, "Plain",
      {
          {"absent", [](RuleChecker& c) { c.Text("Plain", std::optional<std::string>()); }, ""},
          {"too long", [](RuleChecker& c) { c.Text("Plain", "abcd"); }, "max"},
      });
}

TEST(RuleCheckerUuid, TextMustBeCanonical) {
  // The rule applies to text fields that carry an id, unlike the Uuid method, which takes a parsed
  // value. An empty plain text is skipped by omitempty.
  static const RecordRules kRules{"R", {{"Ref", "omitempty,uuid"}}};
  RunFieldCases(kRules, "Ref",
                {
                    {"canonical", [](RuleChecker& c) { c.Text("Ref", kSomeId.ToString()); }, ""},
                    {"not a uuid", [](RuleChecker& c) { c.Text("Ref", "abc"); }, "uuid"},
                    {"empty", [](RuleChecker& c) { c.Text("Ref", ""); }, ""},
                });
}

// Rules for one list element. This record name does not appear in reports, since element keys are
// built from the path of the enclosing list.
const RecordRules kAllocationRules{"CreatePaymentOrderItemRequest",
                                   {{"OrderItemID", "required"}, {"Amount", "required,min=0"}}};
// The dive rule comes last, after the rules for the list itself, and makes the checker go into the
// elements. SplitNumber is declared but CheckPayment makes no call for it, and no line for it is
// expected.
const RecordRules kPaymentRules{"CreatePaymentRequest",
                                {{"OrderID", "required"},
                                 {"Amount", "required,min=0"},
                                 {"SplitNumber", "omitempty,min=1"},
                                 {"PaymentOrderItems", "omitempty,max=3,dive"}}};

struct Allocation {
  util::Uuid order_item_id;
  double amount = 0;
};

// Checks a payment whose own id and amount are valid, so a reported line can only come from the
// list. The present flag is passed apart from the size, because an empty vector cannot tell a
// missing list from an empty one.
std::string CheckPayment(const std::vector<Allocation>& items, bool present) {
  return Check(kPaymentRules, [&](RuleChecker& c) {
    c.Uuid("OrderID", kSomeId).Number("Amount", 10.0);
    // The callback runs for an element index and gets a checker for that element, on which it
    // makes ordinary calls under kAllocationRules.
    c.List("PaymentOrderItems", items.size(), present, kAllocationRules,
           [&](size_t i, RuleChecker& e) {
             e.Uuid("OrderItemID", items[i].order_item_id).Number("Amount", items[i].amount);
           });
  });
}

TEST(RuleCheckerDive, ChecksEachElementWithItsIndexInTheKey) {
  // Element 0 is valid. Element 1 has amount 0, the zero value, so required fails before min=0 is
  // tried. Element 2 has a nil id and amount -1, which passes required but fails min, so it gives
  // two lines.
  EXPECT_EQ(
      CheckPayment({{kSomeId, 4}, {kSomeId, 0}, {util::Uuid(), -1}}, true),
      Line("CreatePaymentRequest.PaymentOrderItems[1].Amount", "Amount", "required") + "\n" +
          Line("CreatePaymentRequest.PaymentOrderItems[2].OrderItemID", "OrderItemID", "required") +
          "\n" + Line("CreatePaymentRequest.PaymentOrderItems[2].Amount", "Amount", "min"));
  EXPECT_EQ(CheckPayment({{kSomeId, 4}, {kSomeId, 6}}, true), "");
  // A missing list is skipped by omitempty, and there are no elements to visit.
  EXPECT_EQ(CheckPayment({}, false), "");
  // When the list fails its own rule its elements are not looked at.
  EXPECT_EQ(CheckPayment({{util::Uuid(), 0}, {kSomeId, 1}, {kSomeId, 1}, {kSomeId, 1}}, true),
            Line("CreatePaymentRequest.PaymentOrderItems", "PaymentOrderItems", "max"));
}

TEST(RuleCheckerDive, NestedListsCarryEveryIndex) {
  static const RecordRules kLeaf{"Leaf", {{"Name", "required"}}};
  static const RecordRules kMiddle{"Middle", {{"Leaves", "dive"}}};
  static const RecordRules kRoot{"Root", {{"Middles", "dive"}}};
  std::string got = Check(kRoot, [](RuleChecker& c) {
    // Each level hands its own index to its callback. The outer index is captured by the inner
    // lambda so that just one leaf, the first under the second middle, gets an empty name.
    c.List("Middles", 2, true, kMiddle, [](size_t i, RuleChecker& m) {
      m.List("Leaves", 2, true, kLeaf,
             [i](size_t j, RuleChecker& l) { l.Text("Name", i == 1 && j == 0 ? "" : "x"); });
    });
  });
  EXPECT_EQ(got, Line("Root.Middles[1].Leaves[0].Name", "Name", "required"));
}

TEST(RuleCheckerReport, OneLinePerFailingFieldInCallOrder) {
  static const RecordRules kRules{"CreatePaymentMethodRequest",
                                  {{"OrganizationID", "required"},
                                   {"Name", "required,min=1,max=100"},
                                   {"Type", "required,oneof=cash card digital_wallet qr edc"},
                                   {"Processor", "omitempty,max=100"}}};
  std::optional<std::string> absent;
  // Calls can be chained because each returns the checker. The field "Undeclared" has no rules, so
  // its empty text adds no line.
  std::string got = Check(kRules, [&](RuleChecker& c) {
    c.Uuid("OrganizationID", util::Uuid())
        .Text("Name", absent)
        .Text("Type", "cheque")
        .Text("Processor", std::string(101, 'p'))
        .Text("Undeclared", "");
  });
  EXPECT_EQ(got,
            "Key: 'CreatePaymentMethodRequest.OrganizationID' Error:Field validation for "
            "'OrganizationID' failed on the 'required' tag\n"
            "Key: 'CreatePaymentMethodRequest.Name' Error:Field validation for 'Name' failed on "
            "the 'required' tag\n"
            "Key: 'CreatePaymentMethodRequest.Type' Error:Field validation for 'Type' failed on "
            "the 'oneof' tag\n"
            "Key: 'CreatePaymentMethodRequest.Processor' Error:Field validation for 'Processor' "
            "failed on the 'max' tag");
  // Lines follow the calls, not the declaration.
  EXPECT_EQ(Check(kRules, [](RuleChecker& c) { c.Text("Type", "x").Text("Name", ""); }),
            Line("CreatePaymentMethodRequest.Type", "Type", "oneof") + "\n" +
                Line("CreatePaymentMethodRequest.Name", "Name", "required"));
  // Only the first failing rule of a field is reported.
  static const RecordRules kFirst{"R", {{"Email", "min=5,email"}}};
  // "a@b" has three characters and stops at min=5; "abcdef" has six, passes min and goes on to
  // fail the email rule.
  EXPECT_EQ(Check(kFirst, [](RuleChecker& c) { c.Text("Email", "a@b"); }),
            Line("R.Email", "Email", "min"));
  EXPECT_EQ(Check(kFirst, [](RuleChecker& c) { c.Text("Email", "abcdef"); }),
            Line("R.Email", "Email", "email"));
}

TEST(RuleCheckerDeathTest, MisdeclaredRulesAbort) {
  // The threadsafe style runs each death test in a newly started copy of the test program instead
  // of only forking, which matters when other threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Pairs of a rule string and a pattern that the abort message must match. A trailing comma
  // counts as an empty rule, required_if needs a field and a value for each condition, and nothing
  // may follow dive, since later rules would seem to apply to the elements.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"required,,min=1", "empty rule"},
      {"required,", "empty rule"},
      {"requird", "unknown rule"},
      {"min=abc", "needs a number"},
      {"max", "needs a number"},
      {"oneof=", "needs values"},
      {"required_if=Type", "pairs"},
      {"required=1", "takes no value"},
      {"dive,required", "dive must be the last rule"},
  };
  for (const auto& [rules, message] : bad) {
    SCOPED_TRACE(rules);
    // The record is built inside the macro, so the abort ends the child process and the loop goes
    // on to the next string.
    EXPECT_DEATH(RecordRules("R", {{"F", rules}}), message);
  }
  // Two entries for one field abort instead of being merged or having one replace the other.
  EXPECT_DEATH(RecordRules("R", {{"F", "required"}, {"F", "min=1"}}), "declared twice");
  // These rules are well formed, so construction succeeds. The mismatch shows only when a value
  // arrives, because a declaration does not state the field's kind.
  static const RecordRules kRules{"R", {{"Flag", "min=1"}, {"Count", "email"}, {"Name", "dive"}}};
  EXPECT_DEATH(Check(kRules, [](RuleChecker& c) { c.Bool("Flag", true); }),
               "R.Flag: rule \"min\" does not apply to a boolean");
  EXPECT_DEATH(Check(kRules, [](RuleChecker& c) { c.Number("Count", 1); }), "does not apply");
  EXPECT_DEATH(Check(kRules, [](RuleChecker& c) { c.Text("Name", "x"); }), "does not apply");
}

// A request record with a field table, for rules built with its field names.
struct ShiftRequest {
  util::Uuid outlet_id;
  std::string cashier_name;
  std::optional<std::string> note;
  std::string audit_tag;  // a column only, never part of a request body
  // Table of member names that FieldNamesOf reads. Entries made with Both and Key supply names for
  // rules, while those made with Column do not, which is why audit_tag is absent from the expected
  // list.
  static constexpr auto Fields() {
    return std::tuple{
        fields::Both("outlet_id", &ShiftRequest::outlet_id),
        fields::Both("cashier_name", &ShiftRequest::cashier_name),
        fields::Key("note", &ShiftRequest::note),
        fields::Column("audit_tag", &ShiftRequest::audit_tag),
    };
  }
};

TEST(RecordRulesWithFieldNames, NamesFoldCaseAndUnderscores) {
  EXPECT_EQ(FieldNamesOf<ShiftRequest>(),
            (std::vector<std::string>{"outlet_id", "cashier_name", "note"}));
  // The third argument limits rules to the record's own fields. Names match regardless of case and
  // underscores, so "OutletID" finds outlet_id and "CashierName" finds cashier_name.
  static const RecordRules kRules{"ShiftRequest",
                                  {{"OutletID", "required"},
                                   {"CashierName", "required,max=5"},
                                   {"Note", "required_if=CashierName x"}},
                                  FieldNamesOf<ShiftRequest>()};
  EXPECT_EQ(Check(kRules,
                  [](RuleChecker& c) {
                    // Reports keep the spelling used in the rules, not the one in the field table.
                    // CashierName "x" passes and is recorded, which then makes the absent Note
                    // fail its required_if.
                    c.Uuid("OutletID", util::Uuid{}).Text("CashierName", "x");
                    c.Text("Note", std::optional<std::string>{});
                  }),
            Line("ShiftRequest.OutletID", "OutletID", "required") + "\n" +
                Line("ShiftRequest.Note", "Note", "required_if"));
}

TEST(RuleCheckerDeathTest, RulesNamingNoFieldOfTheRecordAbort) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Patterns are regular expressions, so the parentheses around the field list are escaped. Names
  // must match in full: "Cashier" is not accepted for cashier_name. Both conditions of a
  // required_if are looked up, as the last row has a valid first sibling and an unknown second
  // one.
  const std::vector<std::pair<std::vector<FieldRule>, std::string>> bad = {
      {{{"CashierNmae", "required"}},
       "ShiftRequest.CashierNmae: names \"CashierNmae\", which is not a field of the record "
       "\\(outlet_id, cashier_name, note\\)"},
      // A column-only field is no part of a request.
      {{{"AuditTag", "required"}}, "ShiftRequest.AuditTag: names \"AuditTag\""},
      // The sibling of required_if must be a field too.
      {{{"Note", "required_if=Cashier x"}}, "ShiftRequest.Note: names \"Cashier\""},
      {{{"Note", "required_if=CashierName x Outlet y"}}, "ShiftRequest.Note: names \"Outlet\""},
  };
  for (const auto& [rules, message] : bad) {
    SCOPED_TRACE(message);
    // Aborting at construction catches a misspelt name early; without it the rule would sit
    // unused, as calls for a field with no rules report nothing.
    EXPECT_DEATH(RecordRules("ShiftRequest", rules, FieldNamesOf<ShiftRequest>()), message);
  }
}

}  // namespace
}  // namespace korvel::validator
