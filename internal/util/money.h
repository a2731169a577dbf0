#pragma once

#include <cmath>
#include <cstdint>

// Money travels as doubles, but two amounts are only ever compared as whole cents: in doubles
// 5.10 + 10.30 is not 15.40, and a balance computed that way can never be paid off exactly.
namespace korvel::util {

// The amount in whole cents, rounded half away from zero.
inline int64_t Cents(double amount) { return std::llround(amount * 100.0); }

}  // namespace korvel::util
