/*
 * Checks and transforms text in plain loops over characters. The log helpers build on
 * MatchesDigitPattern to recognise a timestamp and cut it off.
 */
#include "tests/support/text_checks.h"

namespace korvel::testing {

namespace {
bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
}  // namespace

bool IsUuidV4(std::string_view text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    // The hyphens split the 36 characters into groups of 8, 4, 4, 4 and 12.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return false;
    } else if (!IsLowerHex(text[i])) {
      return false;
    }
  }
  // Index 19 carries the variant, whose top bits 10 allow only 8, 9, a and b; index 14 is the
  // version digit.
  char variant = text[19];
  return text[14] == '4' && (variant == '8' || variant == '9' || variant == 'a' || variant == 'b');
}

bool MatchesDigitPattern(std::string_view text, std::string_view pattern) {
  if (text.size() != pattern.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (pattern[i] == '9') {
      if (text[i] < '0' || text[i] > '9') return false;
    } else if (text[i] != pattern[i]) {
      return false;
    }
  }
  return true;
}

std::optional<std::string> ProcessLogMessage(std::string_view line) {
  constexpr std::string_view kPrefix = "9999/99/99 99:99:99 ";
  // A line of just the 20-character prefix passes and gives an empty message.
  if (line.size() < kPrefix.size()) return std::nullopt;
  if (!MatchesDigitPattern(line.substr(0, kPrefix.size()), kPrefix)) return std::nullopt;
  return std::string(line.substr(kPrefix.size()));
}

std::vector<std::string> ProcessLogMessages(std::string_view text) {
  std::vector<std::string> messages;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (auto message = ProcessLogMessage(text.substr(start, end - start))) {
      messages.push_back(std::move(*message));
    }
    start = end + 1;
  }
  return messages;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  // An empty string is found at every position, so the loop would never end.
  if (from.empty()) return text;
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    // Skipping the inserted text lets "a" become "aa" without matching again.
    pos += to.size();
  }
  return text;
}

}  // namespace korvel::testing
