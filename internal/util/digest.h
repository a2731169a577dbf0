#pragma once

#include <string>
#include <string_view>

namespace korvel::util {

// The SHA-256 of the bytes, as 64 lower-case hexadecimal digits (what sha256sum prints).
std::string Sha256Hex(std::string_view bytes);

}  // namespace korvel::util
