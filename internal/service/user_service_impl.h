/*
 * Declares the UserService implementation that delegates to a UserProcessor. It holds a const
 * reference to the processor and no other state, so the methods keep nothing between calls and can
 * use only the processor's const methods. Build the processor first and destroy it last, as this
 * class does not own it.
 */
#pragma once

#include "internal/processor/user_processor.h"
#include "internal/service/user_service.h"

namespace korvel::service {

class UserServiceImpl final : public UserService {
 public:
  // Stores a reference and copies nothing; do not pass a temporary, which would be gone once the
  // construction is over.
  explicit UserServiceImpl(const processor::UserProcessor& processor) : processor_(processor) {}

  Result<contract::UserResponse> CreateUser(const appcontext::ContextInfo& caller,
                                            const contract::CreateUserRequest& req) const override;
  Result<contract::UserResponse> UpdateUser(const appcontext::ContextInfo& caller,
                                            const util::Uuid& id,
                                            const contract::UpdateUserRequest& req) const override;
  Status DeleteUser(const appcontext::ContextInfo& caller, const util::Uuid& id) const override;
  Result<contract::UserResponse> GetUserByID(const appcontext::ContextInfo& caller,
                                             const util::Uuid& id) const override;
  Result<contract::ListUsersResponse> ListUsers(
      const appcontext::ContextInfo& caller, const contract::ListUsersRequest& req) const override;
  Status ChangePassword(const appcontext::ContextInfo& caller, const util::Uuid& id,
                        const contract::ChangePasswordRequest& req) const override;
  Status ActivateUser(const appcontext::ContextInfo& caller, const util::Uuid& id) const override;
  Status DeactivateUser(const appcontext::ContextInfo& caller, const util::Uuid& id) const override;
  Result<contract::UserResponse> UpdateUserOutlet(
      const appcontext::ContextInfo& caller, const util::Uuid& id,
      const contract::UpdateUserOutletRequest& req) const override;

 private:
  // Not owned; must outlive this object. A reference member also means the service cannot be
  // assigned to.
  const processor::UserProcessor& processor_;
};

}  // namespace korvel::service
