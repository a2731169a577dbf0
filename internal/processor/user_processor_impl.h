/*
 * Declares the class behind the UserProcessor interface, apart from the interface's own header so
 * that code which only calls the interface does not have to include the database and repository
 * headers. Its methods are const and share only the references given at construction; two private
 * helpers carry the organization check and the switching of the active flag for the public
 * operations.
 */
#pragma once

#include <string_view>

#include "internal/db/postgres.h"
#include "internal/processor/user_processor.h"
#include "internal/repository/organization_repository.h"
#include "internal/repository/outlet_repository.h"
#include "internal/repository/user_repository.h"

namespace korvel::processor {

class UserProcessorImpl final : public UserProcessor {
 public:
  // The database and the three repositories are borrowed, not owned, and must outlive this object.
  UserProcessorImpl(db::Database& database, const repository::UserRepository& users,
                    const repository::OrganizationRepository& organizations,
                    const repository::OutletRepository& outlets)
      : db_(database), users_(users), organizations_(organizations), outlets_(outlets) {}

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

  // Differs from the overload above only by the missing organization argument, so leaving that
  // argument out of a call still compiles and selects the lookup across all organizations.
  Result<models::UserResponse> GetUserByID(const util::Uuid& id) const override;
  Result<models::UserResponse> GetCallerByID(const util::Uuid& id) const override;
  Result<models::UserResponse> GetUserByEmail(std::string_view email) const override;
  Result<entities::User> GetUserEntityByEmail(std::string_view email) const override;

 private:
  // The user `id` of the organization; failures are wrapped "user not found: ".
  Result<entities::User> LoadOrganizationUser(const util::Uuid& organization_id,
                                              const util::Uuid& id) const;
  // Common body of ActivateUser and DeactivateUser, which differ only in the flag and in
  // `failure`, the text put before an error of the write.
  Status SetActive(const util::Uuid& organization_id, const util::Uuid& id, bool active,
                   std::string_view failure) const;

  db::Database& db_;
  const repository::UserRepository& users_;
  // Consulted by CreateUser and ListUsers, to confirm that the organization exists.
  const repository::OrganizationRepository& organizations_;
  // Consulted when CreateUser or UpdateUserOutlet has to check which organization an outlet
  // belongs to.
  const repository::OutletRepository& outlets_;
};

}  // namespace korvel::processor
