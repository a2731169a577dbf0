/*
 * Passes staff user operations to the UserProcessor, taking the organization from the caller's
 * context and never from a separate argument. Errors and results return as the processor gives
 * them, with no step name added. Listing is the one operation that alters its input: it normalizes
 * page and limit first.
 */
#include "internal/service/user_service.h"

#include "internal/service/user_service.h"

#include "internal/processor/user_processor.h"
#include "internal/util/paging.h"

namespace korvel::service {

class UserServiceImpl final : public UserService {
 public:
  explicit UserServiceImpl(const processor::UserProcessor& processor) : processor_(processor) {}

  // The internal records are the API records themselves (see internal/models/user.h), so the
  // service hands them through unchanged and passes errors through as they are.

  Result<contract::UserResponse> CreateUser(const appcontext::ContextInfo& caller,
                                            const contract::CreateUserRequest& req) const override {
    // The organization comes from the context, so the new user is created under the caller's own
    // organization whatever the body says.
    return processor_.CreateUser(caller.OrganizationID, req);
  }

  Result<contract::UserResponse> UpdateUser(const appcontext::ContextInfo& caller,
                                            const util::Uuid& id,
                                            const contract::UpdateUserRequest& req) const override {
    // Organization and user id travel together so that the processor can limit the change to the
    // caller's organization; the id alone would not carry that limit. The other calls by id follow
    // the same pattern.
    return processor_.UpdateUser(caller.OrganizationID, id, req);
  }

  Status DeleteUser(const appcontext::ContextInfo& caller, const util::Uuid& id) const override {
    return processor_.DeleteUser(caller.OrganizationID, id);
  }

  Result<contract::UserResponse> GetUserByID(const appcontext::ContextInfo& caller,
                                             const util::Uuid& id) const override {
    return processor_.GetUserByID(caller.OrganizationID, id);
  }

  Result<contract::ListUsersResponse> ListUsers(
      const appcontext::ContextInfo& caller, const contract::ListUsersRequest& req) const override {
    // Works on a copy because the request is const; its other fields reach the processor
    // unchanged.
    contract::ListUsersRequest clamped = req;
    // Page and limit are normalized together before the query, so the processor never sees the raw
    // values from the request. Passing `req` instead of `clamped` below would skip this.
    const binding::Paging paging = binding::NormalizePaging(req.page, req.limit);
    clamped.page = paging.page;
    clamped.limit = paging.limit;
    return processor_.ListUsers(caller.OrganizationID, clamped);
  }

  Status ChangePassword(const appcontext::ContextInfo& caller, const util::Uuid& id,
                        const contract::ChangePasswordRequest& req) const override {
    // The target is the user named by `id`, which may differ from the caller. The caller's own
    // user id is not passed on, so the processor cannot compare the two from these arguments.
    return processor_.ChangePassword(caller.OrganizationID, id, req);
  }

  Status ActivateUser(const appcontext::ContextInfo& caller, const util::Uuid& id) const override {
    return processor_.ActivateUser(caller.OrganizationID, id);
  }

  Status DeactivateUser(const appcontext::ContextInfo& caller,
                        const util::Uuid& id) const override {
    return processor_.DeactivateUser(caller.OrganizationID, id);
  }

  Result<contract::UserResponse> UpdateUserOutlet(
      const appcontext::ContextInfo& caller, const util::Uuid& id,
      const contract::UpdateUserOutletRequest& req) const override {
    return processor_.UpdateUserOutlet(caller.OrganizationID, id, req);
  }

 private:
  // Borrowed for the lifetime of the service; nothing here keeps the processor alive.
  const processor::UserProcessor& processor_;
};

std::unique_ptr<UserService> NewUserService(const processor::UserProcessor& processor) {
  return std::make_unique<UserServiceImpl>(processor);
}

}  // namespace korvel::service
