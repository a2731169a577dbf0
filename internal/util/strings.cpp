#include "internal/util/strings.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace korvel::util {

namespace {
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the code point is white space: the ASCII spaces, NEL, NO-BREAK SPACE and the other
// Unicode space separators.
bool IsWhiteSpace(char32_t c) {
  switch (c) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Decodes the well-formed UTF-8 sequence of `len` bytes at `p`; U+FFFD when it is not one.
char32_t DecodeAt(std::string_view text, size_t p, size_t len) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[p + i]); };
  if (len == 1) return byte(0) < 0x80 ? byte(0) : 0xFFFD;
  for (size_t i = 1; i < len; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0xFFFD;
  }
  char32_t c = 0xFFFD;
  if (len == 2 && (byte(0) & 0xE0) == 0xC0) {
    c = (char32_t(byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    if (c < 0x80) c = 0xFFFD;  // overlong
  }
  if (len == 3 && (byte(0) & 0xF0) == 0xE0) {
    c = (char32_t(byte(0) & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    if (c < 0x800) c = 0xFFFD;  // overlong
  }
  return c;
}

// The byte length of the white space that starts at `p`, or 0.
size_t LeadingSpace(std::string_view text, size_t p) {
  for (size_t len = 1; len <= 3 && p + len <= text.size(); ++len) {
    if (IsWhiteSpace(DecodeAt(text, p, len))) return len;
  }
  return 0;
}

// The byte length of the white space that ends at `end`, or 0.
size_t TrailingSpace(std::string_view text, size_t end) {
  for (size_t len = 1; len <= 3 && len <= end; ++len) {
    if (IsWhiteSpace(DecodeAt(text, end - len, len))) return len;
  }
  return 0;
}

// Removes surrounding white space, the Unicode space characters included.
std::string TrimUnicode(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end) {
    size_t n = LeadingSpace(text.substr(0, end), begin);
    if (n == 0) break;
    begin += n;
  }
  while (end > begin) {
    size_t n = TrailingSpace(text.substr(begin), end - begin);
    if (n == 0) break;
    end -= n;
  }
  return std::string(text.substr(begin, end - begin));
}

}  // namespace

std::string Trim(std::string_view text) { return TrimUnicode(text); }

bool IsBlank(std::string_view text) { return Trim(text).empty(); }

std::string ToLower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = Lower(c);
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::vector<std::string> Split(std::string_view text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t pos = text.find(sep, start);
    if (pos == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, pos - start));
    start = pos + 1;
  }
}

std::string FormatNumber(double value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

std::string Format2f(double value) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%.2f", value);
  return std::string(buf, static_cast<size_t>(n));
}

std::string Format6f(double value) {
  char buf[400];  // "%f" of the largest double has 309 digits before the point
  if (std::isfinite(value)) {
    // The same correctly rounded digits as "%f", without printf's format parsing.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    if (ec == std::errc()) return std::string(buf, end);
  }
  int n = std::snprintf(buf, sizeof buf, "%f", value);
  return std::string(buf, static_cast<size_t>(n));
}

std::string LikePattern(std::string_view text) {
  std::string pattern;
  pattern.reserve(text.size() + 2);
  pattern.push_back('%');
  pattern.append(text);
  pattern.push_back('%');
  return pattern;
}

}  // namespace korvel::util
