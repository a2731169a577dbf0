#include "internal/util/jwt.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace korvel::util::jwt {

namespace {

using Json = nlohmann::ordered_json;

// ---- HMAC ----

constexpr char kSha256[] = "SHA256";
constexpr char kSha384[] = "SHA384";
constexpr char kSha512[] = "SHA512";

// The digest of each accepted algorithm, by its OpenSSL name (one of the constants above,
// compared by address); nullptr for anything else.
const char* DigestFor(std::string_view alg) {
  if (alg == "HS256") return kSha256;
  if (alg == "HS384") return kSha384;
  if (alg == "HS512") return kSha512;
  return nullptr;
}

// The HMAC implementation, fetched once: a fetch per call takes the library's global
// property-cache locks, shared by every worker thread.
EVP_MAC* HmacImplementation() {
  // Held for the life of the process.
  static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  return mac;
}

// HMAC contexts of one thread, each keyed once for one (digest, key) pair. Keying hashes the
// key into the inner and outer pad states; re-initialising a keyed context without a key only
// restores those states, so a token costs its two hash passes and no key schedule, digest
// fetch or context set-up. A context is reused only for exactly the same key bytes.
class ThreadMacs {
 public:
  ~ThreadMacs() {
    for (Slot& slot : slots_) Clear(slot);
  }

  // The context keyed for `digest` and `key`, ready for data; nullptr when OpenSSL fails.
  EVP_MAC_CTX* Get(const char* digest, std::string_view key) {
    for (Slot& slot : slots_) {
      if (slot.ctx != nullptr && slot.digest == digest && slot.key == key) {
        return EVP_MAC_init(slot.ctx, nullptr, 0, nullptr) == 1 ? slot.ctx : nullptr;
      }
    }
    Slot& slot = slots_[next_];
    next_ = (next_ + 1) % slots_.size();
    Clear(slot);
    return Key(slot, digest, key) ? slot.ctx : nullptr;
  }

 private:
  struct Slot {
    EVP_MAC_CTX* ctx = nullptr;
    const char* digest = nullptr;
    std::string key;
  };

  static bool Key(Slot& slot, const char* digest, std::string_view key) {
    EVP_MAC* mac = HmacImplementation();
    if (mac == nullptr) return false;
    slot.ctx = EVP_MAC_CTX_new(mac);
    if (slot.ctx == nullptr) return false;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(digest), 0),
        OSSL_PARAM_construct_end()};
    // HMAC needs a valid pointer even for an empty key (a null key means "keep the old one").
    static const unsigned char kEmpty = 0;
    const auto* key_ptr =
        key.empty() ? &kEmpty : reinterpret_cast<const unsigned char*>(key.data());
    if (EVP_MAC_init(slot.ctx, key_ptr, key.size(), params) != 1) {
      Clear(slot);
      return false;
    }
    slot.digest = digest;
    slot.key.assign(key);
    return true;
  }

  static void Clear(Slot& slot) {
    EVP_MAC_CTX_free(slot.ctx);
    slot.ctx = nullptr;
    slot.digest = nullptr;
    if (!slot.key.empty()) OPENSSL_cleanse(slot.key.data(), slot.key.size());
    slot.key.clear();
  }

  // A process signs with one secret; a few slots cover several keys or algorithms in turn.
  std::array<Slot, 4> slots_;
  size_t next_ = 0;
};

struct Digest {
  std::array<unsigned char, EVP_MAX_MD_SIZE> bytes{};
  size_t size = 0;
  std::string_view View() const {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), size);
  }
};

Result<Digest> Mac(const char* digest, std::string_view key, std::string_view data) {
  thread_local ThreadMacs macs;
  EVP_MAC_CTX* ctx = macs.Get(digest, key);
  Digest out;
  if (ctx == nullptr ||
      EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1 ||
      EVP_MAC_final(ctx, out.bytes.data(), &out.size, out.bytes.size()) != 1) {
    return Fail("failed to compute HMAC");
  }
  return out;
}

// ---- base64url ----

// Decodes into `out` (replacing its content, keeping its capacity); false on padding,
// characters outside the url-safe alphabet or non-zero trailing bits.
bool DecodeInto(std::string_view text, std::string& out) {
  static constexpr auto kValues = [] {
    std::array<int8_t, 256> values{};
    values.fill(-1);
    for (int i = 0; i < 26; ++i) values['A' + i] = static_cast<int8_t>(i);
    for (int i = 0; i < 26; ++i) values['a' + i] = static_cast<int8_t>(26 + i);
    for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<int8_t>(52 + i);
    values['-'] = 62;
    values['_'] = 63;
    return values;
  }();
  out.clear();
  if (text.size() % 4 == 1) return false;
  // Without padding, n characters carry exactly floor(3n / 4) bytes.
  out.resize(text.size() * 3 / 4);
  char* next = out.data();
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v = kValues[static_cast<uint8_t>(c)];
    if (v < 0) return false;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      *next++ = static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  // The leftover bits of the last character must be zero in a canonical encoding.
  return bits == 0 || (acc & ((1u << bits) - 1)) == 0;
}

// ---- the few members a check reads ----

// One top-level member of a JSON object as a check sees it. A repeated key keeps its last
// value, as the JSON tree does.
struct Member {
  enum class Kind { kAbsent, kNull, kString, kNumber, kOther };
  Kind kind = Kind::kAbsent;
  std::string text;  // a string's value
  double number = 0;
};

// Reads the named top-level members of a JSON text through nlohmann's SAX parser: the same
// grammar and the same refusals as parsing it into a tree, without building one.
class MemberReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  MemberReader(const char* const* names, Member* members, size_t count)
      : names_(names), members_(members), count_(count) {}

  // True when `text` is valid JSON whose value is an object.
  bool ReadObject(std::string_view text) {
    return nlohmann::json::sax_parse(text.begin(), text.end(), this) && is_object_;
  }

  bool null() override { return Scalar(Member::Kind::kNull); }
  bool boolean(bool /*value*/) override { return Scalar(Member::Kind::kOther); }
  bool number_integer(number_integer_t value) override {
    return Number(static_cast<double>(value));
  }
  bool number_unsigned(number_unsigned_t value) override {
    return Number(static_cast<double>(value));
  }
  bool number_float(number_float_t value, const string_t& /*raw*/) override {
    return Number(value);
  }
  bool string(string_t& value) override {
    if (Member* m = Current()) {
      m->kind = Member::Kind::kString;
      m->text = value;
    }
    return true;
  }
  bool binary(binary_t& /*value*/) override { return Scalar(Member::Kind::kOther); }
  bool start_object(std::size_t /*size*/) override {
    if (depth_ == 0) is_object_ = true;
    return Open();
  }
  bool key(string_t& name) override {
    if (depth_ == 1) {
      current_ = nullptr;
      for (size_t i = 0; i < count_; ++i) {
        if (name == names_[i]) current_ = &members_[i];
      }
    }
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t /*size*/) override { return Open(); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& /*error*/) override {
    return false;
  }

 private:
  // The member the value now being read belongs to: only values directly inside the
  // top-level object count.
  Member* Current() const { return depth_ == 1 ? current_ : nullptr; }

  bool Scalar(Member::Kind kind) {
    if (Member* m = Current()) m->kind = kind;
    return true;
  }
  bool Number(double value) {
    if (Member* m = Current()) {
      m->kind = Member::Kind::kNumber;
      m->number = value;
    }
    return true;
  }
  bool Open() {
    Scalar(Member::Kind::kOther);  // an object or array as a member's value
    ++depth_;
    return true;
  }
  bool Close() {
    --depth_;
    return true;
  }

  const char* const* names_;
  Member* members_;
  size_t count_;
  Member* current_ = nullptr;
  int depth_ = 0;
  bool is_object_ = false;
};

// The numeric time claim in seconds; nullopt when absent or null.
Result<std::optional<double>> TimeClaim(const Member& claim, const char* name) {
  switch (claim.kind) {
    case Member::Kind::kAbsent:
    case Member::Kind::kNull:
      return std::optional<double>{};
    case Member::Kind::kNumber:
      return std::optional<double>(claim.number);
    default:
      return Fail(std::string("invalid type for claim ") + name);
  }
}

// The text the signing-method error shows for a header's "alg" that is not a string: the
// member as JSON, read from a tree on this rare path only.
std::string AlgText(const std::string& header_text) {
  Json header = Json::parse(header_text, nullptr, false);
  auto it = header.find("alg");
  return it == header.end() ? std::string() : it->dump();
}

// The time claims against `now`, in this order: an expiry is required and must lie in the
// future, a "not before" must not.
Status CheckTimes(const std::optional<double>& exp, const std::optional<double>& nbf,
                  std::chrono::system_clock::time_point now) {
  double now_seconds = std::chrono::duration<double>(now.time_since_epoch()).count();
  if (!exp.has_value()) return Fail("token has invalid claims: token has no expiry");
  if (!(now_seconds < *exp)) return Fail("token has invalid claims: token is expired");
  if (nbf.has_value() && now_seconds < *nbf) {
    return Fail("token has invalid claims: token is not valid yet");
  }
  return {};
}

enum Claim : size_t { kExp, kNbf, kUserID, kClaimCount };
constexpr const char* kClaimNames[kClaimCount] = {"exp", "nbf", "user_id"};
constexpr const char* kHeaderNames[] = {"alg"};

// Every check of a token, in this order: three segments, the header (base64url, a JSON
// object), the claims (base64url, a JSON object), the header's algorithm, the signature
// (base64url, then the HMAC), "exp" and "nbf". `claims_text` receives the decoded claims.
Status Check(std::string_view token, std::string_view key,
             std::chrono::system_clock::time_point now, std::string& claims_text,
             std::array<Member, kClaimCount>& claims) {
  size_t first = token.find('.');
  size_t second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) {
    return Fail("token is malformed: token contains an invalid number of segments");
  }
  std::string_view header_part = token.substr(0, first);
  std::string_view claims_part = token.substr(first + 1, second - first - 1);
  std::string_view signature_part = token.substr(second + 1);

  // Buffers of this thread, so that a check allocates nothing once they have grown.
  thread_local std::string header_text;
  thread_local std::string signature;

  if (!DecodeInto(header_part, header_text)) {
    return Fail("token is malformed: could not decode header");
  }
  Member alg;
  if (!MemberReader(kHeaderNames, &alg, 1).ReadObject(header_text)) {
    return Fail("token is malformed: header is not a JSON object");
  }
  if (!DecodeInto(claims_part, claims_text)) {
    return Fail("token is malformed: could not decode claims");
  }
  if (!MemberReader(kClaimNames, claims.data(), claims.size()).ReadObject(claims_text)) {
    return Fail("token is malformed: claims are not a JSON object");
  }

  const char* digest = alg.kind == Member::Kind::kString ? DigestFor(alg.text) : nullptr;
  if (digest == nullptr) {
    const bool absent = alg.kind == Member::Kind::kAbsent;
    const bool text = alg.kind == Member::Kind::kString;
    return Fail("unexpected signing method: " + (absent ? std::string()
                                                 : text ? alg.text
                                                        : AlgText(header_text)));
  }

  if (!DecodeInto(signature_part, signature)) {
    return Fail("token is malformed: could not decode signature");
  }
  auto expected = Mac(digest, key, token.substr(0, second));
  if (!expected) return Fail(expected.error());
  if (signature.size() != expected->size ||
      CRYPTO_memcmp(signature.data(), expected->bytes.data(), expected->size) != 0) {
    return Fail("token signature is invalid: signature is invalid");
  }

  auto exp = TimeClaim(claims[kExp], "exp");
  if (!exp) return Fail("token has invalid claims: " + exp.error().message);
  auto nbf = TimeClaim(claims[kNbf], "nbf");
  if (!nbf) return Fail("token has invalid claims: " + nbf.error().message);
  return CheckTimes(*exp, *nbf, now);
}

// A token this thread verified, with what the guard reads of it.
struct VerifiedToken {
  std::string token;
  std::string key;
  std::optional<double> exp;
  std::optional<double> nbf;
  std::optional<std::string> user_id;
};

// Tokens verified lately on this thread, one slot per hash of the token text. A client sends
// its token with every request, and what the checks before the time claims find depends on
// the token's text and the key alone; a repeat then needs only the time checks, not the two
// hash passes and the decoding. Texts are compared in constant time, so the time a reply takes
// tells nothing about how much of a made-up token matched a good one.
class VerifiedTokens {
 public:
  const VerifiedToken* Find(std::string_view token, std::string_view key) const {
    const VerifiedToken& slot = slots_[SlotOf(token)];
    if (!Same(slot.token, token) || !Same(slot.key, key)) return nullptr;
    return &slot;
  }
  void Keep(std::string_view token, std::string_view key, const std::optional<double>& exp,
            const std::optional<double>& nbf, const std::optional<std::string>& user_id) {
    VerifiedToken& slot = slots_[SlotOf(token)];
    slot.token.assign(token);
    slot.key.assign(key);
    slot.exp = exp;
    slot.nbf = nbf;
    slot.user_id = user_id;
  }

 private:
  static constexpr size_t kSlots = 16;
  static constexpr size_t kLongestKept = 4096;  // longer tokens are checked every time

  static size_t SlotOf(std::string_view token) {
    return std::hash<std::string_view>{}(token) % kSlots;
  }
  static bool Same(const std::string& kept, std::string_view given) {
    return !kept.empty() && kept.size() == given.size() && given.size() <= kLongestKept &&
           CRYPTO_memcmp(kept.data(), given.data(), given.size()) == 0;
  }

  std::array<VerifiedToken, kSlots> slots_;
};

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
  std::string out;
  if (!DecodeInto(text, out)) return std::nullopt;
  return out;
}

Result<std::string> Sign(const nlohmann::ordered_json& claims, std::string_view key,
                         std::string_view alg) {
  const char* digest = DigestFor(alg);
  if (digest == nullptr) return Fail("unsupported signing method: " + std::string(alg));
  Json header = Json::object();
  header["alg"] = std::string(alg);
  header["typ"] = "JWT";
  std::string signing_input = Base64UrlEncode(header.dump()) + "." + Base64UrlEncode(claims.dump());
  auto mac = Mac(digest, key, signing_input);
  if (!mac) return Fail(mac.error());
  return signing_input + "." + Base64UrlEncode(mac->View());
}

Result<nlohmann::ordered_json> Verify(std::string_view token, std::string_view key,
                                      std::chrono::system_clock::time_point now) {
  std::string claims_text;
  std::array<Member, kClaimCount> claims;
  KORVEL_CHECK(Check(token, key, now, claims_text, claims));
  return Json::parse(claims_text, nullptr, false);
}

Result<TokenSubject> VerifySubject(std::string_view token, std::string_view key,
                                   std::chrono::system_clock::time_point now) {
  thread_local VerifiedTokens verified;
  if (const VerifiedToken* known = verified.Find(token, key)) {
    KORVEL_CHECK(CheckTimes(known->exp, known->nbf, now));
    return TokenSubject{known->user_id};
  }
  thread_local std::string claims_text;
  std::array<Member, kClaimCount> claims;
  KORVEL_CHECK(Check(token, key, now, claims_text, claims));
  TokenSubject subject;
  if (claims[kUserID].kind == Member::Kind::kString) {
    subject.user_id = std::move(claims[kUserID].text);
  }
  // Check has read both time claims as numbers or absent by now.
  verified.Keep(token, key, *TimeClaim(claims[kExp], "exp"), *TimeClaim(claims[kNbf], "nbf"),
                subject.user_id);
  return subject;
}

std::optional<std::string_view> BearerTokenView(std::string_view header) {
  size_t space = header.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  if (header.substr(0, space) != "Bearer") return std::nullopt;
  std::string_view rest = header.substr(space + 1);
  if (rest.find(' ') != std::string_view::npos) return std::nullopt;
  return rest;
}

std::optional<std::string> BearerToken(std::string_view header) {
  auto token = BearerTokenView(header);
  if (!token) return std::nullopt;
  return std::string(*token);
}

}  // namespace korvel::util::jwt
