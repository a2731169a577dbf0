#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "internal/util/error.h"

namespace korvel::util {

// A 128-bit identifier. Printed in the canonical lower-case 36-character form.
class Uuid {
 public:
  Uuid() : bytes_{} {}

  static Uuid NewV4();
  // A version 4 UUID from a generator of the calling thread, seeded once from the kernel's
  // random source: unique, but not for secrets (a request's correlation id), and without the
  // read of the random source NewV4 makes per call.
  static Uuid NewV4FromThreadGenerator();
  // Accepts the canonical 36-character form in either letter case. Failures name the
  // problem: "invalid UUID length: 3", "invalid UUID format".
  static Result<Uuid> Parse(std::string_view text);
  // Parse, giving the nil UUID on failure.
  static Uuid ParseOrNil(std::string_view text);

  bool IsNil() const;
  std::string ToString() const;
  // Appends the text ToString gives to `out`.
  void AppendTo(std::string& out) const;
  const std::array<uint8_t, 16>& Bytes() const { return bytes_; }

  friend bool operator==(const Uuid&, const Uuid&) = default;
  friend auto operator<=>(const Uuid&, const Uuid&) = default;

 private:
  std::array<uint8_t, 16> bytes_;
};

}  // namespace korvel::util

template <>
struct std::hash<korvel::util::Uuid> {
  size_t operator()(const korvel::util::Uuid& id) const noexcept {
    size_t h = 0;
    for (auto b : id.Bytes()) h = h * 131 + b;
    return h;
  }
};
