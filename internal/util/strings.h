#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvel::util {

// The value of one hexadecimal digit (either letter case), or -1 for any other character.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Removes surrounding white space: the ASCII spaces and the Unicode space characters (NEL,
// NO-BREAK SPACE, the space separators, LINE and PARAGRAPH SEPARATOR).
std::string Trim(std::string_view text);
// Whether the text is empty after trimming white space.
bool IsBlank(std::string_view text);
std::string ToLower(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
std::vector<std::string> Split(std::string_view text, char sep);

// "%v" of a double: the shortest text that reads back to the same value ("15.4", "100").
std::string FormatNumber(double value);
// "%.2f" of a double, rounded as printf does.
std::string Format2f(double value);
// "%f" of a double: six fractional digits.
std::string Format6f(double value);

// Appends "%" on both sides for ILIKE comparisons; the text is not escaped.
std::string LikePattern(std::string_view text);

}  // namespace korvel::util
