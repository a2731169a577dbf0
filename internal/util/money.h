#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

// Money travels as doubles, but two amounts are only ever compared as whole cents: in doubles
// 5.10 + 10.30 is not 15.40, and a balance computed that way can never be paid off exactly.
namespace korvel::util {

// The largest amount a money column (numeric(10,2)) holds, either sign.
inline constexpr double kMaxMoneyAmount = 99'999'999.99;

// Whether a money column can hold `amount`: finite and at most kMaxMoneyAmount in size. Every
// amount a request brings is checked with this before it enters any arithmetic.
inline bool FitsMoneyColumn(double amount) { return std::fabs(amount) <= kMaxMoneyAmount; }

// Sums and differences of cents are taken in 128 bits, so that no number of amounts, each
// within what Cents() answers, can overflow them.
__extension__ using WideCents = __int128;

// The amount in whole cents, as a money column stores it: the amount's shortest decimal text
// (the text a statement sends) rounded half away from zero, so that 2.505 is 2.51 here as in the
// column, though its double lies a little below 2.505. An amount beyond any column answers the
// nearest end of the 64-bit range and NaN answers 0: whatever reaches it, the result is defined
// and compares as the amount would.
inline int64_t Cents(double amount) {
  if (std::isnan(amount)) return 0;
  // Below the double nearest 0.005 the shortest text of any amount rounds to 0.00.
  if (std::fabs(amount) < 0.005) return 0;
  if (std::fabs(amount) >= 9e16) {
    return amount > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  // At most 17 digits before the point and 3 leading zeros after it for these amounts.
  char text[48];
  const auto written =
      std::to_chars(text, text + sizeof text, std::fabs(amount), std::chars_format::fixed);
  int64_t cents = 0;
  int fraction = -1;  // fractional digits read; -1 before the point
  bool round_up = false;
  for (const char* c = text; c != written.ptr; ++c) {
    if (*c == '.') {
      fraction = 0;
    } else if (fraction < 0) {
      cents = cents * 10 + (*c - '0');
    } else if (fraction < 2) {
      cents = cents * 10 + (*c - '0');
      ++fraction;
    } else {
      round_up = *c >= '5';
      break;
    }
  }
  for (fraction = fraction < 0 ? 0 : fraction; fraction < 2; ++fraction) cents *= 10;
  if (round_up) ++cents;
  return amount < 0 ? -cents : cents;
}

// Whether `amount` is 0 in whole cents (under half a cent either way, or NaN): such an amount
// is stored as 0.00 and is refused wherever a positive amount is asked.
inline bool IsZeroCents(double amount) { return Cents(amount) == 0; }

}  // namespace korvel::util
