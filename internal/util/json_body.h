#pragma once

// Reading a JSON request body into a request record: ParseJsonObject and ObjectReader. Plain
// JSON work with no HTTP in it, so that the field tables (util/fields.h) can bind a body too.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::binding {

// Arrays and objects may nest this deep in a request body (the body's own object counts as the
// first level). Far beyond any real document, and low enough that the recursive parts of the
// JSON library (copies, dump()) stay well inside a worker's stack.
inline constexpr int kMaxBodyDepth = 64;

// Parses a request body that must be exactly one JSON object. An empty body, text that is not
// JSON, nesting deeper than kMaxBodyDepth and any other top-level value are binding failures
// (kind kValidation) whose message starts with "invalid request body: ". The message never
// carries more than a short excerpt of the body.
Result<nlohmann::json> ParseJsonObject(std::string_view body);

// Reads the fields of one JSON object into a request record.
//
//   binding::ObjectReader r(*body);
//   r.String("name", req.name).Int("quantity", req.quantity).Uuid("order_id", req.order_id);
//   r.ObjectList("items", req.items, [](binding::ObjectReader& e, ItemRequest& item) {
//     e.Uuid("product_id", item.product_id).Int("quantity", item.quantity);
//   });
//   if (auto s = r.Finish(); !s) return s.error();
//
// A key that is absent or null is not given: the output keeps nullopt (or, for the plain-value
// overloads, its current value). Keys the record does not read are ignored. A value of the wrong
// type is a binding failure naming the key path and the expected type, e.g.
// `json: field "items[2].quantity" must be an integer`. Only the first failure is kept; reads
// after it do nothing.
class ObjectReader {
 public:
  // `object` must be a JSON object and must outlive the reader. `path` prefixes the keys in
  // failure texts ("items[2]" for a list element); empty at the top level.
  explicit ObjectReader(const nlohmann::json& object, std::string path = {});
  // A reader over a parsed body the caller no longer needs: Object and Any move the values
  // they read out of it (leaving null behind) instead of copying them. Read each key once.
  explicit ObjectReader(nlohmann::json& object, std::string path = {});

  ObjectReader& String(std::string_view key, std::optional<std::string>& out);
  ObjectReader& String(std::string_view key, std::string& out);
  // A JSON integer within the int64 range; a number with a fraction or an exponent is refused.
  ObjectReader& Int(std::string_view key, std::optional<int64_t>& out);
  ObjectReader& Int(std::string_view key, int64_t& out);
  // Any finite JSON number.
  ObjectReader& Double(std::string_view key, std::optional<double>& out);
  ObjectReader& Double(std::string_view key, double& out);
  ObjectReader& Bool(std::string_view key, std::optional<bool>& out);
  ObjectReader& Bool(std::string_view key, bool& out);
  // A JSON string in the canonical UUID form; the failure text carries the parser's text.
  ObjectReader& Uuid(std::string_view key, std::optional<util::Uuid>& out);
  ObjectReader& Uuid(std::string_view key, util::Uuid& out);
  // A JSON object, kept as it is. The plain overload leaves `out` null when not given.
  ObjectReader& Object(std::string_view key, std::optional<nlohmann::json>& out);
  ObjectReader& Object(std::string_view key, nlohmann::json& out);
  // Any JSON value other than null, kept as it is.
  ObjectReader& Any(std::string_view key, std::optional<nlohmann::json>& out);
  ObjectReader& Any(std::string_view key, nlohmann::json& out);
  // JSON arrays. The optional overloads tell "absent or null" (nullopt) from "[]" (empty list).
  ObjectReader& StringList(std::string_view key, std::optional<std::vector<std::string>>& out);
  ObjectReader& StringList(std::string_view key, std::vector<std::string>& out);
  ObjectReader& UuidList(std::string_view key, std::optional<std::vector<util::Uuid>>& out);
  ObjectReader& UuidList(std::string_view key, std::vector<util::Uuid>& out);
  // An array of objects; `fn(ObjectReader& element, T& item)` fills one element. Every element
  // must be an object; failures inside an element name it as "key[i].field".
  template <class T, class Fn>
  ObjectReader& ObjectList(std::string_view key, std::optional<std::vector<T>>& out, Fn&& fn);
  template <class T, class Fn>
  ObjectReader& ObjectList(std::string_view key, std::vector<T>& out, Fn&& fn);

  bool Failed() const { return failed_; }
  // Success, or the first failure.
  Status Finish() const;

 private:
  // The value under `key`, or nullptr when absent, null, or a failure is already recorded.
  const nlohmann::json* Lookup(std::string_view key) const;
  // Stores the looked-up `value` into `out`: moved when the reader may move, else copied.
  void Take(const nlohmann::json& value, nlohmann::json& out);
  void Take(const nlohmann::json& value, std::optional<nlohmann::json>& out);
  // A reader for one element of a list, movable when this reader is.
  ObjectReader ElementReader(const nlohmann::json& element, std::string path) const;
  std::string PathOf(std::string_view key) const;
  std::string ElementPath(std::string_view key, size_t index) const;
  void Refuse(const std::string& path, std::string_view what);
  // Reads one scalar through `convert(value, reason) -> std::optional<T>`.
  template <class T, class Convert>
  ObjectReader& ReadScalar(std::string_view key, std::optional<T>& out, Convert convert);
  template <class T, class Convert>
  ObjectReader& ReadScalar(std::string_view key, T& out, Convert convert);
  // Fails unless `value` is an array; on success the caller walks its elements.
  bool ExpectArray(std::string_view key, const nlohmann::json& value);

  const nlohmann::json& object_;
  nlohmann::json* movable_ = nullptr;  // the same object, when values may be moved out of it
  std::string path_;
  bool failed_ = false;
  std::string failure_;
};

template <class T, class Fn>
ObjectReader& ObjectReader::ObjectList(std::string_view key, std::optional<std::vector<T>>& out,
                                       Fn&& fn) {
  const nlohmann::json* value = Lookup(key);
  if (value == nullptr || !ExpectArray(key, *value)) return *this;
  std::vector<T> items;
  items.reserve(value->size());
  for (size_t i = 0; i < value->size(); ++i) {
    const nlohmann::json& element = (*value)[i];
    std::string path = ElementPath(key, i);
    if (!element.is_object()) {
      Refuse(path, "must be an object");
      return *this;
    }
    ObjectReader reader = ElementReader(element, std::move(path));
    T& item = items.emplace_back();
    fn(reader, item);
    if (reader.failed_) {
      failed_ = true;
      failure_ = std::move(reader.failure_);
      return *this;
    }
  }
  out = std::move(items);
  return *this;
}

template <class T, class Fn>
ObjectReader& ObjectReader::ObjectList(std::string_view key, std::vector<T>& out, Fn&& fn) {
  std::optional<std::vector<T>> read;
  ObjectList(key, read, std::forward<Fn>(fn));
  if (read) out = std::move(*read);
  return *this;
}

}  // namespace korvel::binding
