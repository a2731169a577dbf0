/*
 * Creates, parses and prints 16-byte identifiers. Bytes are held in the order they are printed, so
 * parsing and printing reverse each other and byte order matches the order of the lower-case text.
 * New identifiers come either from libuuid on each call or from a generator kept per thread.
 */
#include "internal/util/uuid.h"

#include <uuid/uuid.h>

#include <cstring>
#include <random>

#include "internal/util/strings.h"

namespace korvel::util {

Uuid Uuid::NewV4() {
  Uuid id;
  uuid_t raw;
  uuid_generate_random(raw);
  std::memcpy(id.bytes_.data(), raw, 16);
  return id;
}

Uuid Uuid::NewV4FromThreadGenerator() {
  // Built on a thread's first call and kept until the thread ends; as no other thread touches it,
  // no lock is needed.
  thread_local std::mt19937_64 generator = [] {
    std::random_device source;
    std::seed_seq seed{source(), source(), source(), source(),
                       source(), source(), source(), source()};
    return std::mt19937_64(seed);
  }();
  Uuid id;
  uint64_t high = generator();
  uint64_t low = generator();
  std::memcpy(id.bytes_.data(), &high, 8);
  std::memcpy(id.bytes_.data() + 8, &low, 8);
  // Only the top four bits here and the top two of byte 8 are overwritten, leaving 122 random
  // bits: 0xAB becomes 0x4B.
  id.bytes_[6] = static_cast<uint8_t>((id.bytes_[6] & 0x0F) | 0x40);  // version 4
  id.bytes_[8] = static_cast<uint8_t>((id.bytes_[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return id;
}

Result<Uuid> Uuid::Parse(std::string_view text) {
  // The exact length is what makes text[i + 1] below valid: the groups between hyphens have even
  // lengths, so the last pair starts at 34.
  if (text.size() != 36) {
    return Fail("invalid UUID length: " + std::to_string(text.size()), ErrorKind::kValidation);
  }
  Uuid id;
  size_t out = 0;
  for (size_t i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return Fail("invalid UUID format", ErrorKind::kValidation);
      ++i;
      continue;
    }
    int hi = HexDigitValue(text[i]);
    int lo = HexDigitValue(text[i + 1]);
    if (hi < 0 || lo < 0) return Fail("invalid UUID format", ErrorKind::kValidation);
    id.bytes_[out++] = static_cast<uint8_t>(hi << 4 | lo);
    i += 2;
  }
  return id;
}

Uuid Uuid::ParseOrNil(std::string_view text) {
  // The nil result stands both for text that fails to parse and for the nil UUID itself; callers
  // that must tell them apart need Parse.
  auto parsed = Parse(text);
  return parsed ? *parsed : Uuid{};
}

bool Uuid::IsNil() const {
  for (auto b : bytes_) {
    if (b != 0) return false;
  }
  return true;
}

std::string Uuid::ToString() const {
  std::string out;
  AppendTo(out);
  return out;
}

void Uuid::AppendTo(std::string& out) const {
  static constexpr char kHex[] = "0123456789abcdef";
  char text[36];
  char* p = text;
  for (size_t i = 0; i < 16; ++i) {
    // Hyphens go before bytes 4, 6, 8 and 10, so 32 digits and 4 hyphens fill `text` exactly.
    if (i == 4 || i == 6 || i == 8 || i == 10) *p++ = '-';
    *p++ = kHex[bytes_[i] >> 4];
    *p++ = kHex[bytes_[i] & 0xF];
  }
  out.append(text, sizeof text);
}

}  // namespace korvel::util
