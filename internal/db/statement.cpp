/*
 * Turns each value into text and appends it to one list, so the order of the Add calls decides
 * which value is $1, $2 and so on. An absent optional still appends an entry, a SQL NULL, and
 * later positions do not shift. Each Add returns the same object, so calls can be chained.
 */
#include "internal/db/statement.h"

#include "internal/util/strings.h"

namespace korvel::db {

// Every value travels as text: numbers in their shortest exact form, times in RFC 3339, JSON
// compact (invalid UTF-8 replaced), a list of ids as an array literal.

Params& Params::Add(std::nullptr_t) {
  values_.emplace_back(std::nullopt);
  return *this;
}
Params& Params::Add(std::string value) {
  values_.emplace_back(std::move(value));
  return *this;
}
// Only an absent value becomes NULL; an empty string is bound as an empty string.
Params& Params::Add(const std::optional<std::string>& value) {
  values_.emplace_back(value);
  return *this;
}
Params& Params::Add(int64_t value) {
  values_.emplace_back(std::to_string(value));
  return *this;
}
Params& Params::Add(double value) {
  values_.emplace_back(util::FormatNumber(value));
  return *this;
}
Params& Params::Add(bool value) {
  values_.emplace_back(value ? "true" : "false");
  return *this;
}
Params& Params::Add(const util::Uuid& value) {
  values_.emplace_back(value.ToString());
  return *this;
}
Params& Params::Add(const std::optional<util::Uuid>& value) {
  if (value) return Add(*value);
  return Add(nullptr);
}
Params& Params::Add(util::Time value) {
  values_.emplace_back(util::FormatRFC3339(value));
  return *this;
}
Params& Params::Add(const std::optional<util::Time>& value) {
  if (value) return Add(*value);
  return Add(nullptr);
}
Params& Params::Add(const nlohmann::json& value) {
  // Without the replace handler, dump would throw on invalid UTF-8. A JSON null becomes the text
  // null, not SQL NULL.
  values_.emplace_back(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  return *this;
}
Params& Params::Add(const nlohmann::ordered_json& value) {
  values_.emplace_back(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  return *this;
}
Params& Params::Add(const std::vector<util::Uuid>& values) {
  // Ids a and b give {a,b}; no ids give {}, an empty array rather than NULL.
  std::string literal = "{";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) literal += ",";
    literal += values[i].ToString();
  }
  literal += "}";
  values_.emplace_back(std::move(literal));
  return *this;
}

}  // namespace korvel::db
