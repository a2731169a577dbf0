/*
 * Forwards each user operation to the processor, passing the caller's organization id ahead of the
 * user id and the request body. Nothing else of the caller crosses this layer, so a processor rule
 * that needs more than the organization needs a wider processor signature. Listing is the one
 * operation that changes its input: it normalizes page and limit before the call.
 */
#include "internal/service/user_service.h"

#include "internal/service/user_service_impl.h"

#include "internal/processor/user_processor.h"
#include "internal/util/paging.h"

namespace korvel::service {

// The internal records are the API records themselves (see internal/models/user.h), so the
// service hands them through unchanged and passes errors through as they are.

Result<contract::UserResponse> UserServiceImpl::CreateUser(
    const appcontext::ContextInfo& caller, const contract::CreateUserRequest& req) const {
  // The organization comes from the caller context, not from the body, and is the only scope
  // passed on since no user id is given here.
  return processor_.CreateUser(caller.OrganizationID, req);
}

Result<contract::UserResponse> UserServiceImpl::UpdateUser(
    const appcontext::ContextInfo& caller, const util::Uuid& id,
    const contract::UpdateUserRequest& req) const {
  // The organization goes first and the target user second, as in the other calls that take an id;
  // keep that order when adding one.
  return processor_.UpdateUser(caller.OrganizationID, id, req);
}

Status UserServiceImpl::DeleteUser(const appcontext::ContextInfo& caller,
                                   const util::Uuid& id) const {
  return processor_.DeleteUser(caller.OrganizationID, id);
}

Result<contract::UserResponse> UserServiceImpl::GetUserByID(const appcontext::ContextInfo& caller,
                                                            const util::Uuid& id) const {
  return processor_.GetUserByID(caller.OrganizationID, id);
}

Result<contract::ListUsersResponse> UserServiceImpl::ListUsers(
    const appcontext::ContextInfo& caller, const contract::ListUsersRequest& req) const {
  // `req` is const, so the paging values are replaced in a copy; the other fields of the request
  // travel as sent.
  contract::ListUsersRequest clamped = req;
  const binding::Paging paging = binding::NormalizePaging(req.page, req.limit);
  clamped.page = paging.page;
  clamped.limit = paging.limit;
  // Pass `clamped` here, not `req`: the raw page and limit would otherwise reach the processor.
  return processor_.ListUsers(caller.OrganizationID, clamped);
}

Status UserServiceImpl::ChangePassword(const appcontext::ContextInfo& caller, const util::Uuid& id,
                                       const contract::ChangePasswordRequest& req) const {
  return processor_.ChangePassword(caller.OrganizationID, id, req);
}

Status UserServiceImpl::ActivateUser(const appcontext::ContextInfo& caller,
                                     const util::Uuid& id) const {
  return processor_.ActivateUser(caller.OrganizationID, id);
}

Status UserServiceImpl::DeactivateUser(const appcontext::ContextInfo& caller,
                                       const util::Uuid& id) const {
  return processor_.DeactivateUser(caller.OrganizationID, id);
}

Result<contract::UserResponse> UserServiceImpl::UpdateUserOutlet(
    const appcontext::ContextInfo& caller, const util::Uuid& id,
    const contract::UpdateUserOutletRequest& req) const {
  return processor_.UpdateUserOutlet(caller.OrganizationID, id, req);
}

}  // namespace korvel::service
