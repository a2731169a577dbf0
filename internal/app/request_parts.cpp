/*
 * Decodes request text in single forward passes and without keeping state between calls.
 * ParseQuery cuts the query into pairs first and then passes each half to PercentDecode. For form
 * bodies, MultipartBoundary takes the boundary out of the content type, and ParseMultipart needs
 * that value to find the parts. Both read header parameters through HeaderParameter, which handles
 * quoting. Malformed multipart input gives nullopt, whereas malformed percent sequences are kept
 * as text.
 */
#include "internal/app/request_parts.h"

#include <vector>

#include "internal/util/strings.h"

namespace korvel::app {

namespace {

// Returns 0 to 15, or -1 for a character that is no hex digit; PercentDecode relies on the
// negative value to leave such a sequence alone.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Text without a pair of surrounding quotes comes back trimmed but otherwise unchanged. Inside
// quotes a backslash is dropped and the character after it kept, so "a\"b" in quotes gives a"b.
std::string Unquote(std::string_view s) {
  s = TrimSpaces(s);
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return std::string(s);
  std::string out;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    // The bound keeps the closing quote from being taken as the escaped character; a backslash
    // directly before it is copied as it is.
    if (s[i] == '\\' && i + 2 < s.size()) ++i;
    out.push_back(s[i]);
  }
  return out;
}

// The value of `name` among the ';'-separated parameters of a header value (quotes may hold
// ';').
std::optional<std::string> HeaderParameter(std::string_view value, std::string_view name) {
  size_t pos = 0;
  bool first = true;
  // With pos equal to the size, one last empty item is examined; the step to end + 1 then passes
  // the size and ends the loop.
  while (pos <= value.size()) {
    size_t end = pos;
    bool quoted = false;
    while (end < value.size() && (quoted || value[end] != ';')) {
      if (value[end] == '"') quoted = !quoted;
      ++end;
    }
    std::string_view item = TrimSpaces(value.substr(pos, end - pos));
    // The first item is the header's main value, such as "form-data", and not a parameter, so it
    // is never compared with the name.
    if (!first) {
      size_t eq = item.find('=');
      if (eq != std::string_view::npos &&
          util::EqualsIgnoreCase(TrimSpaces(item.substr(0, eq)), name)) {
        return Unquote(item.substr(eq + 1));
      }
    }
    first = false;
    pos = end + 1;
  }
  return std::nullopt;
}

}  // namespace

std::string PercentDecode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Both digits must lie within the text, so a trailing "%4" stays as it is. "%41" gives 4 * 16
    // + 1 = 65, the letter A. Output is not scanned again: "%2541" becomes "%41" and no further.
    if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else if (c == '+' && plus_is_space) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::multimap<std::string, std::string> ParseQuery(std::string_view raw_query) {
  std::multimap<std::string, std::string> out;
  size_t pos = 0;
  while (pos <= raw_query.size()) {
    size_t end = raw_query.find('&', pos);
    if (end == std::string_view::npos) end = raw_query.size();
    std::string_view pair = raw_query.substr(pos, end - pos);
    size_t eq = pair.find('=');
    // Without '=' eq is npos and substr takes the whole pair as the key. Only the first '='
    // separates, so "a=b=c" gives a the value "b=c".
    std::string_view key = pair.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? "" : pair.substr(eq + 1);
    // Decoding after the split keeps an encoded separator inside its value: "a=x%26y" is one pair
    // with the value "x&y". Repeated keys are all kept, in the order they came.
    if (!key.empty()) out.emplace(PercentDecode(key, true), PercentDecode(value, true));
    pos = end + 1;
  }
  return out;
}

std::optional<std::string> MultipartBoundary(std::string_view content_type) {
  size_t semi = content_type.find(';');
  if (!util::EqualsIgnoreCase(TrimSpaces(content_type.substr(0, semi)), "multipart/form-data")) {
    return std::nullopt;
  }
  auto boundary = HeaderParameter(content_type, "boundary");
  // An empty boundary is refused because ParseMultipart would then take any "--" in the body for a
  // delimiter.
  if (!boundary || boundary->empty()) return std::nullopt;
  return boundary;
}

// No library on the stack parses multipart bodies on the server side, so this follows the
// format directly: "--boundary CRLF headers CRLF CRLF content CRLF --boundary ... --boundary--".
std::optional<MultipartParts> ParseMultipart(std::string_view body, std::string_view boundary) {
  const std::string delimiter = "--" + std::string(boundary);
  // Delimiters after the first must follow a line break, and that break belongs to the delimiter,
  // not to the content. The opening one is searched without it, since it may stand at the very
  // start of the body; text before it is skipped.
  const std::string inner = "\r\n" + delimiter;
  MultipartParts parts;
  size_t pos = body.find(delimiter);
  if (pos == std::string_view::npos) return std::nullopt;
  pos += delimiter.size();
  // At the top of each round pos stands directly behind a delimiter. It never exceeds the body
  // size, so the substr calls cannot throw and merely return fewer characters near the end.
  while (true) {
    if (body.substr(pos, 2) == "--") return parts;  // the closing delimiter
    // Transport padding after a delimiter, then its line break.
    while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) ++pos;
    if (body.substr(pos, 2) != "\r\n") return std::nullopt;
    pos += 2;
    size_t head_end = body.find("\r\n\r\n", pos);
    if (head_end == std::string_view::npos) return std::nullopt;
    // A part with no header fields starts straight with the empty line.
    std::string_view head = body.substr(pos, head_end - pos);
    size_t content_start = head_end + 4;
    // A line break right here means an empty header block. The head_end found above may then lie
    // inside the content, so both values derived from it are replaced.
    if (body.substr(pos, 2) == "\r\n") {
      head = {};
      content_start = pos + 2;
    }
    size_t content_end = body.find(inner, content_start);
    if (content_end == std::string_view::npos) return std::nullopt;

    std::string name, filename, content_type;
    bool has_filename = false;
    size_t line_start = 0;
    while (line_start <= head.size()) {
      size_t line_end = head.find("\r\n", line_start);
      if (line_end == std::string_view::npos) line_end = head.size();
      std::string_view line = head.substr(line_start, line_end - line_start);
      size_t colon = line.find(':');
      if (colon != std::string_view::npos) {
        std::string_view field = TrimSpaces(line.substr(0, colon));
        std::string_view value = TrimSpaces(line.substr(colon + 1));
        if (util::EqualsIgnoreCase(field, "Content-Disposition")) {
          name = HeaderParameter(value, "name").value_or("");
          if (auto f = HeaderParameter(value, "filename")) {
            filename = *f;
            has_filename = true;
          }
        } else if (util::EqualsIgnoreCase(field, "Content-Type")) {
          content_type = std::string(value);
        }
      }
      line_start = line_end + 2;
    }
    std::string content(body.substr(content_start, content_end - content_start));
    // has_filename is tested instead of the name itself, so a part with filename="", as browsers
    // send for an empty file field, still counts as a file.
    if (!has_filename && content_type.empty()) {
      parts.values.emplace(name, std::move(content));
    } else {
      parts.files.emplace(name, http::FormFile{name, filename, content_type, std::move(content)});
    }
    pos = content_end + inner.size();
  }
}

}  // namespace korvel::app
