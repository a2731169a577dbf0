#pragma once

#include <string>
#include <string_view>

#include "internal/util/error.h"

namespace korvel::util::password {

// bcrypt work factor of every stored hash.
inline constexpr int kBcryptCost = 10;
// bcrypt reads at most this many bytes of a password; longer ones are refused, not truncated.
inline constexpr size_t kMaxPasswordBytes = 72;

// A "$2b$10$..." bcrypt hash of `password` with a fresh random salt. Refuses passwords longer
// than 72 bytes and passwords containing a NUL byte (which bcrypt would silently cut off).
Result<std::string> Hash(std::string_view password);

// Whether `password` matches the stored bcrypt `hash`. A malformed hash never matches.
bool Verify(std::string_view hash, std::string_view password);

}  // namespace korvel::util::password
