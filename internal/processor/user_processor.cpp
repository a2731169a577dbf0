#include "internal/processor/user_processor.h"

#include <utility>

#include "internal/mappers/user_mapper.h"
#include "internal/repository/organization_repository.h"
#include "internal/repository/outlet_repository.h"
#include "internal/repository/user_repository.h"
#include "internal/util/paging.h"
#include "internal/util/password.h"

namespace korvel::processor {

namespace {
std::unexpected<Error> UserNotFound(Error cause) { return Fail(Wrap("user not found", cause)); }
}  // namespace

Result<entities::User> UserProcessorImpl::LoadOrganizationUser(const util::Uuid& organization_id,
                                                               const util::Uuid& id) const {
  auto user = users_.GetByID(id);
  if (!user) return UserNotFound(user.error());
  // Another organization's user reads exactly like a missing one.
  if (user->organization_id != organization_id) return UserNotFound(NotFoundError());
  return user;
}

Result<models::UserResponse> UserProcessorImpl::CreateUser(
    const util::Uuid& organization_id, const models::CreateUserRequest& req) const {
  if (req.organization_id != organization_id) {
    return Fail(Wrap("organization not found", NotFoundError()));
  }
  auto organization = organizations_.GetByID(req.organization_id);
  if (!organization) return Fail(Wrap("organization not found", organization.error()));

  if (req.outlet_id) {
    auto outlet = outlets_.GetByID(*req.outlet_id);
    if (!outlet) return Fail(Wrap("outlet not found", outlet.error()));
    if (outlet->organization_id != organization_id) {
      return Fail(Wrap("outlet not found", NotFoundError()));
    }
  }

  auto existing = users_.GetByEmail(req.email);
  if (existing) return Fail("user with email " + req.email + " already exists");
  if (!existing.error().IsNotFound()) return Fail(Wrap("failed to create user", existing.error()));

  auto hash = util::password::Hash(req.password);
  if (!hash) return Fail(Wrap("failed to hash password", hash.error()));

  entities::User user;
  user.organization_id = req.organization_id;
  user.outlet_id = req.outlet_id;
  user.name = req.name;
  user.email = req.email;
  user.password_hash = std::move(*hash);
  user.role = req.role;
  user.permissions = req.permissions ? entities::Permissions(nlohmann::json(*req.permissions))
                                     : entities::Permissions::Empty();
  user.is_active = true;
  auto created = users_.Create(std::move(user));
  if (!created) return Fail(Wrap("failed to create user", created.error()));
  return mappers::ToUserResponse(*created);
}

Result<models::UserResponse> UserProcessorImpl::UpdateUser(
    const util::Uuid& organization_id, const util::Uuid& id,
    const models::UpdateUserRequest& req) const {
  auto user = LoadOrganizationUser(organization_id, id);
  if (!user) return Fail(user.error());

  if (req.email && *req.email != user->email) {
    auto other = users_.GetByEmail(*req.email);
    if (other && other->id != user->id) {
      return Fail("user with email " + *req.email + " already exists");
    }
    if (!other && !other.error().IsNotFound()) {
      return Fail(Wrap("failed to update user", other.error()));
    }
  }

  if (req.name) user->name = *req.name;
  if (req.email) user->email = *req.email;
  if (req.role) user->role = *req.role;
  if (req.outlet_id) user->outlet_id = *req.outlet_id;
  if (req.is_active) user->is_active = *req.is_active;
  if (req.permissions) user->permissions = entities::Permissions(nlohmann::json(*req.permissions));

  auto updated = users_.Update(std::move(*user));
  if (!updated) return Fail(Wrap("failed to update user", updated.error()));
  return mappers::ToUserResponse(*updated);
}

Status UserProcessorImpl::DeleteUser(const util::Uuid& organization_id,
                                     const util::Uuid& id) const {
  auto user = LoadOrganizationUser(organization_id, id);
  if (!user) return Fail(user.error());
  if (auto deleted = users_.Delete(user->id); !deleted) {
    return Fail(Wrap("failed to delete user", deleted.error()));
  }
  return {};
}

Result<models::UserResponse> UserProcessorImpl::GetUserByID(const util::Uuid& organization_id,
                                                            const util::Uuid& id) const {
  auto user = LoadOrganizationUser(organization_id, id);
  if (!user) return Fail(user.error());
  return mappers::ToUserResponse(*user);
}

Result<models::ListUsersResponse> UserProcessorImpl::ListUsers(
    const util::Uuid& organization_id, const models::ListUsersRequest& req) const {
  auto organization = organizations_.GetByID(organization_id);
  if (!organization) return Fail(Wrap("organization not found", organization.error()));

  // The list covers the caller's organization only; the other query filters are read and
  // checked but do not narrow it.
  repository::UserFilter filter;
  filter.organization_id = organization_id;
  const binding::Paging paging{req.page, req.limit};
  auto page = users_.List(filter, req.limit, paging.Offset());
  if (!page) return Fail(Wrap("failed to get users", page.error()));

  models::ListUsersResponse out;
  out.users = mappers::ToUserResponses(page->users);
  out.pagination.total_count = page->total_count;
  out.pagination.page = req.page;
  out.pagination.limit = req.limit;
  out.pagination.total_pages = binding::TotalPages(page->total_count, req.limit);
  if (out.pagination.total_pages == 0) out.pagination.total_pages = 1;
  return out;
}

Status UserProcessorImpl::ChangePassword(const util::Uuid& organization_id, const util::Uuid& id,
                                         const models::ChangePasswordRequest& req) const {
  auto user = LoadOrganizationUser(organization_id, id);
  if (!user) return Fail(user.error());
  if (!util::password::Verify(user->password_hash, req.current_password)) {
    return Fail("current password is incorrect");
  }
  auto hash = util::password::Hash(req.new_password);
  if (!hash) return Fail(Wrap("failed to hash new password", hash.error()));
  if (auto stored = users_.UpdatePassword(user->id, *hash); !stored) {
    return Fail(Wrap("failed to update password", stored.error()));
  }
  return {};
}

Status UserProcessorImpl::SetActive(const util::Uuid& organization_id, const util::Uuid& id,
                                    bool active, std::string_view failure) const {
  auto user = LoadOrganizationUser(organization_id, id);
  if (!user) return Fail(user.error());
  if (auto stored = users_.UpdateActiveStatus(user->id, active); !stored) {
    return Fail(Wrap(failure, stored.error()));
  }
  return {};
}

Status UserProcessorImpl::ActivateUser(const util::Uuid& organization_id,
                                       const util::Uuid& id) const {
  return SetActive(organization_id, id, true, "failed to activate user");
}

Status UserProcessorImpl::DeactivateUser(const util::Uuid& organization_id,
                                         const util::Uuid& id) const {
  return SetActive(organization_id, id, false, "failed to deactivate user");
}

Result<models::UserResponse> UserProcessorImpl::UpdateUserOutlet(
    const util::Uuid& organization_id, const util::Uuid& id,
    const models::UpdateUserOutletRequest& req) const {
  auto user = LoadOrganizationUser(organization_id, id);
  if (!user) return Fail(user.error());
  auto outlet = outlets_.GetByID(req.outlet_id);
  if (!outlet) return Fail(Wrap("outlet not found", outlet.error()));
  if (outlet->organization_id != user->organization_id) {
    return Fail("outlet does not belong to user's organization");
  }
  user->outlet_id = req.outlet_id;
  auto updated = users_.Update(std::move(*user));
  if (!updated) return Fail(Wrap("failed to update user outlet", updated.error()));
  return mappers::ToUserResponse(*updated);
}

Result<models::UserResponse> UserProcessorImpl::GetUserByID(const util::Uuid& id) const {
  auto user = users_.GetByID(id);
  if (!user) return UserNotFound(user.error());
  return mappers::ToUserResponse(*user);
}

Result<models::UserResponse> UserProcessorImpl::GetUserByEmail(std::string_view email) const {
  auto user = users_.GetByEmail(email);
  if (!user) return UserNotFound(user.error());
  return mappers::ToUserResponse(*user);
}

Result<entities::User> UserProcessorImpl::GetUserEntityByEmail(std::string_view email) const {
  auto user = users_.GetByEmail(email);
  if (!user) return UserNotFound(user.error());
  return user;
}

}  // namespace korvel::processor
