/*
 * Reads typed values out of a query string, with ParseDecimal and ParseBoolText interpreting the
 * text. QueryIntStrict alone reports unreadable text as an error; the other typed readers fall
 * back to a default or nullopt.
 */
#include "internal/http/binding.h"

#include <charconv>

namespace korvel::binding {

namespace {

std::unexpected<Error> BindingFailure(std::string message) {
  return Fail(std::move(message), ErrorKind::kValidation);
}

// Parses a whole decimal integer with an optional sign.
std::optional<int64_t> ParseDecimal(std::string_view text) {
  // std::from_chars accepts a leading '-' but not a '+', so the plus is stripped here. Without the
  // second check "+-5" would be read as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text such as "12a", and `ec` refuses values outside the int64
  // range.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// ---- Query string ----

int64_t QueryInt(const http::Request& req, std::string_view key, int64_t def) {
  auto raw = req.Query(key);
  if (!raw) return def;
  return ParseDecimal(*raw).value_or(def);
}

Result<int64_t> QueryIntStrict(const http::Request& req, std::string_view key, int64_t def) {
  auto raw = req.Query(key);
  // An empty value counts as absent, so "page=" gives `def` while "page=x" fails.
  if (!raw || raw->empty()) return def;
  auto parsed = ParseDecimal(*raw);
  if (!parsed) {
    return BindingFailure("query: field \"" + std::string(key) + "\" must be an integer");
  }
  return *parsed;
}

std::optional<bool> QueryBool(const http::Request& req, std::string_view key) {
  auto raw = req.Query(key);
  if (!raw) return std::nullopt;
  return ParseBoolText(*raw);
}

std::optional<bool> ParseBoolText(std::string_view v) {
  if (v == "1" || v == "t" || v == "T" || v == "TRUE" || v == "true" || v == "True") return true;
  if (v == "0" || v == "f" || v == "F" || v == "FALSE" || v == "false" || v == "False") {
    return false;
  }
  return std::nullopt;
}

std::optional<util::Uuid> QueryUuid(const http::Request& req, std::string_view key) {
  auto raw = req.Query(key);
  if (!raw) return std::nullopt;
  auto parsed = util::Uuid::Parse(*raw);
  if (!parsed) return std::nullopt;
  return *parsed;
}

std::optional<std::string> QueryString(const http::Request& req, std::string_view key) {
  return req.Query(key);
}

}  // namespace korvel::binding
