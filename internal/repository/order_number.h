#pragma once

// The text of an order number.

#include <cstdint>
#include <string>

namespace korvel::repository {

// "ORD/%04d%02d/%06d": year, month and the month's running number (more digits when needed).
std::string FormatOrderNumber(int year, int month, int64_t sequence);

}  // namespace korvel::repository
