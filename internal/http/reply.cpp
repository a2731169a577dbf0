#include "internal/http/reply.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "internal/constants/http_errors.h"

namespace korvel::util {

namespace {

using JsonSerializer = nlohmann::detail::serializer<contract::Json>;

// Printable ASCII without quote or backslash is its own JSON text; everything else goes
// through the JSON library, which escapes it and replaces bytes that are not UTF-8.
bool IsPlainJsonText(std::string_view text) {
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7f || c == '"' || c == '\\') return false;
  }
  return true;
}

// Writes reply JSON straight into one string: the text the JSON library's dump() gives
// (compact, bytes that are not UTF-8 replaced by U+FFFD), except that money and rates, which
// are doubles, are written in their shortest form and an integral value without a fraction
// ("5", not "5.0"). The library has no hook for the number form, so the walk over objects and
// arrays is written here; scalars other than integral doubles and plain strings are handed to
// its serializer, which writes into the same string.
//
// Each thread keeps one writer and its buffer: the buffer grows to the largest reply once, and
// every body is then one allocation of its exact size.
class ReplyWriter {
 public:
  ReplyWriter()
      : library_(nlohmann::detail::output_adapter<char>(out_), ' ',
                 nlohmann::json::error_handler_t::replace) {}
  ReplyWriter(const ReplyWriter&) = delete;
  ReplyWriter& operator=(const ReplyWriter&) = delete;

  static ReplyWriter& ForThisThread() {
    thread_local ReplyWriter writer;
    writer.out_.clear();
    return writer;
  }

  // The text written so far, and the buffer emptied for the next reply.
  std::string Take() {
    std::string text(out_);
    constexpr size_t kKeptBytes = 1 << 20;
    if (out_.capacity() > kKeptBytes) std::string().swap(out_);
    out_.clear();
    return text;
  }

  void Value(const contract::Json& value) {
    switch (value.type()) {
      case contract::Json::value_t::object: {
        out_ += '{';
        bool first = true;
        for (const auto& [key, item] : value.items()) {
          if (!first) out_ += ',';
          first = false;
          String(key);
          out_ += ':';
          Value(item);
        }
        out_ += '}';
        return;
      }
      case contract::Json::value_t::array: {
        out_ += '[';
        bool first = true;
        for (const auto& item : value) {
          if (!first) out_ += ',';
          first = false;
          Value(item);
        }
        out_ += ']';
        return;
      }
      case contract::Json::value_t::string: {
        const auto& text = value.get_ref<const std::string&>();
        if (IsPlainJsonText(text)) {
          Quoted(text);
        } else {
          library_.dump(value, false, false, 0);
        }
        return;
      }
      case contract::Json::value_t::boolean:
        out_ += value.get<bool>() ? "true" : "false";
        return;
      case contract::Json::value_t::null:
        out_ += "null";
        return;
      case contract::Json::value_t::number_integer:
        Integer(value.get<int64_t>());
        return;
      case contract::Json::value_t::number_unsigned:
        Integer(value.get<uint64_t>());
        return;
      case contract::Json::value_t::number_float:
        Double(value.get<double>(), value);
        return;
      default:
        library_.dump(value, false, false, 0);
        return;
    }
  }

  void String(std::string_view text) {
    if (IsPlainJsonText(text)) {
      Quoted(text);
    } else {
      library_.dump(contract::Json(std::string(text)), false, false, 0);
    }
  }

  void Raw(std::string_view text) { out_ += text; }

 private:
  void Quoted(std::string_view text) {
    out_ += '"';
    out_ += text;
    out_ += '"';
  }

  template <class T>
  void Integer(T v) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    out_.append(buffer, end);
  }

  void Double(double v, const contract::Json& value) {
    constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53
    if (std::isfinite(v) && std::trunc(v) == v && std::fabs(v) < kExactIntegerLimit) {
      Integer(static_cast<int64_t>(v));
    } else {
      library_.dump(value, false, false, 0);
    }
  }

  std::string out_;  // declared before library_, which writes into it
  JsonSerializer library_;
};

std::string Serialize(const contract::Json& value) {
  ReplyWriter& writer = ReplyWriter::ForThisThread();
  writer.Value(value);
  return writer.Take();
}

// The envelope as Response::ToJson() would give it, without copying the data into a tree.
std::string SerializeEnvelope(const contract::Response& envelope) {
  ReplyWriter& writer = ReplyWriter::ForThisThread();
  writer.Raw(envelope.success ? R"({"success":true,"data":)" : R"({"success":false,"data":)");
  writer.Value(envelope.data);
  writer.Raw(R"(,"errors":)");
  if (!envelope.errors.has_value()) {
    writer.Raw("null}");
    return writer.Take();
  }
  writer.Raw("[");
  bool first = true;
  for (const auto& e : *envelope.errors) {
    writer.Raw(first ? R"({"code":)" : R"(,{"code":)");
    first = false;
    writer.String(e.code);
    writer.Raw(R"(,"entity":)");
    writer.String(e.entity);
    writer.Raw(R"(,"cause":)");
    writer.String(e.cause);
    writer.Raw("}");
  }
  writer.Raw("]}");
  return writer.Take();
}

}  // namespace

std::string ReplyJson(const contract::Json& value) { return Serialize(value); }

int StatusForEnvelope(const contract::Response& envelope) {
  if (envelope.success) return 200;
  if (!envelope.HasErrors()) return 500;
  return constants::HttpStatusForCode(envelope.errors->front().code);
}

void HandleResponse(http::Response& res, const http::Request& req,
                    const contract::Response& envelope, std::string_view method) {
  WriteResponse(res, req, envelope, StatusForEnvelope(envelope), method);
}

void WriteResponse(http::Response& res, const http::Request& req,
                   const contract::Response& envelope, int status, std::string_view method) {
  res.status = status;
  res.written = true;
  try {
    res.body = SerializeEnvelope(envelope);
  } catch (const std::exception& e) {
    res.body.clear();
    appcontext::FromContext(req.context)
        .Errorf(e.what(), std::string(method) + " unable to marshal json response");
  }
}

void WriteJSON(http::Response& res, int status, const contract::Json& body) {
  res.status = status;
  res.written = true;
  res.body = Serialize(body);
}

void WriteServiceUnavailable(http::Response& res, const http::Request& req,
                             std::string_view method) {
  auto envelope = contract::BuildErrorResponse({contract::NewResponseError(
      constants::kCodeUnavailable, "", "Service temporarily unavailable")});
  res.headers.erase("Content-Type");
  res.SetHeader("Content-Type", "application/json");
  WriteResponse(res, req, envelope, 503, method);
}

}  // namespace korvel::util
