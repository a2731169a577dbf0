#pragma once

#include <memory>
#include <optional>
#include <string>

#include "internal/db/postgres.h"
#include "internal/util/error.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

// One stored request of the table idempotency_keys, scoped by organization and route.
struct IdempotencyRecord {
  util::Uuid organization_id;
  std::string route;
  std::string key;
  std::string request_hash;
  int response_status = 0;
  std::string response_body;
  util::Time created_at;
};

// What claiming a key inside a transaction found.
enum class IdempotencyClaim {
  kClaimed,  // the key is this transaction's; its reply is stored before the commit
  kTaken,    // a committed record holds the key
  kBusy,     // another transaction still holds the key
};

// The replies of requests sent with an Idempotency-Key.
class IdempotencyRepository {
 public:
  virtual ~IdempotencyRepository() = default;

  // The live record (younger than `expired_before`) of the key, or nullopt.
  virtual Result<std::optional<IdempotencyRecord>> Find(db::Executor& ex,
                                                        const util::Uuid& organization_id,
                                                        const std::string& route,
                                                        const std::string& key,
                                                        util::Time expired_before) const = 0;
  // Inside the caller's transaction, in one statement: inserts the key, in place of an expired
  // record of it. A concurrent transaction inserting the same key makes this one wait for its
  // outcome, at most `wait_ms` milliseconds (then kBusy); later statements of the transaction
  // wait for their locks without that bound.
  virtual Result<IdempotencyClaim> Claim(db::Executor& tx, const IdempotencyRecord& record,
                                         util::Time expired_before, int wait_ms) const = 0;
  // Stores the reply of a claimed key.
  virtual Status Complete(db::Executor& tx, const IdempotencyRecord& record) const = 0;
  // Forgets up to `limit` records created before `expired_before`; answers how many.
  virtual Result<int64_t> DeleteExpired(db::Executor& ex, util::Time expired_before,
                                        int64_t limit) const = 0;
};

std::unique_ptr<IdempotencyRepository> NewIdempotencyRepository();

}  // namespace korvel::repository
