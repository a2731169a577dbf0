#pragma once

#include <memory>
#include <string_view>

#include "internal/db/postgres.h"
#include "internal/entities/user.h"
#include "internal/models/user.h"
#include "internal/repository/organization_repository.h"
#include "internal/repository/outlet_repository.h"
#include "internal/repository/user_repository.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::processor {

// The business rules of staff users. Operations taking `organization_id` act only within
// that organization (the caller's): a user of another organization is reported exactly like a
// missing one, "user not found: record not found".
class UserProcessor {
 public:
  virtual ~UserProcessor() = default;

  virtual Result<models::UserResponse> CreateUser(const util::Uuid& organization_id,
                                                  const models::CreateUserRequest& req) const = 0;
  virtual Result<models::UserResponse> UpdateUser(const util::Uuid& organization_id,
                                                  const util::Uuid& id,
                                                  const models::UpdateUserRequest& req) const = 0;
  virtual Status DeleteUser(const util::Uuid& organization_id, const util::Uuid& id) const = 0;
  virtual Result<models::UserResponse> GetUserByID(const util::Uuid& organization_id,
                                                   const util::Uuid& id) const = 0;
  virtual Result<models::ListUsersResponse> ListUsers(
      const util::Uuid& organization_id, const models::ListUsersRequest& req) const = 0;
  virtual Status ChangePassword(const util::Uuid& organization_id, const util::Uuid& id,
                                const models::ChangePasswordRequest& req) const = 0;
  virtual Status ActivateUser(const util::Uuid& organization_id, const util::Uuid& id) const = 0;
  virtual Status DeactivateUser(const util::Uuid& organization_id, const util::Uuid& id) const = 0;
  virtual Result<models::UserResponse> UpdateUserOutlet(
      const util::Uuid& organization_id, const util::Uuid& id,
      const models::UpdateUserOutletRequest& req) const = 0;

  // Lookups of sign-in and the token guard, across all organizations.
  virtual Result<models::UserResponse> GetUserByID(const util::Uuid& id) const = 0;
  // The token guard's read: only id, organization, outlet, e-mail, role, active flag and the
  // till flag are filled.
  virtual Result<models::UserResponse> GetCallerByID(const util::Uuid& id) const = 0;
  virtual Result<models::UserResponse> GetUserByEmail(std::string_view email) const = 0;
  // The stored record with its password hash.
  virtual Result<entities::User> GetUserEntityByEmail(std::string_view email) const = 0;
};

std::unique_ptr<UserProcessor> NewUserProcessor(
    db::Database& database, const repository::UserRepository& users,
    const repository::OrganizationRepository& organizations,
    const repository::OutletRepository& outlets);

}  // namespace korvel::processor
