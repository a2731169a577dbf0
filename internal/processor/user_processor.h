#pragma once

#include <string_view>

#include "internal/entities/user.h"
#include "internal/models/user.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository {
class UserRepository;
class OrganizationRepository;
class OutletRepository;
}  // namespace korvel::repository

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
  virtual Result<models::UserResponse> GetUserByEmail(std::string_view email) const = 0;
  // The stored record with its password hash.
  virtual Result<entities::User> GetUserEntityByEmail(std::string_view email) const = 0;
};

class UserProcessorImpl final : public UserProcessor {
 public:
  UserProcessorImpl(const repository::UserRepository& users,
                    const repository::OrganizationRepository& organizations,
                    const repository::OutletRepository& outlets)
      : users_(users), organizations_(organizations), outlets_(outlets) {}

  Result<models::UserResponse> CreateUser(const util::Uuid& organization_id,
                                          const models::CreateUserRequest& req) const override;
  Result<models::UserResponse> UpdateUser(const util::Uuid& organization_id, const util::Uuid& id,
                                          const models::UpdateUserRequest& req) const override;
  Status DeleteUser(const util::Uuid& organization_id, const util::Uuid& id) const override;
  Result<models::UserResponse> GetUserByID(const util::Uuid& organization_id,
                                           const util::Uuid& id) const override;
  Result<models::ListUsersResponse> ListUsers(const util::Uuid& organization_id,
                                              const models::ListUsersRequest& req) const override;
  Status ChangePassword(const util::Uuid& organization_id, const util::Uuid& id,
                        const models::ChangePasswordRequest& req) const override;
  Status ActivateUser(const util::Uuid& organization_id, const util::Uuid& id) const override;
  Status DeactivateUser(const util::Uuid& organization_id, const util::Uuid& id) const override;
  Result<models::UserResponse> UpdateUserOutlet(
      const util::Uuid& organization_id, const util::Uuid& id,
      const models::UpdateUserOutletRequest& req) const override;

  Result<models::UserResponse> GetUserByID(const util::Uuid& id) const override;
  Result<models::UserResponse> GetUserByEmail(std::string_view email) const override;
  Result<entities::User> GetUserEntityByEmail(std::string_view email) const override;

 private:
  // The user `id` of the organization; failures are wrapped "user not found: ".
  Result<entities::User> LoadOrganizationUser(const util::Uuid& organization_id,
                                              const util::Uuid& id) const;
  Status SetActive(const util::Uuid& organization_id, const util::Uuid& id, bool active,
                   std::string_view failure) const;

  const repository::UserRepository& users_;
  const repository::OrganizationRepository& organizations_;
  const repository::OutletRepository& outlets_;
};

}  // namespace korvel::processor
