/*
 * Converts between microsecond UTC instants and text. Formatting splits an instant into calendar
 * fields and fills a buffer from its end backwards; parsing reads digits at fixed columns, has the
 * calendar day checked, and for timestamps then applies the fraction and the zone offset. Text
 * that does not parse comes back as a validation error quoting it. The process log prefix stands
 * apart, since it reads the clock itself and prints local time.
 */
#include "internal/util/time.h"

#include <cstdio>
#include <ctime>

namespace korvel::util {

namespace {

// Takes exactly `count` ASCII digits, with no sign or space, and leaves `out` untouched on
// failure. Its own bounds check lets callers use it on text that may be too short.
bool ReadDigits(std::string_view text, size_t pos, size_t count, int& out) {
  if (pos + count > text.size()) return false;
  int value = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = value;
  return true;
}

// A day the calendar lacks, such as 30 February, clears `ok` and yields the epoch, so callers must
// test `ok` before using the result.
std::chrono::sys_days MakeDay(int year, int month, int day, bool& ok) {
  using namespace std::chrono;
  year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                     std::chrono::day{static_cast<unsigned>(day)}};
  ok = ymd.ok();
  return ok ? sys_days{ymd} : sys_days{};
}

}  // namespace

Time Now() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

std::string FormatRFC3339(Time t) {
  std::string out;
  AppendRFC3339(out, t);
  return out;
}

// Written digit by digit rather than through snprintf: replies and log lines carry many of
// these. The fields are those of "%04d-%02u-%02uT%02d:%02d:%02d", a negative year with its
// sign inside the width, as printf gives it.
void AppendRFC3339(std::string& out, Time t) {
  using namespace std::chrono;
  // floor rather than truncation keeps the time of day non-negative before 1970: one microsecond
  // before the epoch is 1969-12-31 with 23:59:59.999999 left over.
  auto day = floor<days>(t);
  year_month_day ymd{day};
  hh_mm_ss<microseconds> hms{t - day};
  char buffer[48];
  char* end = buffer + sizeof buffer;
  char* p = end;
  // Writes the lowest digit first and pads with zeros up to `width`; a wider value is still
  // written in full. Because `p` moves backwards, the fields below are emitted from last to first.
  auto digits = [&p](unsigned long long value, int width) {
    do {
      *--p = static_cast<char>('0' + value % 10);
      value /= 10;
      --width;
    } while (value != 0 || width > 0);
  };
  *--p = 'Z';
  auto micros = static_cast<unsigned long long>(hms.subseconds().count());
  if (micros != 0) {
    // Each dropped zero also narrows the width, which keeps the leading zeros: 250000 becomes 25
    // at width 2, ".25", and 5000 becomes 5 at width 3, ".005".
    int width = 6;
    while (micros % 10 == 0) {
      micros /= 10;
      --width;
    }
    digits(micros, width);
    *--p = '.';
  }
  digits(static_cast<unsigned long long>(hms.seconds().count()), 2);
  *--p = ':';
  digits(static_cast<unsigned long long>(hms.minutes().count()), 2);
  *--p = ':';
  digits(static_cast<unsigned long long>(hms.hours().count()), 2);
  *--p = 'T';
  digits(static_cast<unsigned>(ymd.day()), 2);
  *--p = '-';
  digits(static_cast<unsigned>(ymd.month()), 2);
  *--p = '-';
  int year = static_cast<int>(ymd.year());
  // The sign takes one of the four places, so year -5 prints as "-005".
  if (year < 0) {
    digits(static_cast<unsigned long long>(-static_cast<long long>(year)), 3);
    *--p = '-';
  } else {
    digits(static_cast<unsigned long long>(year), 4);
  }
  out.append(p, end);
}

Result<Time> ParseTimestamp(std::string_view text) {
  int year, month, day, hour, minute, second;
  // The size test must stay ahead of the direct indexing: 19 bytes cover everything up to the
  // seconds, so text[4] to text[16] exist once it has passed.
  if (!ReadDigits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' ||
      !ReadDigits(text, 5, 2, month) || text[7] != '-' || !ReadDigits(text, 8, 2, day) ||
      (text[10] != ' ' && text[10] != 'T' && text[10] != 't') || !ReadDigits(text, 11, 2, hour) ||
      text[13] != ':' || !ReadDigits(text, 14, 2, minute) || text[16] != ':' ||
      !ReadDigits(text, 17, 2, second)) {
    return Fail("invalid timestamp: " + std::string(text), ErrorKind::kValidation);
  }
  bool ok = false;
  auto d = MakeDay(year, month, day, ok);
  // Second 60 is let through for leap seconds and carries over in the sum below: 23:59:60 becomes
  // 00:00:00 of the next day.
  if (!ok || hour > 23 || minute > 59 || second > 60) {
    return Fail("invalid timestamp: " + std::string(text), ErrorKind::kValidation);
  }
  size_t pos = 19;
  long long micros = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    int digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Digits past the sixth are read but dropped, not rounded: ".1234567" gives 123456. Shorter
      // fractions are scaled up afterwards, so ".25" gives 250000.
      if (digits < 6) {
        micros = micros * 10 + (text[pos] - '0');
        ++digits;
      }
      ++pos;
    }
    for (; digits < 6; ++digits) micros *= 10;
  }
  // Stays 0 when the text names no zone, which is then read as UTC.
  long offset_seconds = 0;
  if (pos < text.size()) {
    char sign = text[pos];
    if (sign == 'Z' || sign == 'z') {
      ++pos;
    } else if (sign == '+' || sign == '-') {
      int oh = 0, om = 0;
      if (!ReadDigits(text, pos + 1, 2, oh)) {
        return Fail("invalid timestamp: " + std::string(text), ErrorKind::kValidation);
      }
      pos += 3;
      // The colon and the minutes are both optional, so "+00", "+0530" and "+05:30" are accepted.
      // Whatever is left unread fails the end-of-text check below.
      if (pos < text.size() && text[pos] == ':') ++pos;
      if (pos + 2 <= text.size() && ReadDigits(text, pos, 2, om)) pos += 2;
      offset_seconds = (oh * 3600L + om * 60L) * (sign == '-' ? -1 : 1);
    }
  }
  if (pos != text.size()) {
    return Fail("invalid timestamp: " + std::string(text), ErrorKind::kValidation);
  }
  using namespace std::chrono;
  Time t = time_point_cast<microseconds>(sys_time<seconds>(d) + hours(hour) + minutes(minute) +
                                         seconds(second)) +
           microseconds(micros);
  // The fields are local to the stated offset, so it is subtracted to reach UTC: 10:00:00+02
  // becomes 08:00:00Z.
  return t - seconds(offset_seconds);
}

Result<Time> ParseDate(std::string_view text) {
  int year, month, day;
  if (text.size() != 10 || !ReadDigits(text, 0, 4, year) || text[4] != '-' ||
      !ReadDigits(text, 5, 2, month) || text[7] != '-' || !ReadDigits(text, 8, 2, day)) {
    return Fail("invalid date: " + std::string(text), ErrorKind::kValidation);
  }
  bool ok = false;
  auto d = MakeDay(year, month, day, ok);
  if (!ok) return Fail("invalid date: " + std::string(text), ErrorKind::kValidation);
  return std::chrono::time_point_cast<std::chrono::microseconds>(d);
}

std::string ProcessLogPrefix() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's own struct, so threads logging at once do not overwrite each
  // other's result.
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &local);
  return buf;
}

}  // namespace korvel::util
