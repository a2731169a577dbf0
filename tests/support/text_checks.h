#pragma once

// Small checks of text shapes for assertions. (std::regex trips GCC 12's uninitialised-use
// warnings under the sanitizer build, so tests use these instead.)

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::testing {

// A random (version 4) UUID in canonical lower-case form.
bool IsUuidV4(std::string_view text);

// Digits and separators exactly as in `pattern`, where '9' stands for any digit and every
// other character for itself:
// MatchesDigitPattern("2025/03/15", "9999/99/99").
bool MatchesDigitPattern(std::string_view text, std::string_view pattern);

// The message of a plain process-log line "YYYY/MM/DD HH:MM:SS message", or std::nullopt when
// the line lacks that prefix.
std::optional<std::string> ProcessLogMessage(std::string_view line);
// The messages of all such lines of a text, in order.
std::vector<std::string> ProcessLogMessages(std::string_view text);

// `text` with every occurrence of `from` replaced by `to`.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

}  // namespace korvel::testing
