/*
 * Turns the text of one pqxx column into a typed C++ value. The ReadValue specialisations do the
 * scalar parsing: they deal with null first and report text they cannot read as an error value.
 * The scalar Get functions go through them and turn that error into an exception. Their optional
 * forms test for null beforehand, so that a null stays distinct from an empty or zero value.
 */
#include "internal/db/columns.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace korvel::db {

namespace {

// Quotes at most 64 bytes of the value, so that a long column cannot flood the message.
Error Unreadable(const pqxx::field& f, const char* as) {
  return Error(std::string("column ") + f.name() + ": cannot read \"" +
               std::string(f.c_str(), std::min<size_t>(f.size(), 64)) + "\" as " + as);
}

template <class T>
T OrThrow(Result<T> value) {
  // Only the message crosses into the exception; the error's kind is dropped.
  if (!value) throw std::runtime_error(value.error().message);
  return std::move(*value);
}

}  // namespace

template <>
Result<std::string> ReadValue<std::string>(const pqxx::field& f) {
  if (f.is_null()) return std::string();
  return std::string(f.c_str(), f.size());
}

template <>
Result<int64_t> ReadValue<int64_t>(const pqxx::field& f) {
  if (f.is_null()) return int64_t{0};
  int64_t value = 0;
  const char* begin = f.c_str();
  const char* end = begin + f.size();
  auto [ptr, ec] = std::from_chars(begin, end, value);
  // from_chars stops at the first character it cannot use: "12ab" leaves ptr at 'a', so comparing
  // it with end rejects the tail. Empty text and too many digits show up in ec.
  if (ec != std::errc() || ptr != end) return Fail(Unreadable(f, "an integer"));
  return value;
}

template <>
Result<int> ReadValue<int>(const pqxx::field& f) {
  auto value = ReadValue<int64_t>(f);
  if (!value) return Fail(value.error());
  // Checked before the cast, which would change the value: 3000000000 fits int64_t but lies above
  // the usual int maximum of 2147483647.
  if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
    return Fail(Unreadable(f, "a 32-bit integer"));
  }
  return static_cast<int>(*value);
}

template <>
Result<double> ReadValue<double>(const pqxx::field& f) {
  if (f.is_null()) return 0.0;
  const char* begin = f.c_str();
  char* end = nullptr;
  double value = std::strtod(begin, &end);
  // strtod leaves end at begin when it reads nothing, which for empty text equals begin + size;
  // hence the separate size test.
  if (f.size() == 0 || end != begin + f.size()) return Fail(Unreadable(f, "a number"));
  return value;
}

template <>
Result<bool> ReadValue<bool>(const pqxx::field& f) {
  if (f.is_null()) return false;
  const std::string_view text(f.c_str(), f.size());
  if (text == "t" || text == "true") return true;
  if (text == "f" || text == "false") return false;
  return Fail(Unreadable(f, "a boolean"));
}

template <>
Result<util::Uuid> ReadValue<util::Uuid>(const pqxx::field& f) {
  if (f.is_null()) return util::Uuid{};
  auto id = util::Uuid::Parse(std::string_view(f.c_str(), f.size()));
  if (!id) return Fail(Unreadable(f, "a UUID"));
  return *id;
}

template <>
Result<util::Time> ReadValue<util::Time>(const pqxx::field& f) {
  if (f.is_null()) return util::Time{};
  auto t = util::ParseTimestamp(std::string_view(f.c_str(), f.size()));
  if (!t) return Fail(Unreadable(f, "a timestamp"));
  return *t;
}

std::string GetText(const pqxx::field& f) { return OrThrow(ReadValue<std::string>(f)); }

std::optional<std::string> GetOptText(const pqxx::field& f) {
  if (f.is_null()) return std::nullopt;
  return GetText(f);
}

int64_t GetInt(const pqxx::field& f) { return OrThrow(ReadValue<int64_t>(f)); }

double GetDouble(const pqxx::field& f) { return OrThrow(ReadValue<double>(f)); }

bool GetBool(const pqxx::field& f) { return OrThrow(ReadValue<bool>(f)); }

util::Uuid GetUuid(const pqxx::field& f) { return OrThrow(ReadValue<util::Uuid>(f)); }

std::optional<util::Uuid> GetOptUuid(const pqxx::field& f) {
  if (f.is_null()) return std::nullopt;
  return GetUuid(f);
}

util::Time GetTime(const pqxx::field& f) { return OrThrow(ReadValue<util::Time>(f)); }

std::optional<util::Time> GetOptTime(const pqxx::field& f) {
  if (f.is_null()) return std::nullopt;
  return GetTime(f);
}

nlohmann::json GetJson(const pqxx::field& f, const nlohmann::json& if_null) {
  if (f.is_null()) return if_null;
  // With exceptions off, parse returns a discarded value for bad JSON, so the error thrown below
  // can name the column.
  auto parsed = nlohmann::json::parse(f.c_str(), nullptr, false);
  if (parsed.is_discarded()) throw std::runtime_error(Unreadable(f, "JSON").message);
  return parsed;
}

}  // namespace korvel::db
