#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::util {

// Writes reply JSON straight into one string: the text the JSON library's dump() gives
// (compact, bytes that are not UTF-8 replaced by U+FFFD), except that money and rates, which
// are doubles, are written in their shortest form and an integral value without a fraction
// ("5", not "5.0"). The library has no hook for the number form, so the walk over objects and
// arrays is written here; text that needs escaping and doubles with a fraction are handed to
// its serializer, which writes into the same string.
//
// Records are written through it field by field (fields::WriteJson), without building a tree
// of the reply first; trees (JSON values) are walked the same way.
class JsonWriter {
 public:
  JsonWriter();
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  // The calling thread's writer, emptied: its buffer grows to the largest reply once, and every
  // text taken from it is then one allocation of its exact size. Not for nested use: whatever
  // writes into it must be done and taken before the next ForThisThread.
  static JsonWriter& ForThisThread();

  // The text written so far; the writer is empty afterwards.
  std::string Take();

  void Value(const nlohmann::ordered_json& value) { Walk(value); }
  void Value(const nlohmann::json& value) { Walk(value); }
  void String(std::string_view text);
  void Integer(int64_t value);
  void Unsigned(uint64_t value);
  void Double(double value);
  void Bool(bool value) { out_ += value ? "true" : "false"; }
  void Null() { out_ += "null"; }
  // The canonical form Uuid::ToString gives, quoted.
  void Id(const util::Uuid& id);
  // The form FormatRFC3339 gives, quoted.
  void Timestamp(util::Time t);
  // Text that is JSON already (punctuation, a written value).
  void Raw(std::string_view text) { out_ += text; }
  void Raw(char c) { out_ += c; }

 private:
  template <class J>
  void Walk(const J& value);
  void Quoted(std::string_view text);
  void Library(const nlohmann::ordered_json& value);

  std::string out_;  // declared before library_, which writes into it
  nlohmann::detail::serializer<nlohmann::ordered_json> library_;
};

// Printable ASCII without quote or backslash: its own JSON text between quotes.
bool IsPlainJsonText(std::string_view text);

}  // namespace korvel::util
