#include "internal/util/jwt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cmath>
#include <vector>

namespace korvel::util::jwt {

namespace {

using Json = nlohmann::ordered_json;

const EVP_MD* DigestFor(std::string_view alg) {
  if (alg == "HS256") return EVP_sha256();
  if (alg == "HS384") return EVP_sha384();
  if (alg == "HS512") return EVP_sha512();
  return nullptr;
}

Result<std::string> Mac(const EVP_MD* md, std::string_view key, std::string_view data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int len = 0;
  // HMAC needs a valid pointer even for an empty key.
  static const unsigned char kEmpty = 0;
  const void* key_ptr = key.empty() ? static_cast<const void*>(&kEmpty) : key.data();
  if (HMAC(md, key_ptr, static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data(),
           &len) == nullptr) {
    return Fail("failed to compute HMAC");
  }
  return std::string(reinterpret_cast<const char*>(out.data()), len);
}

// The numeric time claim `name` in whole seconds; nullopt when absent.
Result<std::optional<double>> TimeClaim(const Json& claims, const char* name) {
  auto it = claims.find(name);
  if (it == claims.end() || it->is_null()) return std::optional<double>{};
  if (!it->is_number()) return Fail(std::string("invalid type for claim ") + name);
  return std::optional<double>(it->get<double>());
}

}  // namespace

// No installed library offers the url-safe base64 alphabet without padding, so both
// directions are written out here.
std::string Base64UrlEncode(std::string_view data) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve((data.size() * 4 + 2) / 3);
  size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    uint32_t n = (static_cast<uint8_t>(data[i]) << 16) | (static_cast<uint8_t>(data[i + 1]) << 8) |
                 static_cast<uint8_t>(data[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  size_t rest = data.size() - i;
  if (rest == 1) {
    uint32_t n = static_cast<uint8_t>(data[i]) << 16;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
  } else if (rest == 2) {
    uint32_t n = (static_cast<uint8_t>(data[i]) << 16) | (static_cast<uint8_t>(data[i + 1]) << 8);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
  }
  return out;
}

std::optional<std::string> Base64UrlDecode(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
  };
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v = value(c);
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  // The leftover bits of the last character must be zero in a canonical encoding.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

Result<std::string> Sign(const nlohmann::ordered_json& claims, std::string_view key,
                         std::string_view alg) {
  const EVP_MD* md = DigestFor(alg);
  if (md == nullptr) return Fail("unsupported signing method: " + std::string(alg));
  Json header = Json::object();
  header["alg"] = std::string(alg);
  header["typ"] = "JWT";
  std::string signing_input = Base64UrlEncode(header.dump()) + "." + Base64UrlEncode(claims.dump());
  auto mac = Mac(md, key, signing_input);
  if (!mac) return Fail(mac.error());
  return signing_input + "." + Base64UrlEncode(*mac);
}

Result<nlohmann::ordered_json> Verify(std::string_view token, std::string_view key,
                                      std::chrono::system_clock::time_point now) {
  size_t first = token.find('.');
  size_t second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) {
    return Fail("token is malformed: token contains an invalid number of segments");
  }
  std::string_view header_part = token.substr(0, first);
  std::string_view claims_part = token.substr(first + 1, second - first - 1);
  std::string_view signature_part = token.substr(second + 1);

  auto header_text = Base64UrlDecode(header_part);
  if (!header_text) return Fail("token is malformed: could not decode header");
  Json header = Json::parse(*header_text, nullptr, false);
  if (header.is_discarded() || !header.is_object()) {
    return Fail("token is malformed: header is not a JSON object");
  }
  auto claims_text = Base64UrlDecode(claims_part);
  if (!claims_text) return Fail("token is malformed: could not decode claims");
  Json claims = Json::parse(*claims_text, nullptr, false);
  if (claims.is_discarded() || !claims.is_object()) {
    return Fail("token is malformed: claims are not a JSON object");
  }

  auto alg_it = header.find("alg");
  std::string alg;
  if (alg_it != header.end())
    alg = alg_it->is_string() ? alg_it->get<std::string>() : alg_it->dump();
  const EVP_MD* md = (alg_it != header.end() && alg_it->is_string()) ? DigestFor(alg) : nullptr;
  if (md == nullptr) return Fail("unexpected signing method: " + alg);

  auto signature = Base64UrlDecode(signature_part);
  if (!signature) return Fail("token is malformed: could not decode signature");
  std::string_view signing_input = token.substr(0, second);
  auto expected = Mac(md, key, signing_input);
  if (!expected) return Fail(expected.error());
  if (signature->size() != expected->size() ||
      CRYPTO_memcmp(signature->data(), expected->data(), expected->size()) != 0) {
    return Fail("token signature is invalid: signature is invalid");
  }

  auto exp = TimeClaim(claims, "exp");
  if (!exp) return Fail("token has invalid claims: " + exp.error().message);
  auto nbf = TimeClaim(claims, "nbf");
  if (!nbf) return Fail("token has invalid claims: " + nbf.error().message);
  double now_seconds = std::chrono::duration<double>(now.time_since_epoch()).count();
  if (!exp->has_value()) return Fail("token has invalid claims: token has no expiry");
  if (!(now_seconds < **exp)) return Fail("token has invalid claims: token is expired");
  if (nbf->has_value() && now_seconds < **nbf) {
    return Fail("token has invalid claims: token is not valid yet");
  }
  return claims;
}

std::optional<std::string> BearerToken(std::string_view header) {
  size_t space = header.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  if (header.substr(0, space) != "Bearer") return std::nullopt;
  std::string_view rest = header.substr(space + 1);
  if (rest.find(' ') != std::string_view::npos) return std::nullopt;
  return std::string(rest);
}

}  // namespace korvel::util::jwt
