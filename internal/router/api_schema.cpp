/*
 * Builds the JSON Schema pieces that describe the API's records. The small helpers make or wrap
 * whole schemas, while ApplyRules translates the validator tags of one member into keywords on its
 * property. It also adds the member's key to a required list that the caller collects across
 * members; that list and the finished properties have the shape Closed takes.
 */
#include "internal/router/api_schema.h"

#include <algorithm>
#include <cmath>

namespace korvel::router {

using TagKind = validator::RecordRules::TagKind;

Json SchemaRef(std::string_view name) {
  return Json{{"$ref", "#/components/schemas/" + std::string(name)}};
}

// Allows null in addition to what the schema accepts. A reference is wrapped in anyOf, a schema
// without a type is returned unchanged, and a typed one is widened in place.
Json Nullable(Json schema) {
  if (schema.contains("$ref")) return Json{{"anyOf", {std::move(schema), {{"type", "null"}}}}};
  if (!schema.contains("type")) return schema;  // any value already
  Json& type = schema["type"];
  if (type.is_string()) type = Json::array({type, "null"});
  // An enum applies alongside the type, so null must be listed in both: type "string" with enum
  // ["a"] becomes type ["string", "null"] with enum ["a", null].
  if (schema.contains("enum")) schema["enum"].push_back(nullptr);
  return schema;
}

Json FreeObject() { return Json{{"type", "object"}, {"additionalProperties", true}}; }

Json Const(Json value) { return Json{{"const", std::move(value)}}; }

// Members not listed in properties are refused, the opposite of FreeObject.
Json Closed(Json properties, Json required) {
  return Json{{"type", "object"},
              {"properties", std::move(properties)},
              {"required", std::move(required)},
              {"additionalProperties", false}};
}

namespace {

Json Number(long double value) {
  double d = static_cast<double>(value);
  // Whole bounds are written as integers, so 5.0 gives 5 while 0.5 stays 0.5. The limit lies just
  // below 2^53, up to which a double holds whole numbers exactly; it also keeps the cast in range
  // and turns infinities away.
  if (std::floor(d) == d && std::fabs(d) < 9e15) return static_cast<int64_t>(d);
  return d;
}

}  // namespace

void ApplyRules(const validator::RecordRules::Field& rules, std::string_view kind, bool plain,
                Json& property, Json& required, const std::string& key) {
  const bool text = kind == "text";
  const bool number = kind == "number";
  const bool list = kind == "list";
  // The rules after omitempty are skipped for an empty value: for a plain member that is its
  // zero value, which the schema must then still accept.
  bool skips_empty = false;
  // Noted here and acted on after the loop, because the result depends on bounds and enums that a
  // later tag may still add.
  bool is_required = false;
  std::string description;
  for (const auto& tag : rules.tags) {
    switch (tag.kind) {
      case TagKind::kRequired:
        is_required = true;
        break;
      case TagKind::kOmitEmpty:
        skips_empty = plain;
        break;
      case TagKind::kRequiredIf: {
        description = "Required when";
        // The words come in pairs of member and value: A, 1, B, 2 reads "Required when A is 1 and
        // B is 2." This is description only; the key is not added to the required list.
        for (size_t i = 0; i + 1 < tag.words.size(); i += 2) {
          description += (i ? " and " : " ") + tag.words[i] + " is " + tag.words[i + 1];
        }
        description += ".";
        break;
      }
      case TagKind::kMin:
      case TagKind::kMax:
      case TagKind::kLen: {
        const char* low = text ? "minLength" : list ? "minItems" : "minimum";
        const char* high = text ? "maxLength" : list ? "maxItems" : "maximum";
        if (!text && !number && !list) break;
        // kLen is neither kMax nor kMin, so it passes both tests and sets both bounds: a length of
        // 3 on text gives minLength 3 and maxLength 3.
        if (tag.kind != TagKind::kMax) property[low] = Number(tag.bound);
        if (tag.kind != TagKind::kMin) property[high] = Number(tag.bound);
        break;
      }
      case TagKind::kGt:
        property["exclusiveMinimum"] = Number(tag.bound);
        break;
      case TagKind::kGte:
        property["minimum"] = Number(tag.bound);
        break;
      case TagKind::kLt:
        property["exclusiveMaximum"] = Number(tag.bound);
        break;
      case TagKind::kLte:
        property["maximum"] = Number(tag.bound);
        break;
      case TagKind::kOneOf: {
        Json values = Json::array();
        for (size_t i = 0; i < tag.words.size(); ++i) {
          // tag.numbers is read in step with tag.words; a word without a number stays text even
          // for a numeric member.
          if (number && tag.numbers[i]) {
            values.push_back(Number(*tag.numbers[i]));
          } else {
            values.push_back(tag.words[i]);
          }
        }
        property["enum"] = std::move(values);
        break;
      }
      case TagKind::kEmail:
        property["format"] = "email";
        break;
      case TagKind::kE164:
        property["pattern"] = "^\\+[1-9]?[0-9]{7,14}$";
        break;
      case TagKind::kUuid:
        property["format"] = "uuid";
        break;
      case TagKind::kDive:
        break;
    }
  }
  if (is_required) {
    required.push_back(key);
    // A plain value's zero value fails required: text must not be empty, a number not 0.
    if (plain && text && !property.contains("minLength")) property["minLength"] = 1;
    if (plain && number) {
      // A minimum of 0 together with "not 0" means above 0, so it becomes exclusiveMinimum 0. A
      // minimum of -5 stays and gains a separate "not 0", since values on both sides of zero
      // remain valid.
      if (property.contains("minimum") && property["minimum"] == 0) {
        property.erase("minimum");
        property["exclusiveMinimum"] = 0;
      } else if (!property.contains("exclusiveMinimum")) {
        property["not"] = Json{{"const", 0}};
      }
    }
  }
  if (skips_empty) {
    // The zero value passes: "" for text (an enum gains it; a minimum length of 1 is moot).
    if (text) {
      if (property.contains("enum")) property["enum"].push_back("");
      if (property.contains("minLength") && property["minLength"] == 1) property.erase("minLength");
    }
  }
  // Written last and only when a conditional rule produced text, so a description already on the
  // property otherwise survives.
  if (!description.empty()) property["description"] = description;
}

}  // namespace korvel::router
