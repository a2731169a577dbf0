/*
 * Declares the concrete class for the RegisterRepository interface; it has no data members and
 * takes the executor with each call, so the caller decides which calls share a transaction.
 */
#pragma once

#include "internal/repository/register_repository.h"

namespace korvel::repository {

class RegisterRepositoryImpl final : public RegisterRepository {
 public:
  Status Create(db::Executor& ex, entities::Register& record) const override;
  Result<entities::Register> GetByID(db::Executor& ex, const util::Uuid& id,
                                     const util::Uuid& organization_id) const override;
  // Needs an open transaction in `ex` to be of use: a statement that runs on its own gives the
  // lock up as soon as it ends.
  Result<entities::Register> GetForUpdate(db::Executor& ex, const util::Uuid& id,
                                          const util::Uuid& organization_id) const override;
  Result<bool> ExistsByName(db::Executor& ex, const util::Uuid& outlet_id, const std::string& name,
                            const std::optional<util::Uuid>& exclude_id) const override;
  Result<bool> HasSessions(db::Executor& ex, const util::Uuid& id) const override;
  // `record` is input and output, and is replaced by the stored row.
  Status Update(db::Executor& ex, entities::Register& record) const override;
  Status Delete(db::Executor& ex, const util::Uuid& id) const override;
  Result<std::pair<std::vector<entities::Register>, int64_t>> List(db::Executor& ex,
                                                                   const RegisterListFilter& filter,
                                                                   int64_t limit,
                                                                   int64_t offset) const override;
};

}  // namespace korvel::repository
