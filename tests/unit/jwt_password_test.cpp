/*
 * Checks signing and verifying of HMAC tokens, the extraction of a bearer token from a header
 * value, and password hashing. The token tests build claims relative to the current time, sign
 * them, and then verify either the token itself or an altered copy. The moment of checking is
 * passed to Verify, so expiry is tested without waiting. The password tests pin down the hash
 * format and the input limits.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "internal/util/jwt.h"
#include "internal/util/password.h"

namespace korvel {
namespace {

using nlohmann::ordered_json;
using std::chrono::seconds;
using std::chrono::system_clock;
namespace jwt = util::jwt;

constexpr const char* kKey = "test-secret";

// The cast drops the fraction of a second, so times in the claims can lie up to a second before
// the time point they were made from.
int64_t Unix(system_clock::time_point t) {
  return std::chrono::duration_cast<seconds>(t.time_since_epoch()).count();
}

// Both offsets count from `now`, and a negative one puts the claim in the past: seconds(-1) makes
// a token that has already expired. The insertion order matters, because one test compares the
// dumped text.
ordered_json Claims(system_clock::time_point now, seconds exp_in = std::chrono::hours(24),
                    seconds nbf_in = seconds(0)) {
  ordered_json c = ordered_json::object();
  c["user_id"] = "0b0f8f4e-6c55-4d1a-9d55-6f4f2b7e2d11";
  c["email"] = "ann@example.com";
  c["exp"] = Unix(now + exp_in);
  c["nbf"] = Unix(now + nbf_in);
  c["iat"] = Unix(now);
  return c;
}

// A token with the given header, signed (if at all) by the caller's choice of segment.
std::string Forge(const ordered_json& header, const ordered_json& claims, std::string sig) {
  // The signature segment is appended as given, without encoding it.
  return jwt::Base64UrlEncode(header.dump()) + "." + jwt::Base64UrlEncode(claims.dump()) + "." +
         sig;
}

TEST(Jwt, SignedTokenVerifiesAndKeepsClaimOrder) {
  auto now = system_clock::now();
  auto token = jwt::Sign(Claims(now), kKey);
  ASSERT_TRUE(token) << token.error().message;

  // Header is exactly HS256/JWT and the three segments carry no padding.
  auto dot = token->find('.');
  EXPECT_EQ(*jwt::Base64UrlDecode(token->substr(0, dot)), R"({"alg":"HS256","typ":"JWT"})");
  EXPECT_EQ(token->find('='), std::string::npos);

  auto claims = jwt::Verify(*token, kKey, now);
  ASSERT_TRUE(claims) << claims.error().message;
  // Comparing dumps rather than values makes a change in claim order fail as well.
  EXPECT_EQ(claims->dump(), Claims(now).dump());
}

// Verify is not told the algorithm and has to take it from the token's header.
TEST(Jwt, WholeHmacFamilyIsAcceptedWithTheSameKey) {
  auto now = system_clock::now();
  for (const char* alg : {"HS256", "HS384", "HS512"}) {
    auto token = jwt::Sign(Claims(now), kKey, alg);
    ASSERT_TRUE(token) << alg;
    EXPECT_TRUE(jwt::Verify(*token, kKey, now)) << alg;
  }
}

TEST(Jwt, RefusesForeignAlgorithmsBeforeLookingAtTheSignature) {
  auto now = system_clock::now();
  struct Case {
    const char* alg;
    std::string sig;
  };
  for (const Case& c : {Case{"none", ""}, Case{"RS256", "c2ln"}, Case{"HS1024", "c2ln"}}) {
    ordered_json header = {{"alg", c.alg}, {"typ", "JWT"}};
    auto verified = jwt::Verify(Forge(header, Claims(now), c.sig), kKey, now);
    ASSERT_FALSE(verified) << c.alg;
    // The message names the algorithm, which shows that the header caused the refusal and not the
    // signature.
    EXPECT_EQ(verified.error().message, std::string("unexpected signing method: ") + c.alg);
  }
}

TEST(Jwt, RefusesBadSignatureAndTimeAndShape) {
  auto now = system_clock::now();
  auto good = *jwt::Sign(Claims(now), kKey);
  std::string tampered = good;
  // Picking between two letters guarantees a real change. The last of the 43 characters carries
  // four signature bits and two filler bits, so 'B' fails at decoding while 'A' decodes to other
  // bytes. Either way the token must be refused.
  tampered.back() = tampered.back() == 'A' ? 'B' : 'A';
  // A payload swapped under the original signature.
  ordered_json other = Claims(now);
  other["user_id"] = "11111111-1111-4111-8111-111111111111";
  // Header and first dot, then the new payload, then the old signature with its leading dot.
  std::string swapped = good.substr(0, good.find('.') + 1) + jwt::Base64UrlEncode(other.dump()) +
                        good.substr(good.rfind('.'));

  struct Case {
    const char* name;
    std::string token;
    std::string key;
    system_clock::time_point at;
  };
  // Each row spoils one thing about a token that would otherwise pass. Only the refusal is checked
  // here, not its text.
  const Case cases[] = {
      {"tampered signature", tampered, kKey, now},
      {"swapped payload", swapped, kKey, now},
      {"other key", good, "other-secret", now},
      {"expired", *jwt::Sign(Claims(now, seconds(-1)), kKey), kKey, now},
      // "exp" is a whole second: at that very second the token has expired.
      {"at expiry", good, kKey, system_clock::time_point(seconds(Unix(now) + 24 * 3600))},
      {"not yet valid", *jwt::Sign(Claims(now, std::chrono::hours(1), seconds(60)), kKey), kKey,
       now},
      {"no expiry", *jwt::Sign(ordered_json{{"user_id", "x"}}, kKey), kKey, now},
      {"two segments", good.substr(0, good.rfind('.')), kKey, now},
      {"four segments", good + ".x", kKey, now},
      {"not base64", "!!!." + good.substr(good.find('.') + 1), kKey, now},
      {"padded", good + "=", kKey, now},
      {"empty", "", kKey, now},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(jwt::Verify(c.token, c.key, c.at)) << c.name;
  }
  // A token is good right up to its expiry second and from its not-before second.
  EXPECT_TRUE(jwt::Verify(good, kKey, system_clock::time_point(seconds(Unix(now)))));
}

TEST(Jwt, Base64UrlRoundTripsEveryTailLength) {
  // The explicit length keeps the zero byte in the data. Prefixes of 0 to 6 bytes cover each
  // remainder modulo three, and so each possible length of the last group.
  const std::string data = std::string("\xff\xfe\x00\x01?>", 6);
  for (size_t n = 0; n <= data.size(); ++n) {
    std::string part = data.substr(0, n);
    std::string encoded = jwt::Base64UrlEncode(part);
    EXPECT_EQ(encoded.find_first_of("+/="), std::string::npos);
    EXPECT_EQ(jwt::Base64UrlDecode(encoded), part) << n;
  }
  // The bits of 0xfb 0xff split into 62, 63 and 60, which are '-', '_' and '8' in the URL
  // alphabet. '9' would be 61, whose lowest bit falls into the unused tail, hence the refusal
  // below.
  EXPECT_EQ(jwt::Base64UrlEncode("\xfb\xff"), "-_8");
  EXPECT_FALSE(jwt::Base64UrlDecode("abcde"));  // a length no encoding has
  EXPECT_FALSE(jwt::Base64UrlDecode("-_9"));    // non-zero trailing bits
}

// The scheme is case-sensitive, exactly one space follows it, and a further space within the rest
// voids the header instead of ending the token.
TEST(BearerToken, OnlyExactlyBearerSpaceToken) {
  struct Case {
    const char* header;
    std::optional<std::string> token;
  };
  const Case cases[] = {
      {"Bearer abc.def.ghi", "abc.def.ghi"},
      {"bearer abc", std::nullopt},
      {"BEARER abc", std::nullopt},
      {"Bearer", std::nullopt},
      {"Bearer  abc", std::nullopt},
      {"Bearer abc def", std::nullopt},
      {"Basic abc", std::nullopt},
      {" Bearer abc", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(jwt::BearerToken(c.header), c.token) << c.header;
}

TEST(Password, HashIsBcryptCost10AndVerifies) {
  auto hash = util::password::Hash("s3cret-pass");
  ASSERT_TRUE(hash) << hash.error().message;
  // The prefix holds the bcrypt variant and the cost. With 22 characters of salt and 31 of digest
  // after these 7, the total is 60.
  EXPECT_EQ(hash->substr(0, 7), "$2b$10$");
  EXPECT_EQ(hash->size(), 60u);
  EXPECT_TRUE(util::password::Verify(*hash, "s3cret-pass"));
  EXPECT_FALSE(util::password::Verify(*hash, "s3cret-pasS"));
  EXPECT_FALSE(util::password::Verify(*hash, ""));
  // Fresh salt every time.
  EXPECT_NE(*hash, *util::password::Hash("s3cret-pass"));
  // A stored value that is no bcrypt hash counts as a mismatch, and an empty hash does not match
  // an empty password.
  EXPECT_FALSE(util::password::Verify("not-a-hash", "s3cret-pass"));
  EXPECT_FALSE(util::password::Verify("", ""));
}

// bcrypt ignores input beyond 72 bytes, so a longer password would match by its first 72 alone.
// Hash refuses it instead of cutting it.
TEST(Password, SeventyTwoBytesIsTheLimit) {
  const std::string at_limit(72, 'p');
  auto hash = util::password::Hash(at_limit);
  ASSERT_TRUE(hash);
  EXPECT_TRUE(util::password::Verify(*hash, at_limit));
  // Byte length, not characters: 36 two-byte letters are 72 bytes.
  std::string two_byte;
  for (int i = 0; i < 36; ++i) two_byte += "\xc3\xa9";
  EXPECT_TRUE(util::password::Hash(two_byte));

  auto too_long = util::password::Hash(at_limit + "p");
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().message, "password length exceeds 72 bytes");
  // 73 bytes, although only 37 characters.
  EXPECT_FALSE(util::password::Hash(two_byte + "x"));
  // A NUL would cut the password short inside bcrypt.
  EXPECT_FALSE(util::password::Hash(std::string("abc\0def", 7)));
}

}  // namespace
}  // namespace korvel
