/*
 * Turns request body text into a parsed JSON object, then copies or moves typed values out of it
 * into a caller's record. ParseJsonObject comes first, and its result must stay alive while an
 * ObjectReader refers to it. Each read finds its value through Lookup, checks or converts it, and
 * then either stores it or records a failure through Refuse. The recorded failure is shared state:
 * once it is set, Lookup finds nothing, so later reads in a chain change nothing. No read reports
 * an error itself, so the caller has to ask Finish before using the record.
 */
#include "internal/util/json_body.h"

#include <cmath>
#include <limits>

namespace korvel::binding {

namespace {

constexpr std::string_view kBodyPrefix = "invalid request body: ";
// Longest excerpt of the body that a failure text quotes.
constexpr size_t kMaxExcerpt = 40;

// Length of the well-formed UTF-8 sequence starting at text[i], or 0 when there is none.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
  // The cast matters where char is signed: a byte such as 0xC3 would otherwise be negative and
  // pass the `< 0x80` test as ASCII.
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  // The high bits of the lead byte give the length: 0xC3 >> 5 is 0x6, so 2 bytes; 0xE2 >> 4 is
  // 0xE, so 3. A continuation byte such as 0x80 matches no row and gives 0.
  size_t n = lead < 0x80           ? 1
             : (lead >> 5) == 0x6  ? 2
             : (lead >> 4) == 0xE  ? 3
             : (lead >> 3) == 0x1E ? 4
                                   : 0;
  // The bounds test must precede the loop, which reads up to text[i + n - 1]. A sequence cut off
  // at the end of the text counts as malformed.
  if (n == 0 || i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return n;
}

// Keeps a failure text printable and safe to put into a JSON reply: control characters and
// bytes that are not well-formed UTF-8 become '?'.
std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t n = Utf8SequenceLength(text, i);
    if (n == 0 || (n == 1 && static_cast<unsigned char>(text[i]) < 0x20)) {
      out += '?';
      // Skips one byte only, so scanning resumes at the next possible character: a lone 0xE2
      // followed by "A" becomes "?A".
      ++i;
      continue;
    }
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

// Shortens the quoted excerpt of the input that follows `marker` in a parser message
// ("last read: '...'", "parsing '...'"), cutting at a character boundary.
void ShortenExcerpt(std::string& message, std::string_view marker) {
  size_t pos = message.find(marker);
  if (pos == std::string::npos) return;
  size_t start = pos + marker.size();
  // Searches from the back because the quoted input may itself contain this text. `end` is the
  // index of the closing quote.
  size_t end = message.rfind("'; expected ");
  if (end == std::string::npos || end < start) {
    // Without an "expected" part, the excerpt must run to a quote that ends the message; any other
    // shape is left unchanged.
    if (message.size() <= start || message.back() != '\'') return;
    end = message.size() - 1;
  }
  if (end - start <= kMaxExcerpt) return;
  // Steps back from the middle of a multi-byte character. With a 100-byte ASCII excerpt, 40 bytes
  // stay and 60 become "..."; if byte 40 is the last byte of a 3-byte character, only 38 stay.
  size_t cut = start + kMaxExcerpt;
  while (cut > start && (static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80) --cut;
  message.replace(cut, end - cut, "...");
}

// A marker that does not occur leaves the message as it is, so both can be tried in turn.
// Printable runs last and so covers the whole text, including input bytes quoted by the library.
std::string ParserMessage(const nlohmann::json::exception& e) {
  std::string message = e.what();
  // Drop the library's "[json.exception.parse_error.101] " tag.
  if (!message.empty() && message.front() == '[') {
    size_t close = message.find("] ");
    if (close != std::string::npos) message.erase(0, close + 2);
  }
  ShortenExcerpt(message, "last read: '");
  ShortenExcerpt(message, "parsing '");
  return Printable(message);
}

// Checks for the four whitespace characters JSON allows. Empty text counts as blank.
bool IsBlank(std::string_view text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

// The returned std::unexpected converts to both Result and Status, so parsing and Finish report
// the same error kind.
std::unexpected<Error> BindingFailure(std::string message) {
  return Fail(std::move(message), ErrorKind::kValidation);
}

}  // namespace

namespace {

// Thrown by the parser callback to stop at the first container nested too deep.
struct NestingTooDeep {};

bool LimitDepth(int depth, nlohmann::json::parse_event_t event, nlohmann::json& /*parsed*/) {
  // `depth` counts the containers already open around the one that starts here.
  bool opens = event == nlohmann::json::parse_event_t::object_start ||
               event == nlohmann::json::parse_event_t::array_start;
  // The body's own object arrives with depth 0, so with a limit of 64 the 64th level arrives with
  // 63 and passes, and the 65th arrives with 64 and throws. Returning false would only discard the
  // value and let parsing go on.
  if (opens && depth >= kMaxBodyDepth) throw NestingTooDeep{};
  return true;
}

}  // namespace

Result<nlohmann::json> ParseJsonObject(std::string_view body) {
  if (IsBlank(body)) return BindingFailure(std::string(kBodyPrefix) + "unexpected end of input");
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(body, LimitDepth);
  } catch (const nlohmann::json::exception& e) {
    return BindingFailure(std::string(kBodyPrefix) + ParserMessage(e));
  } catch (const NestingTooDeep&) {
    return BindingFailure(std::string(kBodyPrefix) + "nesting deeper than " +
                          std::to_string(kMaxBodyDepth) + " levels");
  }
  // Valid JSON such as `[1]`, `5` or `null` gets this far and is refused here.
  if (!parsed.is_object()) {
    return BindingFailure(std::string(kBodyPrefix) + "expected a JSON object");
  }
  return parsed;
}

// ---- ObjectReader ----

ObjectReader::ObjectReader(const nlohmann::json& object, std::string path)
    : object_(object), path_(std::move(path)) {}

// Overload resolution picks this constructor for a non-const object, as in fields::Bind, so moving
// is the default there. Pass a const reference to keep the body intact.
ObjectReader::ObjectReader(nlohmann::json& object, std::string path)
    : object_(object), movable_(&object), path_(std::move(path)) {}

void ObjectReader::Take(const nlohmann::json& value, nlohmann::json& out) {
  // `value` lies inside the object this reader may change whenever movable_ is set.
  if (movable_ != nullptr) {
    // The cast is valid because movable_ is set only from a non-const object. The moved-from value
    // becomes null, so a second read of the same key looks as if the key was not given, without a
    // failure.
    out = std::move(const_cast<nlohmann::json&>(value));
  } else {
    out = value;
  }
}

void ObjectReader::Take(const nlohmann::json& value, std::optional<nlohmann::json>& out) {
  if (!out) out.emplace();
  Take(value, *out);
}

ObjectReader ObjectReader::ElementReader(const nlohmann::json& element, std::string path) const {
  if (movable_ != nullptr)
    return ObjectReader(const_cast<nlohmann::json&>(element), std::move(path));
  return ObjectReader(element, std::move(path));
}

// The result points into object_ and copies nothing. Callers treat nullptr as "leave the output
// alone", whatever the cause.
const nlohmann::json* ObjectReader::Lookup(std::string_view key) const {
  if (failed_ || !object_.is_object()) return nullptr;
  auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

// With path "items[2]" and key "quantity" this gives "items[2].quantity"; at the top level the key
// stands alone.
std::string ObjectReader::PathOf(std::string_view key) const {
  if (path_.empty()) return std::string(key);
  std::string out;
  out.reserve(path_.size() + 1 + key.size());
  out.append(path_).append(".").append(key);
  return out;
}

std::string ObjectReader::ElementPath(std::string_view key, size_t index) const {
  return PathOf(key) + "[" + std::to_string(index) + "]";
}

void ObjectReader::Refuse(const std::string& path, std::string_view what) {
  if (failed_) return;
  failed_ = true;
  // The 16 extra bytes cover the 15 fixed characters around the path and the reason.
  failure_.reserve(path.size() + what.size() + 16);
  failure_.append("json: field \"").append(path).append("\" ").append(what);
}

bool ObjectReader::ExpectArray(std::string_view key, const nlohmann::json& value) {
  if (value.is_array()) return true;
  Refuse(PathOf(key), "must be an array");
  return false;
}

// Outputs read before the failure keep their new values, so a record is only complete when this
// succeeds.
Status ObjectReader::Finish() const {
  if (failed_) return BindingFailure(failure_);
  return {};
}

namespace {

// Reads one JSON value as T; on failure returns nullopt and sets `what` to the reason.
std::optional<std::string> AsString(const nlohmann::json& v, std::string& what) {
  if (v.is_string()) return v.get<std::string>();
  what = "must be a string";
  return std::nullopt;
}

std::optional<int64_t> AsInt(const nlohmann::json& v, std::string& what) {
  // The library stores non-negative integers as unsigned and also reports them as integers, so
  // this branch has to exclude them and takes only the negative ones from a parsed body.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<int64_t>();
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    // 9223372036854775807 passes and 9223372036854775808 is refused; without the test the cast
    // would wrap to a negative number.
    if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return static_cast<int64_t>(u);
    }
    what = "is out of range for a 64-bit integer";
    return std::nullopt;
  }
  // Also reached by 2.0 and 1e3, which the library stores as floating point even though their
  // values are whole.
  what = "must be an integer";
  return std::nullopt;
}

std::optional<double> AsDouble(const nlohmann::json& v, std::string& what) {
  // Integers are accepted too, so 3 reads as 3.0; beyond 2^53 they may be rounded.
  if (v.is_number()) return v.get<double>();
  what = "must be a number";
  return std::nullopt;
}

std::optional<bool> AsBool(const nlohmann::json& v, std::string& what) {
  if (v.is_boolean()) return v.get<bool>();
  what = "must be a boolean";
  return std::nullopt;
}

std::optional<util::Uuid> AsUuid(const nlohmann::json& v, std::string& what) {
  if (!v.is_string()) {
    what = "must be a UUID string";
    return std::nullopt;
  }
  // get_ref avoids copying the string but throws on any other type, hence the check above.
  auto parsed = util::Uuid::Parse(v.get_ref<const std::string&>());
  if (!parsed) {
    what = "must be a UUID: " + parsed.error().message;
    return std::nullopt;
  }
  return *parsed;
}

}  // namespace

// `convert` returns nullopt and fills `what` on a mismatch; `out` is assigned only after a
// successful conversion.
template <class T, class Convert>
ObjectReader& ObjectReader::ReadScalar(std::string_view key, std::optional<T>& out,
                                       Convert convert) {
  const nlohmann::json* value = Lookup(key);
  if (value == nullptr) return *this;
  std::string what;
  auto converted = convert(*value, what);
  if (!converted) {
    Refuse(PathOf(key), what);
    return *this;
  }
  out = std::move(*converted);
  return *this;
}

template <class T, class Convert>
ObjectReader& ObjectReader::ReadScalar(std::string_view key, T& out, Convert convert) {
  std::optional<T> read;
  // Resolves to the more specialized optional overload, not to itself. The temporary shows whether
  // a value was given, so a default already in `out` survives an absent key.
  ReadScalar(key, read, convert);
  if (read) out = std::move(*read);
  return *this;
}

ObjectReader& ObjectReader::String(std::string_view key, std::optional<std::string>& out) {
  return ReadScalar(key, out, AsString);
}
ObjectReader& ObjectReader::String(std::string_view key, std::string& out) {
  return ReadScalar(key, out, AsString);
}
ObjectReader& ObjectReader::Int(std::string_view key, std::optional<int64_t>& out) {
  return ReadScalar(key, out, AsInt);
}
ObjectReader& ObjectReader::Int(std::string_view key, int64_t& out) {
  return ReadScalar(key, out, AsInt);
}
ObjectReader& ObjectReader::Double(std::string_view key, std::optional<double>& out) {
  return ReadScalar(key, out, AsDouble);
}
ObjectReader& ObjectReader::Double(std::string_view key, double& out) {
  return ReadScalar(key, out, AsDouble);
}
ObjectReader& ObjectReader::Bool(std::string_view key, std::optional<bool>& out) {
  return ReadScalar(key, out, AsBool);
}
ObjectReader& ObjectReader::Bool(std::string_view key, bool& out) {
  return ReadScalar(key, out, AsBool);
}
ObjectReader& ObjectReader::Uuid(std::string_view key, std::optional<util::Uuid>& out) {
  return ReadScalar(key, out, AsUuid);
}
ObjectReader& ObjectReader::Uuid(std::string_view key, util::Uuid& out) {
  return ReadScalar(key, out, AsUuid);
}

ObjectReader& ObjectReader::Object(std::string_view key, std::optional<nlohmann::json>& out) {
  const nlohmann::json* value = Lookup(key);
  if (value == nullptr) return *this;
  // The type is checked before Take, since Take may move the value out of the body.
  if (!value->is_object()) {
    Refuse(PathOf(key), "must be an object");
    return *this;
  }
  Take(*value, out);
  return *this;
}

ObjectReader& ObjectReader::Object(std::string_view key, nlohmann::json& out) {
  std::optional<nlohmann::json> read;
  Object(key, read);
  if (read) out = std::move(*read);
  return *this;
}

ObjectReader& ObjectReader::Any(std::string_view key, std::optional<nlohmann::json>& out) {
  const nlohmann::json* value = Lookup(key);
  // With no type to check, this read cannot record a failure of its own.
  if (value != nullptr) Take(*value, out);
  return *this;
}

ObjectReader& ObjectReader::Any(std::string_view key, nlohmann::json& out) {
  const nlohmann::json* value = Lookup(key);
  if (value != nullptr) Take(*value, out);
  return *this;
}

ObjectReader& ObjectReader::StringList(std::string_view key,
                                       std::optional<std::vector<std::string>>& out) {
  const nlohmann::json* value = Lookup(key);
  if (value == nullptr || !ExpectArray(key, *value)) return *this;
  // Items are collected apart from `out`, so a bad element leaves the output untouched rather than
  // half filled.
  std::vector<std::string> items;
  items.reserve(value->size());
  for (size_t i = 0; i < value->size(); ++i) {
    std::string what;
    // A null counts as "not given" only for keys. Inside a list it is refused: `["a", null]` under
    // "tags" fails as "tags[1]" must be a string.
    auto item = AsString((*value)[i], what);
    if (!item) {
      Refuse(ElementPath(key, i), what);
      return *this;
    }
    items.push_back(std::move(*item));
  }
  out = std::move(items);
  return *this;
}

ObjectReader& ObjectReader::StringList(std::string_view key, std::vector<std::string>& out) {
  std::optional<std::vector<std::string>> read;
  StringList(key, read);
  if (read) out = std::move(*read);
  return *this;
}

ObjectReader& ObjectReader::UuidList(std::string_view key,
                                     std::optional<std::vector<util::Uuid>>& out) {
  const nlohmann::json* value = Lookup(key);
  if (value == nullptr || !ExpectArray(key, *value)) return *this;
  std::vector<util::Uuid> items;
  items.reserve(value->size());
  for (size_t i = 0; i < value->size(); ++i) {
    std::string what;
    auto item = AsUuid((*value)[i], what);
    if (!item) {
      Refuse(ElementPath(key, i), what);
      return *this;
    }
    items.push_back(*item);
  }
  // An empty array reaches this point and stores an empty list, which keeps it distinct from
  // nullopt.
  out = std::move(items);
  return *this;
}

ObjectReader& ObjectReader::UuidList(std::string_view key, std::vector<util::Uuid>& out) {
  std::optional<std::vector<util::Uuid>> read;
  UuidList(key, read);
  // A given `[]` clears the caller's list, while an absent or null key keeps it.
  if (read) out = std::move(*read);
  return *this;
}

}  // namespace korvel::binding
