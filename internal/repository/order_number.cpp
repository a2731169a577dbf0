/*
 * Formats order numbers: year 2024, month 3 and sequence 42 give "ORD/202403/000042".
 */
#include "internal/repository/order_number.h"

#include <cstdio>

namespace korvel::repository {

std::string FormatOrderNumber(int year, int month, int64_t sequence) {
  // Fits the longest possible result: 4 + 11 + 11 + 1 + 20 characters and the terminating zero.
  char buf[48];
  int n = std::snprintf(buf, sizeof buf, "ORD/%04d%02d/%06lld", year, month,
                        static_cast<long long>(sequence));
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace korvel::repository
