/*
 * Carries jsonb values between the driver and the column types built on JsonColumn. On a read,
 * FieldValue turns the field into a DriverValue, which ScanJsonColumn decodes and checks for
 * shape; on a write, EncodeJson produces the text.
 */
#include "internal/entities/json_types.h"

#include <exception>

namespace korvel::entities::detail {

namespace {

const char* ShapeName(JsonShape shape) {
  return shape == JsonShape::kObject ? "an object" : "a list of objects";
}

// Whether a decoded, non-null document fits the column.
bool FitsShape(const nlohmann::json& doc, JsonShape shape) {
  if (shape == JsonShape::kObject) return doc.is_object();
  if (!doc.is_array()) return false;
  for (const auto& element : doc) {
    // Null elements pass as well: [{}, null] fits a list, [1] does not.
    if (!element.is_object() && !element.is_null()) return false;
  }
  return true;
}

}  // namespace

Result<std::optional<nlohmann::json>> ScanJsonColumn(const DriverValue& value, JsonShape shape) {
  if (std::holds_alternative<std::nullptr_t>(value)) {
    return std::optional<nlohmann::json>(EmptyJson(shape));
  }
  const auto* text = std::get_if<std::string>(&value);
  if (text == nullptr) return Fail(kJsonTypeAssertionFailed);

  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(*text);
  } catch (const std::exception& e) {
    return Fail(std::string("failed to decode JSON column: ") + e.what());
  }
  // Must precede the shape check, which rejects null for both shapes.
  if (doc.is_null()) return std::optional<nlohmann::json>();
  if (!FitsShape(doc, shape)) {
    return Fail(std::string("failed to decode JSON column: a JSON ") + doc.type_name() +
                " is not " + ShapeName(shape));
  }
  return std::optional<nlohmann::json>(std::move(doc));
}

DriverValue FieldValue(const pqxx::field& field) {
  if (field.is_null()) return nullptr;
  // The explicit size keeps any embedded zero bytes.
  return std::string(field.c_str(), field.size());
}

std::string EncodeJson(const std::optional<nlohmann::json>& value) {
  if (!value) return "null";
  // The replace handler substitutes U+FFFD for invalid UTF-8, where the default strict handler
  // would throw.
  return value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json EmptyJson(JsonShape shape) {
  return shape == JsonShape::kObject ? nlohmann::json::object() : nlohmann::json::array();
}

}  // namespace korvel::entities::detail
