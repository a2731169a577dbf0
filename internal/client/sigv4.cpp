/*
 * Computes the Authorization value that proves a request was made by the holder of a secret key.
 * AuthorizationHeader drives the rest: it takes the day from the time stamp, builds the scope and
 * the canonical request, folds the hash of that request into the string to sign, and signs it with
 * a key derived from the secret. The functions keep no state between calls, so equal input gives
 * an equal signature. The order of fields, newlines and sorting must match what the receiver
 * rebuilds, since one differing byte changes the result.
 */
#include "internal/client/sigv4.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <array>

namespace korvel::client::sigv4 {

std::string HexEncode(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Read as unsigned so that bytes from 0x80 up don't turn into negative table indexes; 0xAF
  // becomes "af".
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 0x0f]);
  }
  return out;
}

std::string Sha256Hex(std::string_view data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  // EVP_Digest sets this to 32 for SHA-256, so only that part of the larger buffer is encoded, as
  // 64 digits.
  unsigned int size = 0;
  EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_sha256(), nullptr);
  return HexEncode(std::string_view(reinterpret_cast<const char*>(digest.data()), size));
}

std::string HmacSha256(std::string_view key, std::string_view data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
  unsigned int size = 0;
  static const unsigned char kNoKey = 0;
  // An empty view may hold a null pointer; HMAC is given a real address with length 0 instead.
  const void* key_bytes = key.empty() ? static_cast<const void*>(&kNoKey) : key.data();
  HMAC(EVP_sha256(), key_bytes, static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac.data(), &size);
  // The length is passed because the 32 raw bytes may include zeros, which would cut off a C
  // string.
  return std::string(reinterpret_cast<const char*>(mac.data()), size);
}

// With `keep_slash`, "a b/c" becomes "a%20b/c"; without it, "a%20b%2Fc". A '%' is encoded too, so
// text must go through here only once: "%20" would turn into "%2520".
std::string UriEncode(std::string_view text, bool keep_slash) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.' || c == '~';
    if (unreserved || (keep_slash && c == '/')) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 0x0f]);
    }
  }
  return out;
}

namespace {

// Changes ASCII letters only, so the result doesn't depend on the process locale.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Trims the value and collapses inner runs of spaces to one.
std::string CanonicalValue(std::string_view value) {
  std::string out;
  bool pending_space = false;
  for (char c : value) {
    if (c == ' ' || c == '\t') {
      // A space is only noted here and written before the next visible character. Leading blanks
      // are never noted and trailing ones never written: " a \t b " gives "a b".
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out.push_back(' ');
    pending_space = false;
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::vector<Header> CanonicalHeaders(const std::vector<Header>& headers) {
  std::vector<Header> out;
  out.reserve(headers.size());
  for (const auto& [name, value] : headers) out.emplace_back(Lower(name), CanonicalValue(value));
  // Sorting has to follow the lower-casing, since 'X' sorts before 'h' but 'x' after it.
  std::stable_sort(out.begin(), out.end(),
                   [](const Header& a, const Header& b) { return a.first < b.first; });
  return out;
}

// Joins names in the order given, so it needs the output of CanonicalHeaders, e.g.
// "host;x-amz-date".
std::string SignedHeaders(const std::vector<Header>& canonical) {
  std::string out;
  for (const auto& header : canonical) {
    if (!out.empty()) out.push_back(';');
    out += header.first;
  }
  return out;
}

std::string CanonicalRequest(std::string_view method, std::string_view canonical_uri,
                             std::string_view canonical_query, const std::vector<Header>& headers,
                             std::string_view payload_hash) {
  std::vector<Header> canonical = CanonicalHeaders(headers);
  std::string out;
  out.append(method).push_back('\n');
  out.append(canonical_uri).push_back('\n');
  // An empty query still takes up its line.
  out.append(canonical_query).push_back('\n');
  for (const auto& [name, value] : canonical) {
    out.append(name).append(":").append(value).push_back('\n');
  }
  // Each header line already ends in a newline; this one adds the blank line that closes the
  // header block.
  out.push_back('\n');
  out.append(SignedHeaders(canonical)).push_back('\n');
  out.append(payload_hash);
  return out;
}

std::string CredentialScope(std::string_view date, std::string_view region,
                            std::string_view service) {
  std::string out(date);
  out.append("/").append(region).append("/").append(service).append("/aws4_request");
  return out;
}

std::string StringToSign(std::string_view amz_date, std::string_view scope,
                         std::string_view canonical_request) {
  std::string out(kAlgorithm);
  out.push_back('\n');
  out.append(amz_date).push_back('\n');
  out.append(scope).push_back('\n');
  out.append(Sha256Hex(canonical_request));
  return out;
}

// Each HMAC result is the raw key of the next step: day, region, service, then the fixed ending.
// The order matters, and hex text in between would give another key.
std::string SigningKey(std::string_view secret, std::string_view date, std::string_view region,
                       std::string_view service) {
  std::string k_date = HmacSha256("AWS4" + std::string(secret), date);
  std::string k_region = HmacSha256(k_date, region);
  std::string k_service = HmacSha256(k_region, service);
  return HmacSha256(k_service, "aws4_request");
}

std::string Signature(std::string_view signing_key, std::string_view string_to_sign) {
  return HexEncode(HmacSha256(signing_key, string_to_sign));
}

std::string AuthorizationHeader(const RequestToSign& request, std::string_view access_key,
                                std::string_view secret) {
  // "20240102T030405Z" gives "20240102". Scope and signing key must use this same day.
  const std::string date = request.amz_date.substr(0, 8);
  const std::string scope = CredentialScope(date, request.region, request.service);
  const std::string canonical =
      CanonicalRequest(request.method, request.canonical_uri, request.canonical_query,
                       request.headers, request.payload_hash);
  const std::string signature = Signature(SigningKey(secret, date, request.region, request.service),
                                          StringToSign(request.amz_date, scope, canonical));
  std::string out(kAlgorithm);
  out.append(" Credential=").append(access_key).append("/").append(scope);
  // Canonicalised again so that the list names the headers exactly as CanonicalRequest signed
  // them.
  out.append(", SignedHeaders=").append(SignedHeaders(CanonicalHeaders(request.headers)));
  out.append(", Signature=").append(signature);
  return out;
}

}  // namespace korvel::client::sigv4
