#pragma once

// The declared-rule checker of request records.
//
// Each request record declares its field rules once, as text, naming each field by its member
// (a field the record does not have does not compile):
//
//   using R = contract::CreatePaymentMethodRequest;
//   static const validator::RecordRules kCreatePaymentMethodRules =
//       validator::RulesFor<R>("CreatePaymentMethodRequest",
//                              {{&R::name, "required,min=1,max=100"},
//                               {&R::type, "required,oneof=cash card digital_wallet qr edc"},
//                               {&R::processor, "omitempty,max=100"}});
//
// The field's name in the checker's lines is its JSON key in upper camel case with the usual
// initialisms kept whole (organization_id -> OrganizationID, image_url -> ImageURL); a record
// without a field table (a query or form record) gives the name with the rule:
// {&R::page, "Page", "min=1"}. The API document reads the same declarations (Fields()).
//
// A RuleChecker applies them to one request, one call per field, in the record's field order:
//
//   validator::RuleChecker c(kCreatePaymentMethodRules);
//   c.Uuid(&R::organization_id, req.organization_id).Text(&R::name, req.name);
//   c.Text(&R::type, req.type).Text(&R::processor, req.processor);
//   Status s = c.Finish();
//
// Finish() fails with one line per failing field, in call order, joined by "\n":
//   Key: 'CreatePaymentMethodRequest.Name' Error:Field validation for 'Name' failed on the
//   'required' tag
// Only the first failing rule of a field is reported. A field without declared rules passes.
//
// Rules (comma separated, applied left to right):
//   required        fails on the zero value (see "Values" below)
//   omitempty       the remaining rules are skipped when the field is empty
//   required_if=F v [F2 v2 ...]  as required, when every named sibling field equals its value
//   min=N, max=N, len=N, gt=N, gte=N, lt=N, lte=N
//                   text: the number of characters (UTF-8 code points, not bytes);
//                   numbers: the value; lists and objects: the number of elements
//   oneof=a b c     text equal to one of the words; numbers equal to one of them as numbers
//   email, e164     text matching IsValidEmail / IsValidE164
//   uuid            text in the canonical UUID form
//   dive            marks a list whose elements are checked by their own record's rules; it is
//                   the last rule of the field
// A malformed rule text, an unknown rule, or a rule on a kind of value it does not apply to
// (min on a boolean, email on a number) is a programming error: the process aborts with a
// message naming the record and field.
//
// A required_if names its sibling by the sibling's checker name ("Type"); rules built with
// RulesFor over a record with a field table refuse, when they are built, a sibling the record
// does not have. Build them once at start.
//
// Values. A plain value (std::string, double, int64_t, bool, Uuid) is never absent: its zero
// value ("", 0, false, the nil UUID) fails `required` and is skipped by `omitempty`, as for a
// record field that a missing JSON key leaves at its zero value. A std::optional is a field that
// may be absent: nullopt fails `required` and is skipped by `omitempty` and by every other rule;
// a present value is checked as it is, so a present "" fails `min=1` rather than being skipped
// by `omitempty`, and a present zero value still fails `required`. Pass `opt.value_or(...)`
// where a present zero value should count as empty.
// Lists pass their element count and whether the key was given: `required` fails only on a list
// that was not given (an empty "[]" passes it; `min=1` refuses it), `omitempty` skips a list
// that was not given. Objects (nlohmann::json): null is absent; an empty object is given.
//
// required_if looks at the sibling values of the same record: every Text, Number, Money, Bool,
// Uuid and List call records its value under its field name, and Sibling() records one for a
// field that is not checked itself. The sibling must be recorded before the field that names it.
// Text compares as written, numbers as numbers, booleans as "true"/"false", UUIDs in canonical
// form, lists by their element count. An absent or unrecorded sibling never matches.

#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "internal/util/error.h"
#include "internal/util/fields.h"
#include "internal/util/uuid.h"

namespace korvel::validator {

// The e-mail pattern of the request rules: a local part of letters, digits and
// .!#$%&'*+/=?^_`{|}~- characters, "@", and domain labels of letters, digits and inner hyphens
// separated by dots.
bool IsValidEmail(std::string_view text);
// E.164 telephone numbers: "+", an optional digit 1 to 9, then 7 to 14 digits.
bool IsValidE164(std::string_view text);

// Numbers the checker takes: integers and floating point, not bool.
template <class T>
concept NumberValue = std::is_arithmetic_v<T> && !std::same_as<T, bool>;

// The identity of a data member (its type and its member pointer), so that the checker's calls
// find the declaration that names the same member.
class MemberId {
 public:
  MemberId() = default;
  template <class C, class M>
  static MemberId Of(M C::*member) {
    static_assert(sizeof(member) <= kSize, "a data member pointer is one word");
    MemberId id;
    id.type_ = &typeid(M C::*);
    std::memcpy(id.bytes_.data(), &member, sizeof member);
    return id;
  }
  bool Empty() const { return type_ == nullptr; }
  friend bool operator==(const MemberId& a, const MemberId& b) {
    return a.type_ != nullptr && b.type_ != nullptr && *a.type_ == *b.type_ && a.bytes_ == b.bytes_;
  }

 private:
  static constexpr size_t kSize = 2 * sizeof(void*);
  const std::type_info* type_ = nullptr;
  std::array<unsigned char, kSize> bytes_{};
};

// One field's declared rules, as written in the record's declaration.
struct FieldRule {
  FieldRule(std::string field_name, std::string rule_text, std::string json_key = {},
            MemberId id = {})
      : field(std::move(field_name)),
        rules(std::move(rule_text)),
        key(std::move(json_key)),
        member(id) {}
  std::string field;  // the name in the checker's lines
  std::string rules;
  std::string key;  // the JSON key, when the record has a field table
  MemberId member;  // empty for rules declared by name alone
};

// "organization_id" -> "OrganizationID": upper camel case, initialisms kept whole.
std::string CheckerName(std::string_view json_key);

// The JSON key of `member` in R's field table; empty when the table does not list it.
template <class R, class C, class M>
std::string_view KeyOf(M C::*member) {
  std::string_view key;
  if constexpr (fields::HasFields<R>) {
    fields::ForEach(R::Fields(), [&](const auto& field) {
      using F = std::remove_cvref_t<decltype(field)>;
      if constexpr (std::is_same_v<typename F::Member, M> &&
                    std::is_base_of_v<typename F::Record, R>) {
        if (static_cast<M R::*>(field.member) == static_cast<M R::*>(member)) key = field.key;
      }
    });
  }
  return key;
}

// One declaration of RulesFor<R>: a member of R (or of a base of R) and its rule text, and for
// a record without a field table the field's name.
template <class R>
struct MemberRule {
  template <class C, class M>
  requires std::is_base_of_v<C, R> MemberRule(M C::*member,
                                              std::string rule_text)  // NOLINT: braced declarations
      : rules(std::move(rule_text)), key(KeyOf<R>(member)), id(MemberId::Of(member)) {
    static_assert(fields::HasFields<R>, "a record without Fields() names each field");
    name = CheckerName(key);
  }
  template <class C, class M>
  requires std::is_base_of_v<C, R> MemberRule(M C::*member, std::string field_name,
                                              std::string rule_text)
      : name(std::move(field_name)), rules(std::move(rule_text)), id(MemberId::Of(member)) {
    static_assert(!fields::HasFields<R>, "the name comes from the record's field table");
  }
  std::string name;
  std::string rules;
  std::string key;
  MemberId id;
};

// The JSON keys of a record's field table (its static Fields()), the names its rules may use.
template <class Record>
std::vector<std::string> FieldNamesOf() {
  std::vector<std::string> names;
  std::apply(
      [&names](const auto&... field) {
        ((field.key.empty() ? void() : void(names.emplace_back(field.key))), ...);
      },
      Record::Fields());
  return names;
}

// The declared rules of one request record, parsed once.
class RecordRules {
 public:
  RecordRules(std::string record, std::vector<FieldRule> fields);
  // As above, and every field a rule names (required_if's siblings too) must be one of
  // `field_names` (see FieldNamesOf); else the process aborts naming the record and field.
  RecordRules(std::string record, std::vector<FieldRule> fields,
              const std::vector<std::string>& field_names);
  // The form RulesFor builds: declarations by member, and every member of the record's field
  // table with its checker name (so that calls and required_if find siblings without rules).
  struct Member {
    MemberId id;
    std::string name;
  };
  RecordRules(std::string record, std::vector<FieldRule> fields, std::vector<Member> members,
              const std::optional<std::vector<std::string>>& field_names);
  // Appends the member of JSON key `key` with its checker name (out of line: inlined into every
  // RulesFor, the growth of the list trips GCC's bounds warnings).
  static void AddMember(std::vector<Member>& members, MemberId id, std::string_view key);

  const std::string& Record() const { return record_; }

  // Parsed form, used by RuleChecker.
  enum class TagKind {
    kRequired,
    kOmitEmpty,
    kRequiredIf,
    kMin,
    kMax,
    kLen,
    kGt,
    kGte,
    kLt,
    kLte,
    kOneOf,
    kEmail,
    kE164,
    kUuid,
    kDive,
  };
  struct Tag {
    TagKind kind;
    std::string name;                                 // as declared: "min", "required_if"
    long double bound = 0;                            // min/max/len/gt/gte/lt/lte
    std::vector<std::string> words;                   // oneof words; required_if field/value pairs
    std::vector<std::optional<long double>> numbers;  // oneof words read as numbers
  };
  struct Field {
    std::string name;
    std::vector<Tag> tags;
    std::string key;  // the JSON key; empty for rules declared by name alone
    MemberId member;
  };
  // nullptr when the field declares no rules.
  const Field* Find(std::string_view field) const;
  // The declared fields in declaration order (the API document reads them).
  const std::vector<Field>& Declared() const { return fields_; }
  // The declared field of that JSON key, or nullptr.
  const Field* FindKey(std::string_view key) const;
  // The checker name of a member; empty for a member the rules do not know.
  std::string_view NameOf(const MemberId& member) const;
  // Whether any field declares required_if (only then are sibling values kept).
  bool UsesSiblings() const { return uses_siblings_; }

 private:
  std::string record_;
  std::vector<Field> fields_;
  std::vector<Member> members_;
  bool uses_siblings_ = false;
};

// The declared rules of R, each field named by its member; built once at start.
//
// A validator whose checks are written by hand (their texts are the replies') may declare their
// bounds this way for the API document alone, never to be checked: a limit of N bytes is
// declared as max=N (a text within it has at most N characters), a minimum length in bytes not
// at all (it would refuse texts of fewer characters that the check takes), and a set that also
// takes a blank text not as oneof.
template <class R>
RecordRules RulesFor(std::string record, std::vector<MemberRule<R>> rules) {
  std::vector<FieldRule> declared;
  declared.reserve(rules.size());
  for (MemberRule<R>& rule : rules) {
    declared.emplace_back(std::move(rule.name), std::move(rule.rules), std::move(rule.key),
                          rule.id);
  }
  std::vector<RecordRules::Member> members;
  std::optional<std::vector<std::string>> names;
  if constexpr (fields::HasFields<R>) {
    fields::ForEach(R::Fields(), [&](const auto& field) {
      if (field.InJson()) RecordRules::AddMember(members, MemberId::Of(field.member), field.key);
    });
    names = FieldNamesOf<R>();
  }
  return RecordRules(std::move(record), std::move(declared), std::move(members), names);
}

class RuleChecker {
 public:
  explicit RuleChecker(const RecordRules& rules);
  RuleChecker(const RuleChecker&) = delete;
  RuleChecker& operator=(const RuleChecker&) = delete;

  RuleChecker& Text(std::string_view field, std::string_view value);
  RuleChecker& Text(std::string_view field, const std::string& value);
  RuleChecker& Text(std::string_view field, const char* value);
  RuleChecker& Text(std::string_view field, const std::optional<std::string>& value);

  template <NumberValue T>
  RuleChecker& Number(std::string_view field, T value) {
    return CheckNumber(field, static_cast<long double>(value), false, false);
  }
  RuleChecker& Number(std::string_view field, const std::optional<double>& value);
  RuleChecker& Number(std::string_view field, const std::optional<int64_t>& value);
  RuleChecker& Number(std::string_view field, const std::optional<int>& value);
  // An amount of money: as Number, except that an amount which is 0 in whole cents (under half
  // a cent) is the zero value, as its column would store it.
  RuleChecker& Money(std::string_view field, double amount);
  RuleChecker& Money(std::string_view field, const std::optional<double>& amount);

  RuleChecker& Bool(std::string_view field, bool value);
  RuleChecker& Bool(std::string_view field, const std::optional<bool>& value);

  RuleChecker& Uuid(std::string_view field, const util::Uuid& value);
  RuleChecker& Uuid(std::string_view field, const std::optional<util::Uuid>& value);

  // A JSON object field; null counts as absent.
  RuleChecker& Object(std::string_view field, const nlohmann::json& value);
  RuleChecker& Object(std::string_view field, const std::optional<nlohmann::json>& value);

  // A list's own rules (required, omitempty, min, max, len ...), from its element count and
  // whether the key was given.
  RuleChecker& List(std::string_view field, size_t count, bool present);
  // As above; when the list's own rules pass, `fn(size_t i, RuleChecker& element)` checks
  // element i against `element_rules`. Element lines are keyed
  // "<Record>.<Field>[i].<ElementField>" and name just "<ElementField>".
  template <class Fn>
  RuleChecker& List(std::string_view field, size_t count, bool present,
                    const RecordRules& element_rules, Fn&& fn) {
    if (!CheckList(field, count, present)) return *this;
    for (size_t i = 0; i < count; ++i) {
      RuleChecker element(element_rules, ElementPrefix(field, i), sink_);
      fn(i, element);
    }
    return *this;
  }

  // Records a sibling value for required_if without checking a field.
  RuleChecker& Sibling(std::string_view field, std::string_view text);
  RuleChecker& Sibling(std::string_view field, const std::string& text);
  RuleChecker& Sibling(std::string_view field, const char* text);
  RuleChecker& Sibling(std::string_view field, const std::optional<std::string>& text);
  RuleChecker& Sibling(std::string_view field, bool value);
  template <NumberValue T>
  RuleChecker& Sibling(std::string_view field, T number) {
    SiblingValue v;
    v.kind = SiblingValue::Kind::kNumber;
    v.number = static_cast<long double>(number);
    Record(field, std::move(v));
    return *this;
  }

  // The same calls naming the field by its member (rules built with RulesFor).
  template <class C, class M, class V>
  RuleChecker& Text(M C::*member, const V& value) {
    return Text(NameOf(member), value);
  }
  template <class C, class M, class V>
  RuleChecker& Number(M C::*member, const V& value) {
    return Number(NameOf(member), value);
  }
  template <class C, class M, class V>
  RuleChecker& Money(M C::*member, const V& value) {
    return Money(NameOf(member), value);
  }
  template <class C, class M, class V>
  RuleChecker& Bool(M C::*member, const V& value) {
    return Bool(NameOf(member), value);
  }
  template <class C, class M, class V>
  RuleChecker& Uuid(M C::*member, const V& value) {
    return Uuid(NameOf(member), value);
  }
  template <class C, class M, class V>
  RuleChecker& Object(M C::*member, const V& value) {
    return Object(NameOf(member), value);
  }
  template <class C, class M>
  RuleChecker& List(M C::*member, size_t count, bool present) {
    return List(NameOf(member), count, present);
  }
  template <class C, class M, class Fn>
  RuleChecker& List(M C::*member, size_t count, bool present, const RecordRules& element_rules,
                    Fn&& fn) {
    return List(NameOf(member), count, present, element_rules, std::forward<Fn>(fn));
  }
  template <class C, class M, class V>
  RuleChecker& Sibling(M C::*member, const V& value) {
    return Sibling(NameOf(member), value);
  }

  // Success, or every failing line joined by "\n" (kind kValidation).
  Status Finish() const;

 private:
  struct SiblingValue {
    enum class Kind { kText, kNumber, kBool };
    Kind kind = Kind::kText;
    bool absent = false;
    std::string text;
    long double number = 0;
    bool boolean = false;
  };
  enum class ValueKind { kText, kNumber, kBool, kUuid, kObject, kList };
  struct Value {
    ValueKind kind;
    bool absent;    // an optional without a value, a null object, a list not given
    bool zero;      // the zero value, for a value that is not absent
    bool optional;  // passed as an optional (or object/list): omitempty skips only when absent
    std::string_view text;
    long double measure;  // characters, the number, or the element count
  };

  RuleChecker(const RecordRules& rules, std::string prefix, std::vector<std::string>* sink);

  template <class C, class M>
  std::string_view NameOf(M C::*member) const {
    return rules_.NameOf(MemberId::Of(member));
  }

  RuleChecker& CheckText(std::string_view field, std::string_view text, bool absent, bool optional);
  RuleChecker& CheckNumber(std::string_view field, long double number, bool absent, bool optional);
  RuleChecker& CheckNumber(std::string_view field, long double number, bool absent, bool optional,
                           bool zero);
  RuleChecker& CheckBool(std::string_view field, bool value, bool absent, bool optional);
  RuleChecker& CheckUuid(std::string_view field, const util::Uuid* value, bool optional);
  // Returns true when the list's own rules pass (elements are then checked).
  bool CheckList(std::string_view field, size_t count, bool present);
  // Applies the field's rules; returns false after recording a failing line.
  bool Check(std::string_view field, const Value& value);
  bool RequiredIfApplies(const RecordRules::Tag& tag) const;
  std::string ElementPrefix(std::string_view field, size_t index) const;
  void Record(std::string_view field, SiblingValue value);

  const RecordRules& rules_;
  std::string prefix_;  // "<Record>" or "<Record>.<List>[i]"
  std::vector<std::string> lines_;
  std::vector<std::string>* sink_;  // where failing lines go: lines_ or the parent's
  std::map<std::string, SiblingValue, std::less<>> siblings_;
};

}  // namespace korvel::validator
