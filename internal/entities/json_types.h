#pragma once

// The jsonb column types of the records.
//
// Three column types exist:
//   Metadata     a JSON object (every `metadata` column and payment_methods.configuration);
//   Permissions  a JSON object (users.permissions);
//   Modifiers    a JSON list of objects (order_items.modifiers).
// Each holds std::optional<nlohmann::json>; std::nullopt is the absent value.
//
// Reading (Scan): SQL null gives the empty value ({} or []); a stored document is decoded, and
// the stored document `null` gives the absent value. A document of the wrong shape (a number
// for an object column, say) or text that is no JSON fails the read. A driver value that is
// not the raw text of the document fails with "type assertion to []byte failed".
//
// Writing. The JSON encoding of the value; the absent value encodes as the JSON document null.
//   * Columns with a default ('{}' or '[]') follow the insert rule: an absent value is left to
//     the database default. Bind ToParam() (std::nullopt, so SQL NULL, when absent) and write
//     the column as
//         COALESCE($n::jsonb, '{}'::jsonb)     -- '[]'::jsonb for order_items.modifiers
//     in the INSERT, and read the stored value back through RETURNING.
//   * files.metadata has no default: bind ToJson(), which gives the text "null" when the value
//     is absent, so the column holds the JSON document null (never SQL null).

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <pqxx/pqxx>
#include <string>
#include <utility>
#include <variant>

#include "internal/util/error.h"
#include "internal/util/time.h"

namespace korvel::entities {

// A column value in the forms a database driver may deliver it. std::string carries the raw
// bytes of the value; it is the only form (besides SQL null) that a JSON column can decode.
using DriverValue = std::variant<std::nullptr_t, std::string, int64_t, double, bool, util::Time>;

inline constexpr const char* kJsonTypeAssertionFailed = "type assertion to []byte failed";

enum class JsonShape { kObject, kList };

namespace detail {
// Decodes one column value by the read rule above; std::nullopt in the result is the absent
// value.
Result<std::optional<nlohmann::json>> ScanJsonColumn(const DriverValue& value, JsonShape shape);
// The value of a result field as the driver delivers it: SQL null or the raw text.
DriverValue FieldValue(const pqxx::field& field);
// The JSON text of a value; "null" for the absent value.
std::string EncodeJson(const std::optional<nlohmann::json>& value);
// {} for objects, [] for lists.
nlohmann::json EmptyJson(JsonShape shape);
}  // namespace detail

// The shared behaviour of the three column types. `Derived` is the column type itself.
template <class Derived, JsonShape kShape>
class JsonColumn {
 public:
  // The absent value.
  JsonColumn() = default;
  // A value as given (the shape is not checked on the way in); JSON null is the absent value.
  explicit JsonColumn(nlohmann::json value) {
    if (!value.is_null()) value_ = std::move(value);
  }

  // The present, empty value: {} or [].
  static Derived Empty() { return Derived(detail::EmptyJson(kShape)); }

  static Result<Derived> Scan(const DriverValue& value) {
    auto decoded = detail::ScanJsonColumn(value, kShape);
    if (!decoded) return Fail(decoded.error());
    if (!decoded->has_value()) return Derived();
    return Derived(std::move(**decoded));
  }
  static Result<Derived> Scan(const pqxx::field& field) { return Scan(detail::FieldValue(field)); }

  bool IsAbsent() const { return !value_.has_value(); }
  const std::optional<nlohmann::json>& Value() const { return value_; }
  // The value, made present (empty) first when it is absent.
  nlohmann::json& Ensure() {
    if (!value_) value_ = detail::EmptyJson(kShape);
    return *value_;
  }
  void Reset() { value_.reset(); }

  // The value as JSON; the JSON null when absent.
  nlohmann::json ToJsonValue() const { return value_ ? *value_ : nlohmann::json(nullptr); }
  // The JSON text to store; "null" when absent.
  std::string ToJson() const { return detail::EncodeJson(value_); }
  // The parameter for a column with a default: std::nullopt (SQL NULL) when absent.
  std::optional<std::string> ToParam() const {
    if (!value_) return std::nullopt;
    return detail::EncodeJson(value_);
  }

  friend bool operator==(const JsonColumn&, const JsonColumn&) = default;
  // Compares the value as a reply shows it ({} or [] when absent) with a JSON value.
  friend bool operator==(const JsonColumn& column, const nlohmann::ordered_json& json) {
    return nlohmann::ordered_json(column.value_.value_or(detail::EmptyJson(kShape))) == json;
  }

 private:
  std::optional<nlohmann::json> value_;
};

// An object of text keys to arbitrary JSON values.
class Metadata : public JsonColumn<Metadata, JsonShape::kObject> {
 public:
  using JsonColumn::JsonColumn;
};

// The permission object of a user: permission names to JSON values (true grants).
class Permissions : public JsonColumn<Permissions, JsonShape::kObject> {
 public:
  using JsonColumn::JsonColumn;
};

// A list of JSON objects.
class Modifiers : public JsonColumn<Modifiers, JsonShape::kList> {
 public:
  using JsonColumn::JsonColumn;
};

}  // namespace korvel::entities
