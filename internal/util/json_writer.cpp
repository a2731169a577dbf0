/*
 * Builds JSON text by appending to one string, out_, which the methods here and nlohmann's
 * serializer share, so pieces land in the order of the calls. Walk switches on the type of a tree
 * value, recurses into objects and arrays and passes scalars to the same methods that callers use
 * for single fields. What those methods don't format themselves is wrapped in a temporary JSON
 * value and goes through Library. A round starts with ForThisThread, which empties the buffer, and
 * ends with Take.
 */
#include "internal/util/json_writer.h"

#include <charconv>
#include <cmath>

namespace korvel::util {

bool IsPlainJsonText(std::string_view text) {
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7f || c == '"' || c == '\\') return false;
  }
  return true;
}

JsonWriter::JsonWriter()
    : library_(nlohmann::detail::output_adapter<char>(out_), ' ',
               nlohmann::json::error_handler_t::replace) {}

JsonWriter& JsonWriter::ForThisThread() {
  thread_local JsonWriter writer;
  writer.out_.clear();
  return writer;
}

std::string JsonWriter::Take() {
  // Copied, not moved, so that out_ keeps its capacity for the next text; only a buffer above 1
  // MiB is given back.
  std::string text(out_);
  constexpr size_t kKeptBytes = 1 << 20;
  if (out_.capacity() > kKeptBytes) std::string().swap(out_);
  out_.clear();
  return text;
}

template <class J>
void JsonWriter::Walk(const J& value) {
  switch (value.type()) {
    case J::value_t::object: {
      out_ += '{';
      bool first = true;
      for (const auto& [key, item] : value.items()) {
        if (!first) out_ += ',';
        first = false;
        String(key);
        out_ += ':';
        Walk(item);
      }
      out_ += '}';
      return;
    }
    case J::value_t::array: {
      out_ += '[';
      bool first = true;
      for (const auto& item : value) {
        if (!first) out_ += ',';
        first = false;
        Walk(item);
      }
      out_ += ']';
      return;
    }
    case J::value_t::string:
      String(value.template get_ref<const std::string&>());
      return;
    case J::value_t::boolean:
      Bool(value.template get<bool>());
      return;
    case J::value_t::null:
      Null();
      return;
    case J::value_t::number_integer:
      Integer(value.template get<int64_t>());
      return;
    case J::value_t::number_unsigned:
      Unsigned(value.template get<uint64_t>());
      return;
    case J::value_t::number_float:
      Double(value.template get<double>());
      return;
    default:
      // Binary and discarded values land here; the copy into an ordered_json is needed because
      // library_ serializes only that type.
      Library(nlohmann::ordered_json(value));
      return;
  }
}

// The header's inline Value calls Walk, whose body is only here, so both tree types are
// instantiated for other translation units.
template void JsonWriter::Walk(const nlohmann::ordered_json&);
template void JsonWriter::Walk(const nlohmann::json&);

void JsonWriter::String(std::string_view text) {
  if (IsPlainJsonText(text)) {
    Quoted(text);
  } else {
    Library(nlohmann::ordered_json(std::string(text)));
  }
}

void JsonWriter::Integer(int64_t value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, end);
}

void JsonWriter::Unsigned(uint64_t value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, end);
}

void JsonWriter::Double(double value) {
  constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53
  // 5.0 passes and is written as 5, while 5.25 fails the trunc test. NaN and infinities go to the
  // library, which writes null. The limit also keeps the cast within int64_t.
  if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < kExactIntegerLimit) {
    Integer(static_cast<int64_t>(value));
  } else {
    Library(nlohmann::ordered_json(value));
  }
}

void JsonWriter::Id(const util::Uuid& id) {
  out_ += '"';
  id.AppendTo(out_);
  out_ += '"';
}

void JsonWriter::Timestamp(util::Time t) {
  out_ += '"';
  AppendRFC3339(out_, t);
  out_ += '"';
}

void JsonWriter::Quoted(std::string_view text) {
  out_ += '"';
  out_ += text;
  out_ += '"';
}

void JsonWriter::Library(const nlohmann::ordered_json& value) {
  library_.dump(value, false, false, 0);
}

}  // namespace korvel::util
