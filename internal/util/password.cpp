/*
 * Hashes passwords with bcrypt through libxcrypt and checks them by hashing again under the salt
 * and cost held in the stored hash. Both functions turn away the same passwords, those over 72
 * bytes or with a NUL byte, so a password that Hash accepts is not later rejected by Verify for
 * its form. Working buffers belong to the call, so no state is shared between calls.
 */
#include "internal/util/password.h"

#include <crypt.h>
#include <openssl/crypto.h>

#include <array>
#include <cstring>
#include <memory>

namespace korvel::util::password {

namespace {
constexpr char kPrefix[] = "$2b$";
}

Result<std::string> Hash(std::string_view password) {
  if (password.size() > kMaxPasswordBytes) return Fail("password length exceeds 72 bytes");
  if (password.find('\0') != std::string_view::npos) return Fail("password contains a NUL byte");

  std::array<char, CRYPT_GENSALT_OUTPUT_SIZE> setting{};
  // A null random source lets libxcrypt draw the salt from the operating system.
  if (crypt_gensalt_rn(kPrefix, kBcryptCost, nullptr, 0, setting.data(),
                       static_cast<int>(setting.size())) == nullptr) {
    return Fail(std::string("failed to generate salt: ") + std::strerror(errno));
  }
  auto data = std::make_unique<crypt_data>();
  std::string phrase(password);
  const char* hashed =
      crypt_rn(phrase.c_str(), setting.data(), data.get(), static_cast<int>(sizeof(crypt_data)));
  // The copy exists because crypt_rn needs a terminated string. It can be wiped here since
  // `hashed` points into `data`, not into `phrase`.
  OPENSSL_cleanse(phrase.data(), phrase.size());
  if (hashed == nullptr || hashed[0] == '*') return Fail("failed to compute bcrypt hash");
  // Copied out before the next line wipes the buffer that `hashed` points into.
  std::string result(hashed);
  OPENSSL_cleanse(data.get(), sizeof(crypt_data));
  return result;
}

bool Verify(std::string_view hash, std::string_view password) {
  if (hash.empty() || password.size() > kMaxPasswordBytes ||
      password.find('\0') != std::string_view::npos || hash.find('\0') != std::string_view::npos) {
    return false;
  }
  auto data = std::make_unique<crypt_data>();
  std::string phrase(password);
  // The whole stored hash serves as the setting: crypt_rn reads prefix, cost and salt from its
  // front, so a hash made with another cost still verifies.
  std::string setting(hash);
  const char* hashed =
      crypt_rn(phrase.c_str(), setting.c_str(), data.get(), static_cast<int>(sizeof(crypt_data)));
  OPENSSL_cleanse(phrase.data(), phrase.size());
  // Equal lengths are established first, so CRYPTO_memcmp reads exactly hash.size() bytes on both
  // sides. Its running time does not depend on where the first difference lies.
  bool match = hashed != nullptr && hashed[0] != '*' && std::strlen(hashed) == hash.size() &&
               CRYPTO_memcmp(hashed, hash.data(), hash.size()) == 0;
  OPENSSL_cleanse(data.get(), sizeof(crypt_data));
  return match;
}

}  // namespace korvel::util::password
