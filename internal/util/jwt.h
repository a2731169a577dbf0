#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "internal/util/error.h"

namespace korvel::util::jwt {

// The compact signed form of a JSON Web Token. Tokens are issued with HS256; checking accepts
// the whole HMAC-SHA family (HS256, HS384, HS512) with the same key and nothing else.

// Signs `claims` (kept in their insertion order) with `alg` ("HS256", "HS384" or "HS512").
Result<std::string> Sign(const nlohmann::ordered_json& claims, std::string_view key,
                         std::string_view alg = "HS256");

// Decodes and checks a token: the header's algorithm, the signature, and "exp" (must lie in
// the future) and "nbf" (must not) against `now`, without leeway. Returns the claims.
Result<nlohmann::ordered_json> Verify(std::string_view token, std::string_view key,
                                      std::chrono::system_clock::time_point now);

// What the token guard reads of a good token.
struct TokenSubject {
  std::optional<std::string> user_id;  // the "user_id" claim, when it is a string
};

// The checks of Verify, in the same order and with the same error texts, reading only the
// claims it needs instead of building a tree of them. Made for every request's guard: the
// HMAC context is keyed once per thread and key.
Result<TokenSubject> VerifySubject(std::string_view token, std::string_view key,
                                   std::chrono::system_clock::time_point now);

// base64url without padding (RFC 4648 section 5).
std::string Base64UrlEncode(std::string_view data);
// Refuses padding and characters outside the url-safe alphabet.
std::optional<std::string> Base64UrlDecode(std::string_view text);

// The bearer token of an "Authorization" header value: present only when splitting at every
// single space gives exactly two parts and the first is exactly "Bearer".
std::optional<std::string> BearerToken(std::string_view header);
// The same, as a view into `header`.
std::optional<std::string_view> BearerTokenView(std::string_view header);

}  // namespace korvel::util::jwt
