/*
 * Declares the concrete user repository, which holds no data of its own: every call gets its
 * executor, so one object can serve the pool and open transactions alike.
 */
#pragma once

#include "internal/repository/user_repository.h"

namespace korvel::repository {

class UserRepositoryImpl final : public UserRepository {
 public:
  // The user comes by value here and in Update, since both fill in members before writing; the
  // caller's record is not changed.
  Result<entities::User> Create(db::Executor& ex, entities::User user) const override;
  Result<entities::User> GetByID(db::Executor& ex, const util::Uuid& id) const override;
  Result<entities::User> GetCallerByID(db::Executor& ex, const util::Uuid& id) const override;
  Result<entities::User> GetByEmail(db::Executor& ex, std::string_view email) const override;
  Result<entities::User> Update(db::Executor& ex, entities::User user) const override;
  Status Delete(db::Executor& ex, const util::Uuid& id) const override;
  Status UpdatePassword(db::Executor& ex, const util::Uuid& id,
                        std::string_view password_hash) const override;
  Status UpdateActiveStatus(db::Executor& ex, const util::Uuid& id, bool is_active) const override;
  Result<UserPage> List(db::Executor& ex, const UserFilter& filter, int64_t limit,
                        int64_t offset) const override;
};

}  // namespace korvel::repository
