#include "internal/repository/idempotency_repository.h"

#include <string_view>

namespace korvel::repository {

namespace {

constexpr db::Statement kSelectLiveKey{
    "idempotency_keys_select_live",
    "SELECT organization_id, route, key, request_hash, response_status, response_body, "
    "created_at FROM idempotency_keys "
    "WHERE organization_id = $1 AND route = $2 AND key = $3 AND created_at >= $4"};

// The claim of a key is one statement. A concurrent claim of the same key makes its insert wait
// for the other transaction's outcome; that wait is a lock wait, bounded by lock_timeout, which
// is set for the transaction just before the insert and set back to 0 (no bound) once the
// insert is done, so the statements after it wait for their locks as they otherwise would. The
// count is taken before the second set_config runs: an aggregate reads all of its input first.
// A record of the key that has expired is replaced in place, as if it were gone.
constexpr db::Statement kClaimKey{
    "idempotency_keys_claim",
    "WITH bounded AS (SELECT set_config('lock_timeout', $6, true)), "
    "claimed AS (INSERT INTO idempotency_keys (organization_id, route, key, request_hash, "
    "response_status, response_body, created_at) "
    "SELECT $1::uuid, $2::text, $3::text, $4::text, 0, '', $5::timestamptz FROM bounded "
    "ON CONFLICT (organization_id, route, key) DO UPDATE SET "
    "request_hash = EXCLUDED.request_hash, response_status = 0, response_body = '', "
    "created_at = EXCLUDED.created_at WHERE idempotency_keys.created_at < $7 RETURNING 1) "
    "SELECT c.n, set_config('lock_timeout', '0', true) "
    "FROM (SELECT count(*) AS n FROM claimed) AS c"};

constexpr db::Statement kCompleteKey{
    "idempotency_keys_complete",
    "UPDATE idempotency_keys SET response_status = $4, response_body = $5 "
    "WHERE organization_id = $1 AND route = $2 AND key = $3"};

// Rows another request is deleting (or claiming) right now are skipped rather than waited for:
// concurrent requests clear different rows instead of queueing on the same ones.
constexpr db::Statement kDeleteExpired{
    "idempotency_keys_delete_expired",
    "DELETE FROM idempotency_keys WHERE ctid IN (SELECT ctid FROM idempotency_keys "
    "WHERE created_at < $1 LIMIT $2 FOR UPDATE SKIP LOCKED)"};

constexpr std::string_view kLockTimeoutText = "lock timeout";

}  // namespace

class IdempotencyRepositoryImpl final : public IdempotencyRepository {
 public:
  Result<std::optional<IdempotencyRecord>> Find(db::Executor& ex, const util::Uuid& organization_id,
                                                const std::string& route, const std::string& key,
                                                util::Time expired_before) const override {
    auto rows =
        ex.Exec(kSelectLiveKey, db::Params::Of(organization_id, route, key, expired_before));
    if (!rows) return Fail(rows.error());
    if (rows->empty()) return std::optional<IdempotencyRecord>();
    const auto& row = (*rows)[0];
    IdempotencyRecord record;
    record.organization_id = db::GetUuid(row["organization_id"]);
    record.route = db::GetText(row["route"]);
    record.key = db::GetText(row["key"]);
    record.request_hash = db::GetText(row["request_hash"]);
    record.response_status = static_cast<int>(db::GetInt(row["response_status"]));
    record.response_body = db::GetText(row["response_body"]);
    record.created_at = db::GetTime(row["created_at"]);
    return std::optional<IdempotencyRecord>(std::move(record));
  }

  Result<IdempotencyClaim> Claim(db::Executor& tx, const IdempotencyRecord& record,
                                 util::Time expired_before, int wait_ms) const override {
    auto claimed =
        tx.QueryOne(kClaimKey, db::Params::Of(record.organization_id, record.route, record.key,
                                              record.request_hash, record.created_at,
                                              std::to_string(wait_ms) + "ms", expired_before));
    if (!claimed) {
      if (claimed.error().message.find(kLockTimeoutText) != std::string::npos) {
        return IdempotencyClaim::kBusy;
      }
      return Fail(claimed.error());
    }
    return db::GetInt((*claimed)[0]) == 1 ? IdempotencyClaim::kClaimed : IdempotencyClaim::kTaken;
  }

  Status Complete(db::Executor& tx, const IdempotencyRecord& record) const override {
    auto done =
        tx.Exec(kCompleteKey,
                db::Params::Of(record.organization_id, record.route, record.key,
                               static_cast<int64_t>(record.response_status), record.response_body));
    if (!done) return Fail(done.error());
    return {};
  }

  Result<int64_t> DeleteExpired(db::Executor& ex, util::Time expired_before,
                                int64_t limit) const override {
    return ex.ExecAffected(kDeleteExpired, db::Params::Of(expired_before, limit));
  }
};

std::unique_ptr<IdempotencyRepository> NewIdempotencyRepository() {
  return std::make_unique<IdempotencyRepositoryImpl>();
}

}  // namespace korvel::repository
