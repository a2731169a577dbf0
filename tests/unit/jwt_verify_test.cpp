/*
 * Pins down the exact result and error text of token verification, and the exact bytes of signing.
 * Tokens are assembled from literal JSON texts and signed with OpenSSL's HMAC, so the expected
 * values do not depend on the signing code under test. One large table is run through both Verify
 * and VerifySubject, which must agree. Further tests repeat checks on one thread and mix keys
 * across several, so that state kept between calls would show. Nearly all checks use the fixed
 * moment kNow, which the time claims are chosen around.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "internal/util/jwt.h"

namespace korvel {
namespace {

using nlohmann::ordered_json;
using std::chrono::seconds;
using std::chrono::system_clock;
namespace jwt = util::jwt;

constexpr const char* kKey = "test-secret";
// The same id is written out in kClaims and ClaimsWith, so the three have to change together.
constexpr const char* kUser = "0b0f8f4e-6c55-4d1a-9d55-6f4f2b7e2d11";
// Between the usual claims' nbf (1700000000) and exp (1800000000).
const system_clock::time_point kNow{seconds(1750000000)};

// Headers and claims are kept as raw text because the tests need forms that a JSON library would
// not write, such as repeated keys, stray spaces and trailing characters.
const std::string kHS256 = R"({"alg":"HS256","typ":"JWT"})";
const std::string kClaims =
    R"({"user_id":"0b0f8f4e-6c55-4d1a-9d55-6f4f2b7e2d11","exp":1800000000,"nbf":1700000000})";

std::string B64(std::string_view text) { return jwt::Base64UrlEncode(text); }

// OpenSSL's one-shot HMAC, the reference the token code is checked against.
std::string ReferenceMac(std::string_view alg, std::string_view key, std::string_view data) {
  // A name other than "HS512" or "HS384" falls back to SHA-256, so pass only the three supported
  // names if the digest matters.
  const EVP_MD* md = alg == "HS512" ? EVP_sha512() : alg == "HS384" ? EVP_sha384() : EVP_sha256();
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int len = 0;
  // An empty view may have a null data pointer, and OpenSSL's HMAC setup takes a null key to mean
  // that an earlier key is reused. Pointing at this byte with length 0 gives a real, empty key.
  static const char kEmpty = 0;
  HMAC(md, key.empty() ? &kEmpty : key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data(), &len);
  // `len` is 32, 48 or 64 depending on the digest. The rest of the buffer is unused and must not
  // end up in the string.
  return std::string(reinterpret_cast<const char*>(out.data()), len);
}

// A token of the literal header and claims texts, signed with `sign_alg` and `key` whatever
// the header names.
std::string Token(std::string_view header, std::string_view claims,
                  std::string_view sign_alg = "HS256", std::string_view key = kKey) {
  // The signature covers the encoded segments and the dot between them, not the raw JSON.
  std::string input = B64(header) + "." + B64(claims);
  return input + "." + B64(ReferenceMac(sign_alg, key, input));
}

// A token with the literal header and claims and a literal (encoded) signature segment.
std::string Unsigned(std::string_view header, std::string_view claims, std::string_view sig) {
  // `sig` is not encoded, so a test can pass an empty segment or characters outside the alphabet.
  return B64(header) + "." + B64(claims) + "." + std::string(sig);
}

// `members` follows a comma, so it must hold at least one member and no leading comma: "exp":1
// gives an object with user_id and exp.
std::string ClaimsWith(const std::string& members) {
  return R"({"user_id":"0b0f8f4e-6c55-4d1a-9d55-6f4f2b7e2d11",)" + members + "}";
}

// Failing cases leave out `user_id`. In a good case an absent `user_id` means that the token
// verifies but has no user id in the form of text.
struct Case {
  Case(const char* name, std::string token, std::string error,
       std::optional<std::string> user_id = std::nullopt)
      : name(name), token(std::move(token)), error(std::move(error)), user_id(std::move(user_id)) {}

  const char* name;
  std::string token;
  std::string error;                   // "" for a good token
  std::optional<std::string> user_id;  // the "user_id" a good token yields as text
};

// The messages below are built from this one while the program starts. Initialisation follows the
// order of definition within a file, so kMalformed has to stay above them.
const std::string kMalformed = "token is malformed: ";
const std::string kSegments = kMalformed + "token contains an invalid number of segments";
const std::string kBadSignature = "token signature is invalid: signature is invalid";
const std::string kExpired = "token has invalid claims: token is expired";
const std::string kNotYet = "token has invalid claims: token is not valid yet";
const std::string kNoExpiry = "token has invalid claims: token has no expiry";
const std::string kHeaderNotObject = kMalformed + "header is not a JSON object";
const std::string kClaimsNotObject = kMalformed + "claims are not a JSON object";
const std::string kMethod = "unexpected signing method: ";

// The expected texts also fix the order of the checks: header, claims, signing method, signature,
// and last the time claims. A token with several faults reports the first in that order. With
// "alg":"none" and the claims "[1]", for example, the claims are reported.
std::vector<Case> Cases() {
  const std::string good = Token(kHS256, kClaims);
  // The full signature has 43 characters. Forty remain, a whole number of four-character groups,
  // so the segment still decodes and the case reaches the signature comparison rather than a
  // decoding error.
  const std::string cut = good.substr(0, good.size() - 3);  // 30 of the 32 bytes
  // With kNow at 1750000000, an "exp" of 1750000000 has expired while 1750000000.5 has not, so
  // fractions count. An "nbf" equal to kNow is already valid, and one second more is not. A wrong
  // type is reported before a missing expiry, and a null counts as a missing claim. Where a key is
  // repeated the last one wins, for good or ill, and keys in nested objects are ignored.
  return {
      {"good", good, "", kUser},
      {"HS384", Token(R"({"alg":"HS384"})", kClaims, "HS384"), "", kUser},
      {"HS512", Token(R"({"alg":"HS512","typ":"JWT"})", kClaims, "HS512"), "", kUser},
      {"spaces around the JSON", Token(R"( { "alg" : "HS256" } )", " " + kClaims + "\n"), "",
       kUser},
      {"HS384 header over an HS256 signature", Token(R"({"alg":"HS384"})", kClaims), kBadSignature},
      {"other key", Token(kHS256, kClaims, "HS256", "other-secret"), kBadSignature},
      {"empty key", Token(kHS256, kClaims, "HS256", ""), kBadSignature},
      {"signature cut short", cut, kBadSignature},
      {"empty signature", Unsigned(kHS256, kClaims, ""), kBadSignature},
      // Time claims.
      {"expired", Token(kHS256, ClaimsWith(R"("exp":1749999999)")), kExpired},
      {"at the expiry second", Token(kHS256, ClaimsWith(R"("exp":1750000000)")), kExpired},
      {"fractional expiry", Token(kHS256, ClaimsWith(R"("exp":1750000000.5)")), "", kUser},
      {"not yet valid", Token(kHS256, ClaimsWith(R"("exp":1800000000,"nbf":1750000001)")), kNotYet},
      {"at the not-before second",
       Token(kHS256, ClaimsWith(R"("exp":1800000000,"nbf":1750000000)")), "", kUser},
      {"no expiry", Token(kHS256, R"({"user_id":"x"})"), kNoExpiry},
      {"null expiry", Token(kHS256, ClaimsWith(R"("exp":null)")), kNoExpiry},
      {"null not-before", Token(kHS256, ClaimsWith(R"("exp":1800000000,"nbf":null)")), "", kUser},
      {"expiry as text", Token(kHS256, ClaimsWith(R"("exp":"1800000000")")),
       "token has invalid claims: invalid type for claim exp"},
      {"expiry as object", Token(kHS256, ClaimsWith(R"("exp":{"at":1800000000})")),
       "token has invalid claims: invalid type for claim exp"},
      {"not-before as bool", Token(kHS256, ClaimsWith(R"("exp":1800000000,"nbf":true)")),
       "token has invalid claims: invalid type for claim nbf"},
      {"bad expiry reported before bad not-before",
       Token(kHS256, ClaimsWith(R"("exp":[],"nbf":"x")")),
       "token has invalid claims: invalid type for claim exp"},
      {"bad not-before reported before a missing expiry", Token(kHS256, R"({"nbf":"x"})"),
       "token has invalid claims: invalid type for claim nbf"},
      {"a repeated expiry keeps the last", Token(kHS256, ClaimsWith(R"("exp":1,"exp":1800000000)")),
       "", kUser},
      {"a repeated expiry keeps the last (expired)",
       Token(kHS256, ClaimsWith(R"("exp":1800000000,"exp":1)")), kExpired},
      {"an expiry nested deeper does not count",
       Token(kHS256, ClaimsWith(R"("x":{"exp":1800000000},"y":[{"exp":1}])")), kNoExpiry},
      {"a later null expiry wins", Token(kHS256, ClaimsWith(R"("exp":1800000000,"exp":null)")),
       kNoExpiry},
      // The signing method.
      {"alg none", Unsigned(R"({"alg":"none","typ":"JWT"})", kClaims, ""), kMethod + "none"},
      {"alg HS1024", Unsigned(R"({"alg":"HS1024"})", kClaims, "c2ln"), kMethod + "HS1024"},
      {"alg RS256", Unsigned(R"({"alg":"RS256"})", kClaims, "c2ln"), kMethod + "RS256"},
      {"alg in lower case", Token(R"({"alg":"hs256"})", kClaims), kMethod + "hs256"},
      {"no alg", Token(R"({"typ":"JWT"})", kClaims), kMethod},
      {"alg nested deeper", Token(R"({"x":{"alg":"HS256"}})", kClaims), kMethod},
      {"alg a number", Token(R"({"alg":256})", kClaims), kMethod + "256"},
      {"alg a list", Token(R"({"alg":["HS256"]})", kClaims), kMethod + R"(["HS256"])"},
      {"alg null", Token(R"({"alg":null})", kClaims), kMethod + "null"},
      {"alg escaped", Token(R"({"alg":"HS\u0032\u00356"})", kClaims), "", kUser},
      {"a repeated alg keeps the last", Token(R"({"alg":"none","alg":"HS256"})", kClaims), "",
       kUser},
      {"a repeated alg keeps the last (none)", Token(R"({"alg":"HS256","alg":"none"})", kClaims),
       kMethod + "none"},
      // Segments and their encoding.
      {"empty", "", kSegments},
      {"one segment", B64(kHS256), kSegments},
      {"two segments", good.substr(0, good.rfind('.')), kSegments},
      {"four segments", good + ".x", kSegments},
      {"three empty segments", "..", kHeaderNotObject},
      {"header not base64", "!!!" + good.substr(good.find('.')),
       kMalformed + "could not decode header"},
      {"header padded", B64(kHS256) + "=." + B64(kClaims) + ".c2ln",
       kMalformed + "could not decode header"},
      {"header not JSON", Token("{alg", kClaims), kHeaderNotObject},
      {"header a list", Token(R"(["HS256"])", kClaims), kHeaderNotObject},
      {"header a text", Token(R"("HS256")", kClaims), kHeaderNotObject},
      {"header with trailing text", Token(kHS256 + "x", kClaims), kHeaderNotObject},
      {"claims not base64", B64(kHS256) + ".a+b.c2ln", kMalformed + "could not decode claims"},
      {"claims a list", Token(kHS256, "[1]"), kClaimsNotObject},
      {"claims a number", Token(kHS256, "42"), kClaimsNotObject},
      {"claims a text", Token(kHS256, R"("claims")"), kClaimsNotObject},
      {"claims empty", Token(kHS256, ""), kClaimsNotObject},
      {"claims with trailing text", Token(kHS256, kClaims + "}"), kClaimsNotObject},
      {"claims with a comment", Token(kHS256, "/*x*/" + kClaims), kClaimsNotObject},
      {"claims not UTF-8", Token(kHS256, ClaimsWith("\"n\":\"\xff\",\"exp\":1800000000")),
       kClaimsNotObject},
      {"claims with a raw control byte",
       Token(kHS256, ClaimsWith("\"n\":\"a\tb\",\"exp\":1800000000")), kClaimsNotObject},
      {"claims with a number out of range", Token(kHS256, ClaimsWith(R"("exp":1e400)")),
       kClaimsNotObject},
      {"signature not base64", Unsigned(kHS256, kClaims, "***"),
       kMalformed + "could not decode signature"},
      {"signature padded", good + "=", kMalformed + "could not decode signature"},
      // The order of the checks.
      {"header before claims", "!!!.!!!.x", kMalformed + "could not decode header"},
      {"claims before the signing method", Unsigned(R"({"alg":"none"})", "[1]", ""),
       kClaimsNotObject},
      {"signing method before the signature's encoding",
       Unsigned(R"({"alg":"none"})", kClaims, "*"), kMethod + "none"},
      {"signature before time", Token(kHS256, ClaimsWith(R"("exp":1)"), "HS256", "other"),
       kBadSignature},
      // What the guard reads of a good token.
      {"user_id a number", Token(kHS256, R"({"user_id":7,"exp":1800000000})"), "", std::nullopt},
      {"no user_id", Token(kHS256, R"({"exp":1800000000})"), "", std::nullopt},
      {"user_id nested deeper", Token(kHS256, R"({"u":{"user_id":"a"},"exp":1800000000})"), "",
       std::nullopt},
      {"user_id escaped", Token(kHS256, R"({"user_id":"a\"b\u00e9","exp":1800000000})"), "",
       "a\"b\xc3\xa9"},
      {"a repeated user_id keeps the last",
       Token(kHS256, R"({"user_id":"a","exp":1800000000,"user_id":"b"})"), "", "b"},
      {"a repeated user_id keeps the last (a number)",
       Token(kHS256, R"({"user_id":"a","user_id":1,"exp":1800000000})"), "", std::nullopt},
  };
}

// The claims tree and the subject come from two entry points, and each token must get the same
// verdict and the same text from both.
TEST(JwtVerify, EveryTokenGetsItsResultAndText) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    auto verified = jwt::Verify(c.token, kKey, kNow);
    auto subject = jwt::VerifySubject(c.token, kKey, kNow);
    if (!c.error.empty()) {
      // These are ASSERTs because reading error() is only meaningful once the call has failed.
      // They end the whole test, so later cases do not run after such a failure.
      ASSERT_FALSE(verified);
      EXPECT_EQ(verified.error().message, c.error);
      ASSERT_FALSE(subject);
      EXPECT_EQ(subject.error().message, c.error);
      continue;
    }
    ASSERT_TRUE(verified) << verified.error().message;
    ASSERT_TRUE(subject) << subject.error().message;
    // Compares two optionals, so a numeric or missing user_id must come back as absent, not as an
    // empty string.
    EXPECT_EQ(subject->user_id, c.user_id);
    // The claims tree is the whole claims segment, in its order.
    std::string claims_text = *jwt::Base64UrlDecode(
        c.token.substr(c.token.find('.') + 1, c.token.rfind('.') - c.token.find('.') - 1));
    // The segment is parsed into the same ordered type, so key order counts in the comparison, and
    // repeated keys are settled the same way on both sides.
    EXPECT_EQ(verified->dump(), ordered_json::parse(claims_text).dump());
  }
}

// A token checked again on the same thread (as every request of a client checks it) gets the
// result a first check would give: its times against the new moment, the key it is checked
// with now, and no other token's result for a token that differs in one byte.
TEST(JwtVerify, ARepeatedTokenIsCheckedAsAFirstOne) {
  const std::string windowed = Token(kHS256, kClaims);  // nbf 1700000000, exp 1800000000
  // Lies before the token's nbf, while `after` equals its exp exactly. Expiry includes that
  // second, so the token is already refused there.
  const system_clock::time_point before{seconds(1600000000)};
  const system_clock::time_point after{seconds(1800000000)};
  struct Step {
    const char* name;
    std::string token;
    std::string key;
    system_clock::time_point now;
    std::string error;  // "" for a good token
  };
  std::string forged = windowed;
  // The fifth character from the end carries six signature bits and no filler, so the changed
  // token still decodes and fails on the comparison. The reference edits `forged` in place.
  char& inside_signature = forged[forged.size() - 5];
  inside_signature = inside_signature == 'A' ? 'B' : 'A';
  // The order of the steps is the point of the test. The first two may leave a remembered result
  // behind, the next four must not profit from it, and the last shows that the refusals in between
  // have not spoiled it.
  const std::vector<Step> steps = {
      {"first check", windowed, kKey, kNow, ""},
      {"again", windowed, kKey, kNow, ""},
      {"again after its expiry", windowed, kKey, after, kExpired},
      {"again before its start", windowed, kKey, before, kNotYet},
      {"again with another key", windowed, "other-secret", kNow, kBadSignature},
      {"one byte of the signature changed", forged, kKey, kNow, kBadSignature},
      {"and once more as at first", windowed, kKey, kNow, ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // The key and the moment change from step to step, so an earlier verdict may not simply be
    // returned for a token seen before.
    auto subject = jwt::VerifySubject(step.token, step.key, step.now);
    if (step.error.empty()) {
      ASSERT_TRUE(subject) << subject.error().message;
      EXPECT_EQ(subject->user_id, kUser);
    } else {
      ASSERT_FALSE(subject);
      EXPECT_EQ(subject.error().message, step.error);
    }
  }
}

TEST(JwtSign, TokensAreByteForByteTheReferenceHmac) {
  // The payload below depends on these claims being inserted in exactly this order, with the times
  // as integers.
  ordered_json claims = ordered_json::object();
  claims["user_id"] = kUser;
  claims["exp"] = 1800000000;
  claims["nbf"] = 1700000000;
  const std::string payload =
      "eyJ1c2VyX2lkIjoiMGIwZjhmNGUtNmM1NS00ZDFhLTlkNTUtNmY0ZjJiN2UyZDExIiwiZXhwIjoxODAwMDAwMDAwLCJ"
      "uYmYiOjE3MDAwMDAwMDB9";
  struct Golden {
    const char* alg;
    const char* key;
    std::string token;
  };
  // Complete expected tokens, so a change in the header text, the claim order or the encoding
  // fails here even if signing and verifying still agree with each other. The empty key is a valid
  // key for both directions.
  const Golden cases[] = {
      {"HS256", kKey,
       "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9." + payload +
           ".6u5D_rHiUttXqn5wNC3OyEL_2QMRaA6FDsqFlEp0P64"},
      {"HS256", "",
       "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9." + payload +
           ".Xz2Bf4LpeKVflhIi2SJmfUJRPa5hNDaP-rMPOricdNM"},
      {"HS384", kKey,
       "eyJhbGciOiJIUzM4NCIsInR5cCI6IkpXVCJ9." + payload +
           ".qk8BusvKEvQCc3JHNWo5Le283-Q2i_-cSHweKh01lVys5PCQTi9U0V0IBmfoW3E9"},
      {"HS512", kKey,
       "eyJhbGciOiJIUzUxMiIsInR5cCI6IkpXVCJ9." + payload +
           ".KeFTPUH4FfmtfZAtUShd4s1THGNugg5BlvJFNbDT4pQtUwhXpC8exSIH5zRr_"
           "xCHF0atL42FBcwRkZUpEy3IEw"},
      {"HS512", "",
       "eyJhbGciOiJIUzUxMiIsInR5cCI6IkpXVCJ9." + payload +
           ".1uAml4c9fexcGWbtuWwJJAQJHspLE2IRQbKYra22-YtV4UVDwJFsHS1Z9bqXkSuklxwJ9pz0GkPDPP2oN3F_"
           "Pw"},
  };
  // Twice each, so that a context kept from the first signing serves the second.
  for (int round = 0; round < 2; ++round) {
    for (const Golden& g : cases) {
      auto token = jwt::Sign(claims, g.key, g.alg);
      ASSERT_TRUE(token) << g.alg;
      EXPECT_EQ(*token, g.token) << g.alg << " key '" << g.key << "'";
      // kNow lies between the nbf and exp set above. A failure here is therefore about the
      // signature, not the time.
      EXPECT_TRUE(jwt::VerifySubject(*token, g.key, kNow)) << g.alg << " key '" << g.key << "'";
    }
  }
  // An unsupported algorithm is refused when signing too, with a different text from the one used
  // when verifying.
  EXPECT_EQ(jwt::Sign(claims, kKey, "none").error().message, "unsupported signing method: none");
}

// Every thread verifies tokens of several keys, each against every key, interleaved, so any
// context kept per thread and key would show up as a token accepted under a key that did not
// sign it (or refused under the one that did).
TEST(JwtVerify, ThreadsWithSeveralKeysNeverMixThemUp) {
  // Chosen to be easy to confuse: the first key is a prefix of the third, and the last two have
  // equal length but different content. At 200 bytes those two also exceed the HMAC block of both
  // digests (64 and 128 bytes), so HMAC hashes them down first.
  const std::vector<std::string> keys = {
      "key-one", "key-two", "key-one-longer", "k", std::string(200, 'x'), std::string(200, 'y')};
  // `key` is the index in `keys` of the key that signed the token.
  struct Signed {
    std::string token;
    size_t key;
  };
  std::vector<Signed> tokens;
  for (size_t k = 0; k < keys.size(); ++k) {
    for (const char* alg : {"HS256", "HS384"}) {
      // The user id repeats the key's index, so an accepted token also shows whose claims came
      // back. Six keys and two algorithms give 12 tokens.
      ordered_json claims = {{"user_id", "user-" + std::to_string(k)}, {"exp", 1800000000}};
      tokens.push_back({*jwt::Sign(claims, keys[k], alg), k});
    }
  }
  // Shared by the threads, hence atomic. It is read only after they have all been joined.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (size_t t = 0; t < 8; ++t) {
    // `t` is captured by value because the loop changes it while the threads run. The rest is
    // captured by reference and stays alive until the join below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        for (size_t i = 0; i < tokens.size(); ++i) {
          // Each thread starts at a different token, so the threads tend to work on different keys
          // at the same time.
          const Signed& s = tokens[(i + t) % tokens.size()];
          // For a fixed token and thread, `k` steps through the six keys as `round` advances, so
          // 200 rounds pair each token with each key many times. In thread 1 at round 0, i = 2
          // picks token 3, signed with key 1, and checks it against key 3, so a refusal is due.
          const size_t k = (round + t + i) % keys.size();
          auto subject = jwt::VerifySubject(s.token, keys[k], kNow);
          // Success alone is not enough: a result belonging to another token would carry the wrong
          // user id and count as wrong.
          const bool good =
              subject.has_value() && subject->user_id == "user-" + std::to_string(s.key);
          // The refusal has to be the one about the signature. Any other error text counts as
          // wrong too.
          const bool refused = !subject.has_value() && subject.error().message == kBadSignature;
          // With the signing key the token must be good, and with any other key it must be
          // refused.
          if (k == s.key ? !good : !refused) wrong.fetch_add(1);
        }
      }
    });
  }
  // The threads use the local vectors and the counter by reference, so they must finish before the
  // count is read and the test returns.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace korvel
