#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "internal/util/error.h"

namespace korvel::util {

// Wall-clock instants carry microseconds, the precision of PostgreSQL timestamps.
using Time = std::chrono::sys_time<std::chrono::microseconds>;

Time Now();

// RFC 3339 in UTC with the fraction only when it is not zero, trailing zeros dropped:
// "2025-03-15T10:00:00Z", "2025-03-15T10:00:00.25Z".
std::string FormatRFC3339(Time t);
// Appends the text FormatRFC3339 gives to `out`.
void AppendRFC3339(std::string& out, Time t);

// Parses the text form PostgreSQL gives for timestamptz in a UTC session
// ("2025-03-15 10:00:00.123456+00") and RFC 3339 text ("2025-03-15T10:00:00Z").
Result<Time> ParseTimestamp(std::string_view text);

// Parses "YYYY-MM-DD" as midnight UTC of that day.
Result<Time> ParseDate(std::string_view text);

// Date-time prefix of the plain process log: "2006/01/02 15:04:05" in local time.
std::string ProcessLogPrefix();

}  // namespace korvel::util
