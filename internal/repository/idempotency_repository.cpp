#include "internal/repository/idempotency_repository_impl.h"

#include <string_view>

namespace korvel::repository {

namespace {

constexpr db::Statement kSelectLiveKey{
    "idempotency_keys_select_live",
    "SELECT organization_id, route, key, request_hash, response_status, response_body, "
    "created_at FROM idempotency_keys "
    "WHERE organization_id = $1 AND route = $2 AND key = $3 AND created_at >= $4"};

constexpr db::Statement kDeleteExpiredKey{
    "idempotency_keys_delete_expired_key",
    "DELETE FROM idempotency_keys "
    "WHERE organization_id = $1 AND route = $2 AND key = $3 AND created_at < $4"};

// The wait on a concurrent insert of the same key is a lock wait, so lock_timeout bounds it;
// the setting lasts until the transaction ends and is lifted again right after the insert.
constexpr db::Statement kSetLockTimeout{"idempotency_keys_set_lock_timeout",
                                        "SELECT set_config('lock_timeout', $1, true)"};

constexpr db::Statement kInsertKey{
    "idempotency_keys_insert",
    "INSERT INTO idempotency_keys (organization_id, route, key, request_hash, response_status, "
    "response_body, created_at) VALUES ($1, $2, $3, $4, 0, '', $5) ON CONFLICT DO NOTHING"};

constexpr db::Statement kCompleteKey{
    "idempotency_keys_complete",
    "UPDATE idempotency_keys SET response_status = $4, response_body = $5 "
    "WHERE organization_id = $1 AND route = $2 AND key = $3"};

constexpr db::Statement kDeleteExpired{
    "idempotency_keys_delete_expired",
    "DELETE FROM idempotency_keys WHERE ctid IN (SELECT ctid FROM idempotency_keys "
    "WHERE created_at < $1 LIMIT $2)"};

constexpr std::string_view kLockTimeoutText = "lock timeout";

}  // namespace

Result<std::optional<IdempotencyRecord>> IdempotencyRepositoryImpl::Find(
    db::Executor& ex, const util::Uuid& organization_id, const std::string& route,
    const std::string& key, util::Time expired_before) const {
  auto rows = ex.Exec(kSelectLiveKey, db::Params::Of(organization_id, route, key, expired_before));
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

Result<IdempotencyClaim> IdempotencyRepositoryImpl::Claim(db::Executor& tx,
                                                          const IdempotencyRecord& record,
                                                          util::Time expired_before,
                                                          int wait_ms) const {
  auto forgotten = tx.Exec(kDeleteExpiredKey, db::Params::Of(record.organization_id, record.route,
                                                             record.key, expired_before));
  if (!forgotten) return Fail(forgotten.error());
  if (auto set = tx.Exec(kSetLockTimeout, db::Params::Of(std::to_string(wait_ms) + "ms")); !set) {
    return Fail(set.error());
  }
  auto inserted =
      tx.ExecAffected(kInsertKey, db::Params::Of(record.organization_id, record.route, record.key,
                                                 record.request_hash, record.created_at));
  if (!inserted) {
    if (inserted.error().message.find(kLockTimeoutText) != std::string::npos) {
      return IdempotencyClaim::kBusy;
    }
    return Fail(inserted.error());
  }
  if (auto reset = tx.Exec(kSetLockTimeout, db::Params::Of("0")); !reset) {
    return Fail(reset.error());
  }
  return *inserted == 1 ? IdempotencyClaim::kClaimed : IdempotencyClaim::kTaken;
}

Status IdempotencyRepositoryImpl::Complete(db::Executor& tx,
                                           const IdempotencyRecord& record) const {
  auto done = tx.Exec(kCompleteKey, db::Params::Of(record.organization_id, record.route, record.key,
                                                   static_cast<int64_t>(record.response_status),
                                                   record.response_body));
  if (!done) return Fail(done.error());
  return {};
}

Result<int64_t> IdempotencyRepositoryImpl::DeleteExpired(db::Executor& ex,
                                                         util::Time expired_before,
                                                         int64_t limit) const {
  return ex.ExecAffected(kDeleteExpired, db::Params::Of(expired_before, limit));
}

}  // namespace korvel::repository
