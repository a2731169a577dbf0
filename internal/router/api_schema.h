#pragma once

// The API document's schemas, derived from the records' field tables (util/fields.h) and, for
// request bodies, from the rules the validators declare (validator/rule_checker.h). A new field
// of a record reaches the document by itself; a new record needs one line:
//
//   schemas.Reply<contract::ThingResponse>("ThingResponse");
//   schemas.Body<contract::CreateThingRequest>("CreateThingRequest",
//                                              &validator::CreateThingRules());
//
// A reply schema says what the writer writes: every key of the table is required, except
// OmitEmpty keys (left out when empty); an optional member, an .AbsentAsNull() column and a
// .NullWhenEmpty() list may be null. A record member that is registered is referenced by its
// name, any other is written in place. Reply objects allow no other keys.
// A body schema lists the keys the binder reads, with the declared rules: required keys,
// lengths and bounds, oneof as enum, email, e164 and uuid as formats or patterns; .OneOf() of
// the field table gives an enum where a hand-written check holds the set.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "internal/http/envelope.h"
#include "internal/util/fields.h"
#include "internal/util/text_enum.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"
#include "internal/validator/rule_checker.h"

namespace korvel::router {

using contract::Json;

// {"$ref": "#/components/schemas/<name>"}.
Json SchemaRef(std::string_view name);
// The schema, or null as well.
Json Nullable(Json schema);
// A JSON object of any keys and values.
Json FreeObject();
// {"const": value}.
Json Const(Json value);
// An object of exactly these properties, `required` of them always present.
Json Closed(Json properties, Json required);
// Applies one declared field's rules to its property schema; `required` gets the key when the
// rules require it. `kind` is "text", "number", "list" or "other"; `plain` is a member that is
// never absent (its zero value counts as empty).
void ApplyRules(const validator::RecordRules::Field& rules, std::string_view kind, bool plain,
                Json& property, Json& required, const std::string& key);

class SchemaSet {
 public:
  // The reply schema of R, named `name`.
  template <class R>
  SchemaSet& Reply(const std::string& name) {
    replies_[typeid(R)] = name;
    builders_.push_back([this, name] { schemas_[name] = Record<R>(false, nullptr); });
    return *this;
  }
  // The body schema of R, named `name`, with R's declared rules when given.
  template <class R>
  SchemaSet& Body(const std::string& name, const validator::RecordRules* rules = nullptr) {
    bodies_[typeid(R)] = name;
    builders_.push_back([this, name, rules] { schemas_[name] = Record<R>(true, rules); });
    return *this;
  }
  // A schema given as it is (the reply frames).
  SchemaSet& Add(const std::string& name, Json schema) {
    builders_.push_back([this, name, schema = std::move(schema)] { schemas_[name] = schema; });
    return *this;
  }
  // Every schema, built once every name is known (so that records may refer to each other in
  // any order of registration).
  Json Build() {
    for (const auto& build : builders_) build();
    return schemas_;
  }

  // The reply schema of record R written in place (to be amended: an error entry's codes).
  template <class R>
  Json ReplyValue() {
    return Record<R>(false, nullptr);
  }

 private:
  struct Hints {
    bool object_list = false;
    bool any_value = false;
    std::span<const std::string_view> one_of;
  };

  template <class F>
  static Hints HintsOf(const F& field) {
    return Hints{field.object_list, field.any_value, field.one_of};
  }

  template <class T>
  static constexpr bool IsJsonColumn = requires(const T& value) {
    T::Empty();
    value.Value();
  };

  template <class E>
  static Json EnumTexts() {
    Json texts = Json::array();
    for (int i = 0; i < 64; ++i) {
      std::string_view text = ToText(static_cast<E>(i));
      if (text.empty()) break;
      texts.push_back(std::string(text));
    }
    return texts;
  }

  template <class T>
  Json Value(bool body, const Hints& hints) {
    if constexpr (fields::IsOptional<T>::value) {
      Json inner = Value<typename T::value_type>(body, hints);
      return body ? inner : Nullable(std::move(inner));
    } else if constexpr (fields::IsVector<T>::value) {
      return Json{{"type", "array"}, {"items", Value<typename T::value_type>(body, hints)}};
    } else if constexpr (std::is_same_v<T, util::Uuid>) {
      return Json{{"type", "string"}, {"format", "uuid"}};
    } else if constexpr (std::is_same_v<T, util::Time>) {
      return Json{{"type", "string"}, {"format", "date-time"}};
    } else if constexpr (util::TextEnum<T>) {
      return Json{{"type", "string"}, {"enum", EnumTexts<T>()}};
    } else if constexpr (fields::HasFields<T>) {
      const auto& names = body ? bodies_ : replies_;
      if (auto it = names.find(typeid(T)); it != names.end()) return SchemaRef(it->second);
      return Record<T>(body, nullptr);
    } else if constexpr (IsJsonColumn<T>) {
      if (T::Empty().Value()->is_array()) return Json{{"type", "array"}, {"items", FreeObject()}};
      return FreeObject();
    } else if constexpr (std::is_same_v<T, nlohmann::json> ||
                         std::is_same_v<T, nlohmann::ordered_json>) {
      if (hints.object_list) return Json{{"type", "array"}, {"items", FreeObject()}};
      if (hints.any_value) return Json::object();
      return FreeObject();
    } else if constexpr (fields::IsMap<T>::value) {
      return FreeObject();
    } else if constexpr (std::is_same_v<T, std::string>) {
      Json s{{"type", "string"}};
      if (!hints.one_of.empty()) {
        Json texts = Json::array();
        for (std::string_view t : hints.one_of) texts.push_back(std::string(t));
        s["enum"] = std::move(texts);
      }
      return s;
    } else if constexpr (std::is_same_v<T, bool>) {
      return Json{{"type", "boolean"}};
    } else if constexpr (std::is_integral_v<T>) {
      return Json{{"type", "integer"}};
    } else if constexpr (std::is_floating_point_v<T>) {
      return Json{{"type", "number"}};
    } else {
      static_assert(sizeof(T) == 0, "no schema for this member type");
    }
  }

  template <class V>
  static constexpr std::string_view KindOf() {
    if constexpr (std::is_same_v<V, std::string>) return "text";
    if constexpr (std::is_arithmetic_v<V> && !std::is_same_v<V, bool>) return "number";
    if constexpr (fields::IsVector<V>::value) return "list";
    return "other";
  }

  template <class R>
  Json Record(bool body, const validator::RecordRules* rules) {
    Json properties = Json::object();
    Json required = Json::array();
    AddFields<R>(body, rules, properties, required);
    Json out{{"type", "object"}, {"properties", std::move(properties)}};
    if (!required.empty()) out["required"] = std::move(required);
    // A reply carries exactly its table's keys; a body may carry keys the binder ignores.
    if (!body) out["additionalProperties"] = false;
    return out;
  }

  template <class R>
  void AddFields(bool body, const validator::RecordRules* rules, Json& properties, Json& required) {
    fields::ForEach(R::Fields(), [&](const auto& field) {
      if (!field.InJson()) return;
      using T = typename std::remove_cvref_t<decltype(field)>::Member;
      using V = typename fields::ValueOf<T>::type;
      if constexpr (fields::HasFields<T>) {
        if (field.inline_fields) {
          AddFields<T>(body, nullptr, properties, required);
          return;
        }
      }
      const std::string key(field.key);
      const Hints hints = HintsOf(field);
      if (body) {
        Json property = Value<V>(true, hints);
        if (rules != nullptr) {
          if (const auto* declared = rules->FindKey(key)) {
            ApplyRules(*declared, KindOf<V>(), !fields::IsOptional<T>::value, property, required,
                       key);
          }
        }
        properties[key] = std::move(property);
        return;
      }
      Json property = field.omit_empty ? Value<V>(false, hints) : Value<T>(false, hints);
      if constexpr (IsJsonColumn<T>) {
        if (field.absent_as_null) property = Nullable(std::move(property));
      }
      if (field.null_when_empty) property = Nullable(std::move(property));
      if (!field.omit_empty) required.push_back(key);
      properties[key] = std::move(property);
    });
  }

  std::map<std::type_index, std::string> replies_;
  std::map<std::type_index, std::string> bodies_;
  std::vector<std::function<void()>> builders_;
  Json schemas_ = Json::object();
};

}  // namespace korvel::router
