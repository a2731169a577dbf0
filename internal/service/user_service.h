/*
 * Declares the staff user interface and the factory that builds it. Callers hold only the abstract
 * UserService, so the implementing class can change without touching them. Operations that yield a
 * user or a list return a Result, and the rest return a Status that tells only success or failure.
 */
#pragma once

#include <memory>

#include "internal/appcontext/context.h"
#include "internal/contract/user.h"
#include "internal/processor/user_processor.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::service {

// Staff users of the caller's organization. Every operation acts only within
// `caller.OrganizationID`; a user of another organization is reported as not found.
class UserService {
 public:
  // Virtual because the factory hands out a unique_ptr to this base, which deletes the
  // implementation through it.
  virtual ~UserService() = default;
  virtual Result<contract::UserResponse> CreateUser(
      const appcontext::ContextInfo& caller, const contract::CreateUserRequest& req) const = 0;
  virtual Result<contract::UserResponse> UpdateUser(
      const appcontext::ContextInfo& caller, const util::Uuid& id,
      const contract::UpdateUserRequest& req) const = 0;
  virtual Status DeleteUser(const appcontext::ContextInfo& caller, const util::Uuid& id) const = 0;
  virtual Result<contract::UserResponse> GetUserByID(const appcontext::ContextInfo& caller,
                                                     const util::Uuid& id) const = 0;
  virtual Result<contract::ListUsersResponse> ListUsers(
      const appcontext::ContextInfo& caller, const contract::ListUsersRequest& req) const = 0;
  // `id` is the user whose password changes; `caller` supplies the context of the one asking.
  virtual Status ChangePassword(const appcontext::ContextInfo& caller, const util::Uuid& id,
                                const contract::ChangePasswordRequest& req) const = 0;
  virtual Status ActivateUser(const appcontext::ContextInfo& caller,
                              const util::Uuid& id) const = 0;
  virtual Status DeactivateUser(const appcontext::ContextInfo& caller,
                                const util::Uuid& id) const = 0;
  virtual Result<contract::UserResponse> UpdateUserOutlet(
      const appcontext::ContextInfo& caller, const util::Uuid& id,
      const contract::UpdateUserOutletRequest& req) const = 0;
};

// The caller owns the returned service but must also keep `processor` alive, since the service
// stores a reference to it.
std::unique_ptr<UserService> NewUserService(const processor::UserProcessor& processor);

}  // namespace korvel::service
