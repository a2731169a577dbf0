#pragma once

// Field tables: one description per record, from which its JSON reply, its body binder, its row
// reader, its statement parameters and its column list are derived.
//
// A record lists its fields once, in reply (and table) order, as a tuple of fields::Field:
//
//   struct Category {
//     util::Uuid id;
//     std::string name;
//     std::optional<std::string> description;
//     ...
//     static constexpr auto Fields();
//   };
//   constexpr auto Category::Fields() {
//     return std::tuple{
//         fields::Both("id", &Category::id),                    // JSON key and column "id"
//         fields::Both("name", &Category::name),
//         fields::Both("description", &Category::description),  // nullopt writes null
//         fields::Key("variants", &Category::variants).OmitEmpty(),  // JSON only, left out
//                                                                    // when empty
//         fields::Column("password_hash", &User::password_hash),     // column only
//     };
//   }
//
// What is derived from it:
//   fields::ToJson(record)          ordered JSON object, keys in table order   (this header)
//   fields::ToJsonText(record)      the reply text of that object, written without building
//                                   it                                          (this header)
//   fields::Bind<Record>(body)      a JSON body read through binding::ObjectReader, with the
//                                   binder's own failure texts                  (this header)
//   db::ReadRow<Record>(row)        every column by name; unreadable text fails (db/records.h)
//   db::InsertParams / UpdateParams statement parameters in column order       (db/records.h)
//   db::ColumnList<Record>()        "id, name, ..." for SELECT and RETURNING    (db/records.h)
//   db::InsertSql / db::UpdateSql   the full INSERT / UPDATE of every column    (db/records.h)
//
// A record whose reply differs from its row gets a second table of its own (a contract record
// with its own Fields(), or a table passed explicitly: fields::ToJson(record, kReplyFields)).
//
// Further options: .NullWhenEmpty() writes an empty list as null; .Inline() writes a member
// record's keys in place of the member; .ObjectList() marks a nlohmann::json member that holds
// a list of objects; .OneOf(texts) names the texts a text member takes. The API document reads
// all of them (internal/router/api_schema.h).
//
// JSON writing per member type: text, numbers and bools as they are; util::Uuid in canonical
// form; util::Time as RFC 3339; std::optional as null when empty (left out with OmitEmpty());
// std::vector as a list (left out when empty with OmitEmpty()); a record with Fields() as a
// nested object; a jsonb column type (entities::Metadata, ...) as its JSON value, {} or []
// when absent (left out when absent or empty with OmitEmpty()).
//
// Binding per member type: std::string, int64_t, double, bool, util::Uuid, nlohmann::json
// (an object; AnyValue() accepts any JSON value), lists of text or UUIDs and lists of records
// with Fields(), each plain or std::optional. A key that is absent or null is not given.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "internal/util/error.h"
#include "internal/util/json_body.h"
#include "internal/util/json_writer.h"
#include "internal/util/text_enum.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::fields {

// One field of a record: its JSON key, its column name and the member that holds it. An empty
// key keeps the field out of JSON; an empty column keeps it out of SQL.
template <class R, class M>
struct Field {
  using Record = R;
  using Member = M;

  std::string_view key;
  std::string_view column;
  M R::*member;
  bool omit_empty = false;       // JSON: left out when nullopt or an empty list
  bool any_value = false;        // binding: a nlohmann::json member takes any JSON value
  bool absent_as_null = false;   // JSON: an absent jsonb column shows as null, not {} or []
  bool null_when_empty = false;  // JSON: an empty list shows as null
  bool inline_fields = false;    // JSON: a nested record's keys stand in the record itself
  bool object_list = false;      // a nlohmann::json member holds a list of objects
  // The texts a text member takes (the API document's enum); empty when any text.
  std::span<const std::string_view> one_of;

  constexpr Field OmitEmpty() const {
    Field f = *this;
    f.omit_empty = true;
    return f;
  }
  constexpr Field AnyValue() const {
    Field f = *this;
    f.any_value = true;
    return f;
  }
  constexpr Field AbsentAsNull() const {
    Field f = *this;
    f.absent_as_null = true;
    return f;
  }
  constexpr Field NullWhenEmpty() const {
    Field f = *this;
    f.null_when_empty = true;
    return f;
  }
  // A member record whose keys are written in place (the key itself is not shown).
  constexpr Field Inline() const {
    Field f = *this;
    f.inline_fields = true;
    return f;
  }
  // A nlohmann::json member that holds a list of objects (bound as any value and checked by
  // its record's binder).
  constexpr Field ObjectList() const {
    Field f = *this;
    f.any_value = true;
    f.object_list = true;
    return f;
  }
  // Documents the texts the member takes; the checks that enforce them stay where they are.
  constexpr Field OneOf(std::span<const std::string_view> texts) const {
    Field f = *this;
    f.one_of = texts;
    return f;
  }
  constexpr bool InJson() const { return !key.empty(); }
  constexpr bool InTable() const { return !column.empty(); }
};

template <class R, class M>
constexpr Field<R, M> MakeField(std::string_view key, std::string_view column, M R::*member) {
  Field<R, M> f{};
  f.key = key;
  f.column = column;
  f.member = member;
  return f;
}

// A field that is both a JSON key and a column of the same name.
template <class R, class M>
constexpr Field<R, M> Both(std::string_view name, M R::*member) {
  return MakeField(name, name, member);
}
// A JSON key that is a column of another name.
template <class R, class M>
constexpr Field<R, M> Both(std::string_view key, std::string_view column, M R::*member) {
  return MakeField(key, column, member);
}
// A JSON key only.
template <class R, class M>
constexpr Field<R, M> Key(std::string_view key, M R::*member) {
  return MakeField(key, {}, member);
}
// A column only (never shown, never bound).
template <class R, class M>
constexpr Field<R, M> Column(std::string_view column, M R::*member) {
  return MakeField({}, column, member);
}

// Calls fn(field) for every field of the table, in order.
template <class Table, class Fn>
constexpr void ForEach(const Table& table, Fn&& fn) {
  std::apply([&](const auto&... field) { (fn(field), ...); }, table);
}

template <class T>
concept HasFields = requires {
  T::Fields();
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The value type of a member: T for T and for std::optional<T>.
template <class T>
struct ValueOf {
  using type = T;
};
template <class T>
struct ValueOf<std::optional<T>> {
  using type = T;
};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class T>
struct IsMap : std::false_type {};
template <class V>
struct IsMap<std::map<std::string, V>> : std::true_type {};

// ---- JSON writing ----

template <class R, class Table>
nlohmann::ordered_json ToJson(const R& record, const Table& table);

template <class T>
nlohmann::ordered_json ValueToJson(const T& value) {
  if constexpr (IsOptional<T>::value) {
    if (!value) return nullptr;
    return ValueToJson(*value);
  } else if constexpr (IsVector<T>::value) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& element : value) list.push_back(ValueToJson(element));
    return list;
  } else if constexpr (std::is_same_v<T, util::Uuid>) {
    return value.ToString();
  } else if constexpr (std::is_same_v<T, util::Time>) {
    return util::FormatRFC3339(value);
  } else if constexpr (util::TextEnum<T>) {
    return std::string(ToText(value));
  } else if constexpr (HasFields<T>) {
    return ToJson(value, T::Fields());
  } else if constexpr (requires {
                         T::Empty();
                         value.Value();
                       }) {
    // A jsonb column: an absent value shows as the empty one ({} or []).
    if (!value.Value()) return nlohmann::ordered_json(*T::Empty().Value());
    return nlohmann::ordered_json(*value.Value());
  } else {
    return nlohmann::ordered_json(value);
  }
}

template <class T>
bool IsEmptyValue(const T& value) {
  if constexpr (IsOptional<T>::value) {
    return !value.has_value();
  } else if constexpr (IsVector<T>::value || IsMap<T>::value) {
    return value.empty();
  } else if constexpr (requires {
                         T::Empty();
                         value.Value();
                       }) {
    // A jsonb column: absent, or an empty object or list.
    return !value.Value() || value.Value()->empty();
  } else {
    return false;
  }
}

// The record as a JSON object: the table's keys in order.
template <class R, class Table>
nlohmann::ordered_json ToJson(const R& record, const Table& table) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  ForEach(table, [&](const auto& field) {
    if (!field.InJson()) return;
    const auto& value = record.*field.member;
    using T = std::remove_cvref_t<decltype(value)>;
    if constexpr (HasFields<T>) {
      if (field.inline_fields) {
        nlohmann::ordered_json inner = ToJson(value, T::Fields());
        for (auto& [key, member] : inner.items()) out[key] = std::move(member);
        return;
      }
    }
    if (field.omit_empty && IsEmptyValue(value)) return;
    if constexpr (IsVector<T>::value) {
      if (field.null_when_empty && value.empty()) {
        out[std::string(field.key)] = nullptr;
        return;
      }
    }
    if constexpr (requires {
                    T::Empty();
                    value.Value();
                  }) {
      if (field.absent_as_null && !value.Value()) {
        out[std::string(field.key)] = nullptr;
        return;
      }
    }
    out[std::string(field.key)] = ValueToJson(value);
  });
  return out;
}

template <HasFields R>
nlohmann::ordered_json ToJson(const R& record) {
  return ToJson(record, R::Fields());
}

// A list of records as a JSON list.
template <class R>
nlohmann::ordered_json ListToJson(const std::vector<R>& records) {
  return ValueToJson(records);
}

// ---- JSON text, written without a tree ----
//
// The same keys, order and values as ToJson, written straight into a util::JsonWriter: the
// text is what util::ReplyJson gives for ToJson's tree, byte for byte.

template <class R, class Table>
void WriteJson(util::JsonWriter& out, const R& record, const Table& table);

template <class T>
void WriteValue(util::JsonWriter& out, const T& value) {
  if constexpr (IsOptional<T>::value) {
    if (!value) {
      out.Null();
    } else {
      WriteValue(out, *value);
    }
  } else if constexpr (IsVector<T>::value) {
    out.Raw('[');
    bool first = true;
    for (const auto& element : value) {
      if (!first) out.Raw(',');
      first = false;
      WriteValue(out, element);
    }
    out.Raw(']');
  } else if constexpr (std::is_same_v<T, util::Uuid>) {
    out.Id(value);
  } else if constexpr (std::is_same_v<T, util::Time>) {
    out.Timestamp(value);
  } else if constexpr (util::TextEnum<T>) {
    out.String(ToText(value));
  } else if constexpr (HasFields<T>) {
    WriteJson(out, value, T::Fields());
  } else if constexpr (requires {
                         T::Empty();
                         value.Value();
                       }) {
    if (value.Value()) {
      out.Value(*value.Value());
    } else {
      static const auto kEmpty = *T::Empty().Value();
      out.Value(kEmpty);
    }
  } else if constexpr (std::is_same_v<T, std::string>) {
    out.String(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    out.Bool(value);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    out.Integer(value);
  } else if constexpr (std::is_integral_v<T>) {
    out.Unsigned(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    out.Double(static_cast<double>(value));
  } else if constexpr (std::is_same_v<T, nlohmann::ordered_json> ||
                       std::is_same_v<T, nlohmann::json>) {
    out.Value(value);
  } else {
    out.Value(nlohmann::ordered_json(value));
  }
}

// The keys of the record, as ToJson(record, table) would write them, after `first`.
template <class R, class Table>
void WriteMembers(util::JsonWriter& out, const R& record, const Table& table, bool& first) {
  ForEach(table, [&](const auto& field) {
    if (!field.InJson()) return;
    const auto& value = record.*field.member;
    using T = std::remove_cvref_t<decltype(value)>;
    if constexpr (HasFields<T>) {
      if (field.inline_fields) {
        WriteMembers(out, value, T::Fields(), first);
        return;
      }
    }
    if (field.omit_empty && IsEmptyValue(value)) return;
    if (!first) out.Raw(',');
    first = false;
    out.String(field.key);
    out.Raw(':');
    if constexpr (IsVector<T>::value) {
      if (field.null_when_empty && value.empty()) {
        out.Null();
        return;
      }
    }
    if constexpr (requires {
                    T::Empty();
                    value.Value();
                  }) {
      if (field.absent_as_null && !value.Value()) {
        out.Null();
        return;
      }
    }
    WriteValue(out, value);
  });
}

// The record as ToJson(record, table) would write it.
template <class R, class Table>
void WriteJson(util::JsonWriter& out, const R& record, const Table& table) {
  out.Raw('{');
  bool first = true;
  WriteMembers(out, record, table, first);
  out.Raw('}');
}

// The reply text of a record, or of a list of records.
template <HasFields R>
std::string ToJsonText(const R& record) {
  util::JsonWriter& out = util::JsonWriter::ForThisThread();
  WriteJson(out, record, R::Fields());
  return out.Take();
}
template <HasFields R>
std::string ToJsonText(const std::vector<R>& records) {
  util::JsonWriter& out = util::JsonWriter::ForThisThread();
  WriteValue(out, records);
  return out.Take();
}

// ---- body binding ----

template <class R, class Table>
void Read(binding::ObjectReader& reader, R& record, const Table& table);

namespace detail {

template <class M>
void ReadMember(binding::ObjectReader& r, std::string_view key, M& out, bool any_value) {
  using V = typename ValueOf<M>::type;
  if constexpr (std::is_same_v<V, std::string>) {
    r.String(key, out);
  } else if constexpr (std::is_same_v<V, int64_t>) {
    r.Int(key, out);
  } else if constexpr (std::is_same_v<V, double>) {
    r.Double(key, out);
  } else if constexpr (std::is_same_v<V, bool>) {
    r.Bool(key, out);
  } else if constexpr (std::is_same_v<V, util::Uuid>) {
    r.Uuid(key, out);
  } else if constexpr (std::is_same_v<V, nlohmann::json>) {
    if (any_value) {
      r.Any(key, out);
    } else {
      r.Object(key, out);
    }
  } else if constexpr (std::is_same_v<V, std::vector<std::string>>) {
    r.StringList(key, out);
  } else if constexpr (std::is_same_v<V, std::vector<util::Uuid>>) {
    r.UuidList(key, out);
  } else if constexpr (IsVector<V>::value && HasFields<typename V::value_type>) {
    using Element = typename V::value_type;
    r.ObjectList(key, out, [](binding::ObjectReader& element, Element& item) {
      Read(element, item, Element::Fields());
    });
  } else {
    static_assert(sizeof(M) == 0, "no binding for this member type");
  }
}

}  // namespace detail

// Reads the table's JSON keys of one object into `record`.
template <class R, class Table>
void Read(binding::ObjectReader& reader, R& record, const Table& table) {
  ForEach(table, [&](const auto& field) {
    if (!field.InJson()) return;
    detail::ReadMember(reader, field.key, record.*field.member, field.any_value);
  });
}

// Binds a request body that must be one JSON object; a failure's text is the binder's.
template <class R, class Table>
Result<R> Bind(std::string_view body, const Table& table) {
  auto object = binding::ParseJsonObject(body);
  if (!object) return Fail(object.error());
  R record;
  binding::ObjectReader reader(*object);
  Read(reader, record, table);
  if (auto done = reader.Finish(); !done) return Fail(done.error());
  return record;
}

template <HasFields R>
Result<R> Bind(std::string_view body) {
  return Bind<R>(body, R::Fields());
}

// Whether any JSON field of the record is given (an update body that changes something).
template <HasFields R>
bool AnyGiven(const R& record) {
  bool any = false;
  ForEach(R::Fields(), [&](const auto& field) {
    if (field.InJson() && !IsEmptyValue(record.*field.member)) any = true;
  });
  return any;
}

}  // namespace korvel::fields
