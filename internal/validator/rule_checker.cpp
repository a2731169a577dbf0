/*
 * Parses rule texts such as "required,min=1,max=100" into tags and runs request values against
 * them. RecordRules parses and cross-checks the declarations up front, and a mistake there ends
 * the process. RuleChecker works on one request: its typed methods reduce a value to a common
 * Value, Check walks the field's tags up to the first failure, and Finish joins the collected
 * lines into one error. A field named by a required_if has to be fed, or passed to Sibling, before
 * the field that carries the rule.
 */
#include "internal/validator/rule_checker.h"

#include <re2/re2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "internal/util/money.h"

namespace korvel::validator {

namespace {

using TagKind = RecordRules::TagKind;

// Meant for mistakes in a declaration, not for bad requests: it prints and aborts, so callers go
// on as if the mistake were ruled out. The lengths are passed along because a string_view need not
// end in a zero byte.
[[noreturn]] void Misdeclared(std::string_view record, std::string_view field,
                              std::string_view problem) {
  std::fprintf(stderr, "rule checker: %.*s.%.*s: %.*s\n", static_cast<int>(record.size()),
               record.data(), static_cast<int>(field.size()), field.data(),
               static_cast<int>(problem.size()), problem.data());
  std::abort();
}

std::optional<long double> ParseNumber(const std::string& text) {
  // strtold would consume nothing from an empty text, and the end test below would then hold and
  // yield 0.
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  long double value = std::strtold(text.c_str(), &end);
  // The whole text has to be a number: for "12x" the parse stops at the x, so nothing is returned.
  if (end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

// Splits at runs of spaces. Leading, trailing and doubled spaces give no empty words, so " cash
// card" yields two.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// Ties a rule's name to its kind and to what must follow its equals sign: nothing, a number, a
// list of words, or field and value pairs.
struct TagShape {
  std::string_view name;
  TagKind kind;
  enum class Param { kNone, kNumber, kWords, kPairs } param;
};

// The complete vocabulary of the parser; a name not listed here aborts. A new rule needs a row
// here and a case in the switch of Check.
constexpr TagShape kTagShapes[] = {
    {"required", TagKind::kRequired, TagShape::Param::kNone},
    {"omitempty", TagKind::kOmitEmpty, TagShape::Param::kNone},
    {"required_if", TagKind::kRequiredIf, TagShape::Param::kPairs},
    {"min", TagKind::kMin, TagShape::Param::kNumber},
    {"max", TagKind::kMax, TagShape::Param::kNumber},
    {"len", TagKind::kLen, TagShape::Param::kNumber},
    {"gt", TagKind::kGt, TagShape::Param::kNumber},
    {"gte", TagKind::kGte, TagShape::Param::kNumber},
    {"lt", TagKind::kLt, TagShape::Param::kNumber},
    {"lte", TagKind::kLte, TagShape::Param::kNumber},
    {"oneof", TagKind::kOneOf, TagShape::Param::kWords},
    {"email", TagKind::kEmail, TagShape::Param::kNone},
    {"e164", TagKind::kE164, TagShape::Param::kNone},
    {"uuid", TagKind::kUuid, TagShape::Param::kNone},
    {"dive", TagKind::kDive, TagShape::Param::kNone},
};

// Turns one field's rule text into tags, keeping their order, which matters because Check runs
// them in that order and omitempty shields only the rules after it. "required,max=100" gives two
// tags, the second with a bound of 100.
std::vector<RecordRules::Tag> ParseRules(std::string_view record, std::string_view field,
                                         std::string_view rules) {
  std::vector<RecordRules::Tag> tags;
  size_t pos = 0;
  while (true) {
    size_t comma = rules.find(',', pos);
    std::string_view item =
        rules.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
    // Catches doubled and trailing commas, and also an empty rule text, which yields one empty
    // item. A declared field therefore needs at least one rule.
    if (item.empty()) Misdeclared(record, field, "empty rule in \"" + std::string(rules) + "\"");
    // Looks at the tag parsed before this one, so whatever follows a dive aborts.
    if (!tags.empty() && tags.back().kind == TagKind::kDive) {
      Misdeclared(record, field, "dive must be the last rule");
    }
    size_t eq = item.find('=');
    // Without an equals sign eq is npos, and substr then takes the whole item as the name.
    std::string_view name = item.substr(0, eq);
    const TagShape* shape = nullptr;
    for (const TagShape& s : kTagShapes) {
      if (s.name == name) shape = &s;
    }
    if (shape == nullptr) Misdeclared(record, field, "unknown rule \"" + std::string(name) + "\"");

    RecordRules::Tag tag{shape->kind, std::string(name), 0, {}, {}};
    std::string param(eq == std::string_view::npos ? std::string_view{} : item.substr(eq + 1));
    // Kept apart from the text of the value, so that "required=" is rejected although its value is
    // empty.
    bool has_param = eq != std::string_view::npos;
    switch (shape->param) {
      case TagShape::Param::kNone:
        if (has_param) Misdeclared(record, field, "rule \"" + tag.name + "\" takes no value");
        break;
      case TagShape::Param::kNumber: {
        auto bound = ParseNumber(param);
        if (!bound) Misdeclared(record, field, "rule \"" + tag.name + "\" needs a number");
        tag.bound = *bound;
        break;
      }
      case TagShape::Param::kWords:
        tag.words = Words(param);
        if (tag.words.empty()) Misdeclared(record, field, "rule \"oneof\" needs values");
        // numbers runs parallel to words. A word that is not a number leaves an empty slot, so it
        // can match a text but not a number.
        for (const std::string& w : tag.words) tag.numbers.push_back(ParseNumber(w));
        break;
      case TagShape::Param::kPairs:
        tag.words = Words(param);
        // The words alternate between field and value, so their count has to be even: "Type card"
        // is one pair.
        if (tag.words.empty() || tag.words.size() % 2 != 0) {
          Misdeclared(record, field, "rule \"required_if\" needs field and value pairs");
        }
        break;
    }
    tags.push_back(std::move(tag));
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return tags;
}

// Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 marks the continuation of a
// character. A two-byte letter thus counts once, and the length rules on text measure characters
// rather than bytes.
size_t CountCharacters(std::string_view text) {
  size_t count = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// A field name with letter case and underscores left out: "OrganizationID" and
// "organization_id" both give "organizationid".
std::string FoldedName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (c == '_') continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
  }
  return out;
}

// The names have to stand in the order of ValueKind, because Check passes the enum's number as the
// index and no range is tested here.
const char* KindName(int kind) {
  static constexpr const char* kNames[] = {"text", "number", "boolean", "UUID", "object", "list"};
  return kNames[kind];
}

}  // namespace

// The whole text has to match. Each part of the domain starts and ends with a letter or digit and
// holds at most 1 + 61 + 1 = 63 characters. Further parts are optional, so "a@localhost" passes.
bool IsValidEmail(std::string_view text) {
  static const re2::RE2 kEmail(
      "[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?"
      "(?:\\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*");
  return re2::RE2::FullMatch(re2::StringPiece(text.data(), text.size()), kEmail);
}

// A plus sign and then 7 to 15 digits: 7 to 14 from the last group, and one more from the optional
// leading digit, which cannot be 0.
bool IsValidE164(std::string_view text) {
  static const re2::RE2 kE164("\\+[1-9]?[0-9]{7,14}");
  return re2::RE2::FullMatch(re2::StringPiece(text.data(), text.size()), kE164);
}

// ---- RecordRules ----

void RecordRules::AddMember(std::vector<Member>& members, MemberId id, std::string_view key) {
  members.push_back({id, CheckerName(key)});
}

RecordRules::RecordRules(std::string record, std::vector<FieldRule> fields)
    : record_(std::move(record)) {
  fields_.reserve(fields.size());
  for (FieldRule& f : fields) {
    // Find sees the fields parsed so far, so the second declaration of a name aborts.
    if (Find(f.field) != nullptr) Misdeclared(record_, f.field, "declared twice");
    Field parsed;
    parsed.name = f.field;
    parsed.tags = ParseRules(record_, f.field, f.rules);
    fields_.push_back(std::move(parsed));
    for (const Tag& tag : fields_.back().tags) {
      // Lets the checker skip keeping copies of values for records in which no rule looks at
      // another field.
      if (tag.kind == TagKind::kRequiredIf) uses_siblings_ = true;
    }
  }
}

// Parses through the first constructor and then checks each name used in the rules against the
// record's own field names. Both sides are folded, so "OrganizationID" matches "organization_id".
RecordRules::RecordRules(std::string record, std::vector<FieldRule> fields,
                         const std::vector<std::string>& field_names)
    : RecordRules(std::move(record), std::move(fields)) {
  std::vector<std::string> known;
  known.reserve(field_names.size());
  for (const std::string& name : field_names) known.push_back(FoldedName(name));
  auto check = [&](std::string_view field, std::string_view named) {
    for (const std::string& k : known) {
      if (k == FoldedName(named)) return;
    }
    std::string list;
    for (const std::string& name : field_names) list += (list.empty() ? "" : ", ") + name;
    Misdeclared(
        record_, field,
        "names \"" + std::string(named) + "\", which is not a field of the record (" + list + ")");
  };
  for (const Field& f : fields_) {
    check(f.name, f.name);
    for (const Tag& tag : f.tags) {
      if (tag.kind != TagKind::kRequiredIf) continue;
      // Even positions hold field names and odd ones the wanted values, so the step of two checks
      // names only.
      for (size_t i = 0; i < tag.words.size(); i += 2) check(f.name, tag.words[i]);
    }
  }
}

// Hands copies to the first constructor, because the keys and members in fields are still needed
// afterwards.
RecordRules::RecordRules(std::string record, std::vector<FieldRule> fields,
                         std::vector<Member> members,
                         const std::optional<std::vector<std::string>>& field_names)
    : RecordRules(record, fields) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (field_names && fields[i].key.empty()) {
      Misdeclared(record_, fields[i].field, "names a member that is not in the record's Fields()");
    }
    // The first constructor adds one parsed field for each declared one, in the same order, so the
    // index i refers to the same field in both lists.
    fields_[i].key = std::move(fields[i].key);
    fields_[i].member = fields[i].member;
  }
  members_ = std::move(members);
  for (const Field& f : fields_) {
    // A field with a member but no key is listed under its declared name, so that NameOf can find
    // it as well.
    if (!f.member.Empty() && f.key.empty()) members_.push_back({f.member, f.name});
  }
  // Without a list of names there is nothing to compare the required_if fields with, so they go
  // unchecked.
  if (!field_names) return;
  std::vector<std::string> known;
  for (const std::string& name : *field_names) known.push_back(FoldedName(name));
  for (const Field& f : fields_) {
    for (const Tag& tag : f.tags) {
      if (tag.kind != TagKind::kRequiredIf) continue;
      for (size_t i = 0; i < tag.words.size(); i += 2) {
        if (std::find(known.begin(), known.end(), FoldedName(tag.words[i])) == known.end()) {
          Misdeclared(record_, f.name,
                      "names \"" + tag.words[i] + "\", which is not a field of the record");
        }
      }
    }
  }
}

// Fields without a key are passed over, so looking up an empty key returns null rather than the
// first of them.
const RecordRules::Field* RecordRules::FindKey(std::string_view key) const {
  for (const Field& f : fields_) {
    if (!f.key.empty() && f.key == key) return &f;
  }
  return nullptr;
}

// Returns the first match as a view into the stored name, so it must not outlive these rules. An
// unknown member gives an empty view.
std::string_view RecordRules::NameOf(const MemberId& member) const {
  for (const Member& m : members_) {
    if (m.id == member) return m.name;
  }
  return {};
}

// Turns a JSON key into the name used in failure lines: each word gets a capital and the listed
// short forms are written in full capitals. "organization_id" splits into "organization" and "id"
// and becomes "OrganizationID"; "image_url" becomes "ImageURL".
std::string CheckerName(std::string_view json_key) {
  static constexpr std::string_view kInitialisms[] = {"api",  "http", "id",  "ip",
                                                      "json", "sql",  "url", "uuid"};
  std::string out;
  size_t pos = 0;
  // The last word ends at size(), which moves pos to size() + 1 and ends the loop. A trailing
  // underscore leaves an empty last word that adds nothing.
  while (pos <= json_key.size()) {
    size_t end = json_key.find('_', pos);
    if (end == std::string_view::npos) end = json_key.size();
    std::string_view word = json_key.substr(pos, end - pos);
    bool initialism = false;
    // Only a whole lower-case word counts, so "ids" becomes "Ids".
    for (std::string_view i : kInitialisms) initialism = initialism || word == i;
    for (size_t k = 0; k < word.size(); ++k) {
      char c = word[k];
      bool upper = initialism || k == 0;
      out += (upper && c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
    }
    pos = end + 1;
  }
  return out;
}

// The match is exact, without the folding used for declarations. The pointer leads into fields_,
// and null means that no rules are declared under this name.
const RecordRules::Field* RecordRules::Find(std::string_view field) const {
  for (const Field& f : fields_) {
    if (f.name == field) return &f;
  }
  return nullptr;
}

// ---- RuleChecker ----

RuleChecker::RuleChecker(const RecordRules& rules)
    : rules_(rules), prefix_(rules.Record()), sink_(&lines_) {}

// Writes failures to the given sink instead of this checker's own lines. Finish reads only the
// latter, so the result has to be taken from the owner of the sink, which must outlive this
// checker.
RuleChecker::RuleChecker(const RecordRules& rules, std::string prefix,
                         std::vector<std::string>* sink)
    : rules_(rules), prefix_(std::move(prefix)), sink_(sink) {}

RuleChecker& RuleChecker::Text(std::string_view field, std::string_view value) {
  return CheckText(field, value, false, false);
}
// A std::string or a char pointer converts equally well to string_view and to an optional string,
// so without these exact overloads such calls would be ambiguous.
RuleChecker& RuleChecker::Text(std::string_view field, const std::string& value) {
  return CheckText(field, value, false, false);
}
RuleChecker& RuleChecker::Text(std::string_view field, const char* value) {
  return CheckText(field, value, false, false);
}
// The last flag marks an optional. A given "" then does not count as empty for omitempty and still
// has to meet min=1, while a plain "" is skipped.
RuleChecker& RuleChecker::Text(std::string_view field, const std::optional<std::string>& value) {
  return value ? CheckText(field, *value, false, true) : CheckText(field, {}, true, true);
}

RuleChecker& RuleChecker::Number(std::string_view field, const std::optional<double>& value) {
  // The 0 only fills the slot: the absent flag keeps the bounds from being applied to it.
  return CheckNumber(field, value.value_or(0), !value.has_value(), true);
}
RuleChecker& RuleChecker::Number(std::string_view field, const std::optional<int64_t>& value) {
  return CheckNumber(field, static_cast<long double>(value.value_or(0)), !value.has_value(), true);
}
RuleChecker& RuleChecker::Number(std::string_view field, const std::optional<int>& value) {
  return CheckNumber(field, value.value_or(0), !value.has_value(), true);
}

// Whether the amount counts as zero is decided in cents, while min, max and the like still compare
// the amount as given.
RuleChecker& RuleChecker::Money(std::string_view field, double amount) {
  return CheckNumber(field, amount, false, false, util::IsZeroCents(amount));
}
RuleChecker& RuleChecker::Money(std::string_view field, const std::optional<double>& amount) {
  return CheckNumber(field, amount.value_or(0), !amount.has_value(), true,
                     util::IsZeroCents(amount.value_or(0)));
}

RuleChecker& RuleChecker::Bool(std::string_view field, bool value) {
  return CheckBool(field, value, false, false);
}
RuleChecker& RuleChecker::Bool(std::string_view field, const std::optional<bool>& value) {
  return CheckBool(field, value.value_or(false), !value.has_value(), true);
}

RuleChecker& RuleChecker::Uuid(std::string_view field, const util::Uuid& value) {
  return CheckUuid(field, &value, false);
}
RuleChecker& RuleChecker::Uuid(std::string_view field, const std::optional<util::Uuid>& value) {
  // A null pointer stands for an absent value.
  return CheckUuid(field, value ? &*value : nullptr, true);
}

// JSON null counts as absent, and the measure is the number of entries. The zero flag stays false,
// so an empty object satisfies required but fails min=1.
RuleChecker& RuleChecker::Object(std::string_view field, const nlohmann::json& value) {
  bool absent = value.is_null();
  Check(field, Value{ValueKind::kObject,
                     absent,
                     false,
                     true,
                     {},
                     absent ? 0 : static_cast<long double>(value.size())});
  return *this;
}
RuleChecker& RuleChecker::Object(std::string_view field,
                                 const std::optional<nlohmann::json>& value) {
  // Both arms of the conditional below are const json lvalues, so the given object is passed on
  // without a copy.
  static const nlohmann::json kNull;
  return Object(field, value ? *value : kNull);
}

RuleChecker& RuleChecker::List(std::string_view field, size_t count, bool present) {
  // The result of CheckList is dropped here in favour of chaining; a failure is already in the
  // sink by then.
  CheckList(field, count, present);
  return *this;
}

// Stores a value for required_if to compare with, without checking it against any rule. A later
// value for the same field replaces it.
RuleChecker& RuleChecker::Sibling(std::string_view field, std::string_view text) {
  SiblingValue v;
  v.text = std::string(text);
  Record(field, std::move(v));
  return *this;
}
RuleChecker& RuleChecker::Sibling(std::string_view field, const std::string& text) {
  return Sibling(field, std::string_view(text));
}
// Without this overload a string literal would pick the bool version, since pointer to bool is a
// built-in conversion and wins over the one to string_view.
RuleChecker& RuleChecker::Sibling(std::string_view field, const char* text) {
  return Sibling(field, std::string_view(text));
}
RuleChecker& RuleChecker::Sibling(std::string_view field, const std::optional<std::string>& text) {
  if (text) return Sibling(field, std::string_view(*text));
  SiblingValue v;
  // An absent sibling matches no wanted value, so a required_if that names it does not apply.
  v.absent = true;
  Record(field, std::move(v));
  return *this;
}
RuleChecker& RuleChecker::Sibling(std::string_view field, bool value) {
  SiblingValue v;
  v.kind = SiblingValue::Kind::kBool;
  v.boolean = value;
  Record(field, std::move(v));
  return *this;
}

// Joins the lines with newlines and leaves none at the end; no lines means success. It changes
// nothing, so calling it twice gives the same answer.
Status RuleChecker::Finish() const {
  if (lines_.empty()) return {};
  size_t size = 0;
  for (const std::string& line : lines_) size += line.size() + 1;
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines_) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return Fail(std::move(text), ErrorKind::kValidation);
}

RuleChecker& RuleChecker::CheckText(std::string_view field, std::string_view text, bool absent,
                                    bool optional) {
  Check(field, Value{ValueKind::kText, absent, text.empty(), optional, text,
                     static_cast<long double>(CountCharacters(text))});
  // The value is copied because it is compared in later calls, when the caller's view may no
  // longer be valid.
  if (rules_.UsesSiblings()) {
    SiblingValue v;
    v.absent = absent;
    v.text = std::string(text);
    Record(field, std::move(v));
  }
  return *this;
}

RuleChecker& RuleChecker::CheckNumber(std::string_view field, long double number, bool absent,
                                      bool optional) {
  return CheckNumber(field, number, absent, optional, number == 0);
}

// Takes the zero flag separately so that Money can supply its own notion of zero; the overload
// above compares the number itself with 0.
RuleChecker& RuleChecker::CheckNumber(std::string_view field, long double number, bool absent,
                                      bool optional, bool zero) {
  Check(field, Value{ValueKind::kNumber, absent, zero, optional, {}, number});
  if (rules_.UsesSiblings()) {
    SiblingValue v;
    v.kind = SiblingValue::Kind::kNumber;
    v.absent = absent;
    v.number = number;
    Record(field, std::move(v));
  }
  return *this;
}

RuleChecker& RuleChecker::CheckBool(std::string_view field, bool value, bool absent,
                                    bool optional) {
  // false is the zero value, so required refuses a false even when it was given.
  Check(field, Value{ValueKind::kBool, absent, !value, optional, {}, 0});
  if (rules_.UsesSiblings()) {
    SiblingValue v;
    v.kind = SiblingValue::Kind::kBool;
    v.absent = absent;
    v.boolean = value;
    Record(field, std::move(v));
  }
  return *this;
}

RuleChecker& RuleChecker::CheckUuid(std::string_view field, const util::Uuid* value,
                                    bool optional) {
  bool absent = value == nullptr;
  // The test for absence comes first and keeps a null pointer from being read. A nil id counts as
  // zero, so required refuses it.
  Check(field, Value{ValueKind::kUuid, absent, absent || value->IsNil(), optional, {}, 0});
  if (rules_.UsesSiblings()) {
    SiblingValue v;
    v.absent = absent;
    // Kept in its text form, so a required_if compares the id as a string.
    if (!absent) v.text = value->ToString();
    Record(field, std::move(v));
  }
  return *this;
}

bool RuleChecker::CheckList(std::string_view field, size_t count, bool present) {
  if (rules_.UsesSiblings()) {
    SiblingValue v;
    v.kind = SiblingValue::Kind::kNumber;
    v.absent = !present;
    // A required_if that names a list compares its element count.
    v.number = static_cast<long double>(count);
    Record(field, std::move(v));
  }
  // The zero flag is fixed at false, so a present empty list satisfies required and is not skipped
  // by omitempty; its count of 0 still fails min=1.
  return Check(field,
               Value{ValueKind::kList, !present, false, true, {}, static_cast<long double>(count)});
}

// Builds the prefix for the failure lines of one element: "Order", "Items" and 2 give
// "Order.Items[2]". The extra 8 bytes cover the dot, the brackets and five digits.
std::string RuleChecker::ElementPrefix(std::string_view field, size_t index) const {
  std::string prefix;
  prefix.reserve(prefix_.size() + field.size() + 8);
  prefix.append(prefix_).append(".").append(field).append("[");
  prefix.append(std::to_string(index)).append("]");
  return prefix;
}

void RuleChecker::Record(std::string_view field, SiblingValue value) {
  // Looks up by view first, so a key string is built only for a new field.
  auto it = siblings_.find(field);
  if (it == siblings_.end()) {
    siblings_.emplace(std::string(field), std::move(value));
  } else {
    it->second = std::move(value);
  }
}

// True only if every pair matches. Names are looked up as written, and a sibling that was not
// recorded before this call makes the rule not apply instead of raising an error, so the order of
// the feeding calls matters.
bool RuleChecker::RequiredIfApplies(const RecordRules::Tag& tag) const {
  for (size_t i = 0; i + 1 < tag.words.size(); i += 2) {
    auto it = siblings_.find(tag.words[i]);
    if (it == siblings_.end() || it->second.absent) return false;
    const SiblingValue& s = it->second;
    const std::string& want = tag.words[i + 1];
    switch (s.kind) {
      case SiblingValue::Kind::kText:
        if (s.text != want) return false;
        break;
      case SiblingValue::Kind::kNumber: {
        // Compared by value, so a wanted "1.0" matches the number 1. A word that is not a number
        // matches none.
        auto number = ParseNumber(want);
        if (!number || *number != s.number) return false;
        break;
      }
      case SiblingValue::Kind::kBool:
        // Any word other than "true" stands for false.
        if ((want == "true") != s.boolean) return false;
        break;
    }
  }
  return true;
}

// Runs the field's tags in their declared order and stops at the first failure, so one call adds
// at most one line. Returns false only when it added one.
bool RuleChecker::Check(std::string_view field, const Value& value) {
  const RecordRules::Field* declared = rules_.Find(field);
  // A field without declared rules is accepted.
  if (declared == nullptr) return true;

  // "Empty" for omitempty: an absent value, or the zero value of a plain one.
  bool empty = value.absent || (!value.optional && value.zero);
  // "Missing" for required: an absent value or any zero value (a present empty list is given).
  bool missing = value.absent || (value.kind != ValueKind::kList && value.zero);

  // The parser sees only text and cannot know the type of a field, so a rule that does not suit
  // the value's kind is found here, when the value is fed, and ends the process.
  auto misapplied = [&](const RecordRules::Tag& tag) {
    Misdeclared(
        rules_.Record(), field,
        "rule \"" + tag.name + "\" does not apply to a " + KindName(static_cast<int>(value.kind)));
  };
  auto measurable = value.kind == ValueKind::kText || value.kind == ValueKind::kNumber ||
                    value.kind == ValueKind::kList || value.kind == ValueKind::kObject;
  // Absent optional scalars are only checked by required and required_if.
  bool skip_values =
      value.absent && value.kind != ValueKind::kList && value.kind != ValueKind::kObject;

  for (const RecordRules::Tag& tag : declared->tags) {
    bool ok = true;
    switch (tag.kind) {
      case TagKind::kRequired:
        ok = !missing;
        break;
      case TagKind::kOmitEmpty:
        // Leaves the whole check, so the remaining tags are skipped, while those written before
        // omitempty have already run.
        if (empty) return true;
        break;
      case TagKind::kRequiredIf:
        // The siblings are consulted only when the value is missing; a given value passes whatever
        // they hold.
        ok = !missing || !RequiredIfApplies(tag);
        break;
      case TagKind::kDive:
        // Only confirms that the field is a list; the elements are not looked at here.
        if (value.kind != ValueKind::kList) misapplied(tag);
        break;
      case TagKind::kMin:
      case TagKind::kMax:
      case TagKind::kLen:
      case TagKind::kGt:
      case TagKind::kGte:
      case TagKind::kLt:
      case TagKind::kLte: {
        if (!measurable) misapplied(tag);
        // Absent lists and objects are not skipped: an absent object is measured as 0, so min=1
        // without a preceding omitempty refuses it.
        if (skip_values) break;
        long double m = value.measure;
        long double b = tag.bound;
        // min and gte compare alike, as do max and lte; they differ in the tag name reported in
        // the line.
        ok = tag.kind == TagKind::kMin   ? m >= b
             : tag.kind == TagKind::kMax ? m <= b
             : tag.kind == TagKind::kLen ? m == b
             : tag.kind == TagKind::kGt  ? m > b
             : tag.kind == TagKind::kGte ? m >= b
             : tag.kind == TagKind::kLt  ? m < b
                                         : m <= b;
        break;
      }
      case TagKind::kOneOf:
        if (value.kind != ValueKind::kText && value.kind != ValueKind::kNumber) misapplied(tag);
        if (skip_values) break;
        ok = false;
        for (size_t i = 0; i < tag.words.size() && !ok; ++i) {
          // Text has to equal a word exactly, letter case included, while a number is compared by
          // value with the words that parsed as numbers.
          ok = value.kind == ValueKind::kText
                   ? tag.words[i] == value.text
                   : tag.numbers[i].has_value() && *tag.numbers[i] == value.measure;
        }
        break;
      case TagKind::kEmail:
      case TagKind::kE164:
        if (value.kind != ValueKind::kText) misapplied(tag);
        if (skip_values) break;
        ok = tag.kind == TagKind::kEmail ? IsValidEmail(value.text) : IsValidE164(value.text);
        break;
      case TagKind::kUuid:
        if (value.kind != ValueKind::kText && value.kind != ValueKind::kUuid) misapplied(tag);
        // A value that is already a UUID needs no parsing, so only text is tried.
        if (skip_values || value.kind == ValueKind::kUuid) break;
        ok = util::Uuid::Parse(value.text).has_value();
        break;
    }
    if (!ok) {
      // For the prefix "Order", the field "Name" and the tag max this gives: Key: 'Order.Name'
      // Error:Field validation for 'Name' failed on the 'max' tag.
      std::string line;
      line.reserve(prefix_.size() + 2 * field.size() + tag.name.size() + 64);
      line.append("Key: '").append(prefix_).append(".").append(field);
      line.append("' Error:Field validation for '").append(field);
      line.append("' failed on the '").append(tag.name).append("' tag");
      sink_->push_back(std::move(line));
      return false;
    }
  }
  return true;
}

}  // namespace korvel::validator
