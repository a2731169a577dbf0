/*
 * Declares the concrete store for idempotency records; it holds no data members, and its const
 * methods take the executor to run on, so the caller decides which connection or transaction a
 * call belongs to.
 */
#pragma once

#include "internal/repository/idempotency_repository.h"

namespace korvel::repository {

class IdempotencyRepositoryImpl final : public IdempotencyRepository {
 public:
  // Finding nothing can be a success here: a Result holding an empty optional.
  Result<std::optional<IdempotencyRecord>> Find(db::Executor& ex, const util::Uuid& organization_id,
                                                const std::string& route, const std::string& key,
                                                util::Time expired_before) const override;
  Result<IdempotencyClaim> Claim(db::Executor& tx, const IdempotencyRecord& record,
                                 util::Time expired_before, int wait_ms) const override;
  Status Complete(db::Executor& tx, const IdempotencyRecord& record) const override;
  Result<int64_t> DeleteExpired(db::Executor& ex, util::Time expired_before,
                                int64_t limit) const override;
};

}  // namespace korvel::repository
