/*
 * Lets a client repeat a request under an Idempotency-Key and get the first reply again. Begin
 * checks the key and either replays a stored reply or hands out a Call that carries the record.
 * The caller then runs Claim before its work and Store after it, both on the executor it supplies.
 * If the claim fails, Settle turns that error into a reply. The request hash ties a key to one
 * body throughout.
 */
#include "internal/handler/idempotency.h"

#include <openssl/evp.h>

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "internal/handler/handler_support.h"
#include "internal/http/reply.h"

namespace korvel::handler {

namespace {

constexpr const char* kCodeKeyReused = "idempotency_key_reused";
constexpr const char* kCodeKeyInUse = "idempotency_key_in_use";
constexpr const char* kEntity = "Idempotency-Key";
// Failures of the claim travel up as errors with these codes.
constexpr const char* kClaimTaken = "idempotency_taken";
// Claim produces these two codes and Settle recognizes them by comparison; they are not written
// into a reply.
constexpr const char* kClaimBusy = "idempotency_busy";
constexpr int64_t kCleanupBatch = 100;

bool IsValidKey(const std::string& key) {
  if (key.empty() || key.size() > 255) return false;
  for (unsigned char c : key) {
    // Accepts the bytes from space (0x20) to tilde (0x7e). The unsigned type matters: a byte such
    // as 0xc3 could be negative as a plain char and would then compare differently.
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

// Every number as a double, so that 40 and 40.0 read alike.
void NormalizeNumbers(nlohmann::json& value) {
  if (value.is_number()) {
    value = value.get<double>();
  } else if (value.is_structured()) {
    for (auto& element : value) NormalizeNumbers(element);
  }
}

// SHA-256 (hex) of the body; a JSON body in a canonical form (sorted keys, no spacing, numbers
// as doubles), so that a retry that serialises the same object differently still matches.
std::string BodyHash(const std::string& body) {
  std::string canonical = body;
  // The false argument turns off exceptions, so a body that is not JSON comes back as discarded
  // and is hashed byte for byte.
  auto parsed = nlohmann::json::parse(body, nullptr, false);
  if (!parsed.is_discarded()) {
    NormalizeNumbers(parsed);
    // {"b":1,"a":2} and { "a": 2.0, "b": 1 } both become {"a":2.0,"b":1.0} and so hash alike.
    // Array elements keep their order, so reordering them gives another hash.
    canonical = parsed.dump();
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  EVP_Digest(canonical.data(), canonical.size(), digest.data(), &size, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    // The high four bits come first: byte 0xaf gives "a" and then "f", so 32 digest bytes make 64
    // characters.
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0xf]);
  }
  return hex;
}

Error ClaimError(const char* code) {
  Error err(code);
  err.code = code;
  return err;
}

void WriteFailure(http::Response& res, const http::Request& req, int status, const char* code,
                  const std::string& cause) {
  util::WriteResponse(
      res, req, contract::BuildErrorResponse({contract::NewResponseError(code, kEntity, cause)}),
      status, kEntity);
}

}  // namespace

util::Time Idempotency::ExpiredBefore() const {
  // Records created before this moment count as expired.
  return util::Now() - std::chrono::duration_cast<util::Time::duration>(kKeyLifetime);
}

std::optional<Idempotency::Call> Idempotency::Begin(const http::Request& req, http::Response& res,
                                                    const util::Uuid& organization_id,
                                                    bool& done) const {
  // The caller must read done together with the result. Nullopt with done false means no key was
  // sent and the request runs normally; nullopt with done true means the reply is already written;
  // a Call means the work should run under the key.
  done = false;
  if (!req.headers.contains(kIdempotencyKeyHeader)) return std::nullopt;
  // Set early so that each return below reports a finished reply, and cleared again just before a
  // Call is handed out.
  done = true;
  const std::string key = req.Header(kIdempotencyKeyHeader);
  if (!IsValidKey(key)) {
    RejectRequest(res, req, "Idempotency", "310",
                  "Idempotency-Key must be 1 to 255 printable ASCII characters");
    return std::nullopt;
  }
  repository::IdempotencyRecord record;
  record.organization_id = organization_id;
  // The route is part of the lookup, so the same key sent with another method or path is a
  // separate record.
  record.route = req.method + " " + req.path;
  record.key = key;
  record.request_hash = BodyHash(req.body);
  record.created_at = util::Now();

  // One cutoff serves both the cleanup and the lookup, so they agree on which keys have expired.
  const util::Time expired_before = ExpiredBefore();
  // Forgetting old keys rides on their use: no timer is needed.
  (void)keys_.DeleteExpired(db_, expired_before, kCleanupBatch);
  auto stored = keys_.Find(db_, organization_id, record.route, key, expired_before);
  if (!stored) {
    WriteFailure(res, req, 500, "internal_error", stored.error().message);
    return std::nullopt;
  }
  // A status of 0 marks a record without a stored reply. Such a record is not replayed here; the
  // request goes on and Claim decides.
  if (*stored && (*stored)->response_status != 0) {
    Replay(res, req, **stored, record.request_hash);
    return std::nullopt;
  }
  done = false;
  return Call(*this, req, std::move(record));
}

void Idempotency::Replay(http::Response& res, const http::Request& req,
                         const repository::IdempotencyRecord& stored,
                         const std::string& hash) const {
  // The hash is compared before anything is replayed, so a key reused with another body gets 422
  // instead of a reply to a different request.
  if (stored.request_hash != hash) {
    WriteFailure(res, req, 422, kCodeKeyReused,
                 "Idempotency-Key was already used with a different request body");
    return;
  }
  res.SetHeader(kIdempotentReplayedHeader, "true");
  // The stored status and body are copied as they are, without building an envelope again, so the
  // client gets the same text as before.
  res.status = stored.response_status;
  res.body = stored.response_body;
  res.written = true;
}

Status Idempotency::Call::Claim(db::Executor& tx) const {
  // The cutoff is computed afresh, since time has passed since Begin, and kWaitMs is handed over
  // as the wait limit.
  auto claim = owner_.keys_.Claim(tx, record_, owner_.ExpiredBefore(), kWaitMs);
  if (!claim) return Fail(claim.error());
  if (*claim == repository::IdempotencyClaim::kTaken) return Fail(ClaimError(kClaimTaken));
  if (*claim == repository::IdempotencyClaim::kBusy) return Fail(ClaimError(kClaimBusy));
  return {};
}

Status Idempotency::Call::Store(db::Executor& tx, const contract::Response& envelope) const {
  // A scratch response captures the status and body that the envelope renders to, without touching
  // the real one.
  http::Response reply;
  util::WriteResponse(reply, req_, envelope, util::StatusForEnvelope(envelope), kEntity);
  repository::IdempotencyRecord done = record_;
  done.response_status = reply.status;
  done.response_body = reply.body;
  return owner_.keys_.Complete(tx, done);
}

bool Idempotency::Call::Settle(http::Response& res, const Error& err) const {
  if (err.code == kClaimBusy) {
    WriteFailure(res, req_, 409, kCodeKeyInUse,
                 "a request with this Idempotency-Key is still in progress");
    return true;
  }
  // False means the error did not come from the claim and nothing was written, so the caller still
  // has to answer it.
  if (err.code != kClaimTaken) return false;
  // Reads through the owner's db_, not the executor that Claim was given, to fetch the reply
  // stored under the key.
  auto stored = owner_.keys_.Find(owner_.db_, record_.organization_id, record_.route, record_.key,
                                  owner_.ExpiredBefore());
  // A failed lookup and a missing record are answered alike with 409, as there is no reply to
  // replay.
  if (!stored || !*stored) {
    WriteFailure(res, req_, 409, kCodeKeyInUse,
                 "a request with this Idempotency-Key is still in progress");
    return true;
  }
  // Replay checks the hash again, so this may answer 422 instead of the stored reply; either way
  // the response is written.
  owner_.Replay(res, req_, **stored, record_.request_hash);
  return true;
}

}  // namespace korvel::handler
