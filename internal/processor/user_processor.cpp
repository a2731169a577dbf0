/*
 * Creates, changes, lists and looks up staff users through the user, organization and outlet
 * repositories, with all statements going through one shared database handle. Methods that take
 * both an organization and a user id start in LoadOrganizationUser, which fetches the record and
 * turns away one of another organization before anything is written. Full updates then change the
 * loaded record in memory and store it whole, while password and active flag changes write just
 * that value. Lookups without an organization skip this check and serve callers whose organization
 * is not yet known. Failures come back as values, usually with a short text wrapped around the
 * cause.
 */
#include "internal/processor/user_processor.h"

#include "internal/processor/user_processor.h"

#include <utility>

#include "internal/constants/role.h"
#include "internal/db/postgres.h"
#include "internal/util/paging.h"
#include "internal/util/password.h"

namespace korvel::processor {

namespace {
// The prefix goes in front of every lookup failure passed in, not just a missing row, so the cause
// behind it is what tells the two apart.
std::unexpected<Error> UserNotFound(Error cause) { return Fail(Wrap("user not found", cause)); }

// The role a request names. The validator lets only assignable role texts through; any other
// text is refused here as well.
Result<constants::Role> RoleNamed(std::string_view text) {
  auto role = util::ParseText<constants::Role>(text);
  if (!role) return Fail("invalid user role");
  return *role;
}
}  // namespace

class UserProcessorImpl final : public UserProcessor {
 public:
  UserProcessorImpl(db::Database& database, const repository::UserRepository& users,
                    const repository::OrganizationRepository& organizations,
                    const repository::OutletRepository& outlets)
      : db_(database), users_(users), organizations_(organizations), outlets_(outlets) {}

  Result<models::UserResponse> CreateUser(const util::Uuid& organization_id,
                                          const models::CreateUserRequest& req) const override {
    // The request carries its own organization id, which must equal the caller's. A mismatch gets
    // the same text as an organization that does not exist, so the reply does not reveal which ids
    // are taken.
    if (req.organization_id != organization_id) {
      return Fail(Wrap("organization not found", NotFoundError()));
    }
    KORVEL_CHECK_WRAP(organizations_.GetByID(db_, req.organization_id), "organization not found");

    // The outlet is optional, but one that is named must belong to the caller's organization. An
    // outlet of another organization is answered as a missing one.
    if (req.outlet_id) {
      KORVEL_TRY_WRAP(auto outlet, outlets_.GetByID(db_, *req.outlet_id), "outlet not found");
      if (outlet.organization_id != organization_id) {
        return Fail(Wrap("outlet not found", NotFoundError()));
      }
    }

    // The lookup has three outcomes: a user found refuses the request, a not-found error means the
    // address is free, and any other error ends the request. Without the last case a failed query
    // would pass for a free address.
    auto existing = users_.GetByEmail(db_, req.email);
    if (existing) return Fail("user with email " + req.email + " already exists");
    if (!existing.error().IsNotFound())
      return Fail(Wrap("failed to create user", existing.error()));

    db::ConnectionScope::LendBackForSlowWork();  // bcrypt needs no connection
    KORVEL_TRY_WRAP(auto hash, util::password::Hash(req.password), "failed to hash password");

    entities::User user;
    user.organization_id = req.organization_id;
    user.outlet_id = req.outlet_id;
    user.name = req.name;
    user.email = req.email;
    user.password_hash = std::move(hash);
    // An unknown role returns here, before Create, so no row is written for it.
    KORVEL_TRY(user.role, RoleNamed(req.role));
    user.permissions = req.permissions ? entities::Permissions(nlohmann::json(*req.permissions))
                                       : entities::Permissions::Empty();
    user.is_active = true;
    KORVEL_TRY_WRAP(auto created, users_.Create(db_, std::move(user)), "failed to create user");
    return created;
  }

  Result<models::UserResponse> UpdateUser(const util::Uuid& organization_id, const util::Uuid& id,
                                          const models::UpdateUserRequest& req) const override {
    KORVEL_TRY(auto user, LoadOrganizationUser(organization_id, id));

    // An unchanged address needs no lookup. The id comparison lets the update through when the
    // lookup for a differently written address returns this same user.
    if (req.email && *req.email != user.email) {
      auto other = users_.GetByEmail(db_, *req.email);
      if (other && other->id != user.id) {
        return Fail("user with email " + *req.email + " already exists");
      }
      if (!other && !other.error().IsNotFound()) {
        return Fail(Wrap("failed to update user", other.error()));
      }
    }

    // Update stores the whole record, so fields left out of the request keep the values just
    // loaded. Nothing reaches the database until every field is applied: a bad role returns early
    // and discards a name or e-mail already set here.
    if (req.name) user.name = *req.name;
    if (req.email) user.email = *req.email;
    if (req.role) {
      KORVEL_TRY(user.role, RoleNamed(*req.role));
    }
    if (req.outlet_id) user.outlet_id = *req.outlet_id;
    if (req.is_active) user.is_active = *req.is_active;
    // A given permission set replaces the stored one as a whole; the two are not merged.
    if (req.permissions) user.permissions = entities::Permissions(nlohmann::json(*req.permissions));

    KORVEL_TRY_WRAP(auto updated, users_.Update(db_, std::move(user)), "failed to update user");
    return updated;
  }

  Status DeleteUser(const util::Uuid& organization_id, const util::Uuid& id) const override {
    // Delete is handed just the user id, so this load is what keeps the deletion inside the
    // caller's organization.
    KORVEL_TRY(auto user, LoadOrganizationUser(organization_id, id));
    if (auto deleted = users_.Delete(db_, user.id); !deleted) {
      return Fail(Wrap("failed to delete user", deleted.error()));
    }
    return {};
  }

  Result<models::UserResponse> GetUserByID(const util::Uuid& organization_id,
                                           const util::Uuid& id) const override {
    KORVEL_TRY(auto user, LoadOrganizationUser(organization_id, id));
    return user;
  }

  Result<models::ListUsersResponse> ListUsers(const util::Uuid& organization_id,
                                              const models::ListUsersRequest& req) const override {
    // Checked first so that an unknown organization gives an error and not an empty list.
    KORVEL_CHECK_WRAP(organizations_.GetByID(db_, organization_id), "organization not found");

    // The list covers the caller's organization only; the other query filters are read and
    // checked but do not narrow it.
    repository::UserFilter filter;
    filter.organization_id = organization_id;
    const binding::Paging paging{req.page, req.limit};
    KORVEL_TRY_WRAP(auto page, users_.List(db_, filter, req.limit, paging.Offset()),
                    "failed to get users");

    models::ListUsersResponse out;
    out.users = std::move(page.users);
    out.pagination.total_count = page.total_count;
    out.pagination.page = req.page;
    out.pagination.limit = req.limit;
    out.pagination.total_pages = binding::TotalPages(page.total_count, req.limit);
    // An empty list still counts as one page: a total of 0 pages is reported as 1.
    if (out.pagination.total_pages == 0) out.pagination.total_pages = 1;
    return out;
  }

  Status ChangePassword(const util::Uuid& organization_id, const util::Uuid& id,
                        const models::ChangePasswordRequest& req) const override {
    // The stored hash is read before the connection is lent back, and the new hash is written only
    // after the current password has matched. A wrong password therefore ends the call with
    // nothing changed.
    KORVEL_TRY(auto user, LoadOrganizationUser(organization_id, id));
    db::ConnectionScope::LendBackForSlowWork();  // two bcrypt rounds need no connection
    if (!util::password::Verify(user.password_hash, req.current_password)) {
      return Fail("current password is incorrect");
    }
    KORVEL_TRY_WRAP(auto hash, util::password::Hash(req.new_password),
                    "failed to hash new password");
    if (auto stored = users_.UpdatePassword(db_, user.id, hash); !stored) {
      return Fail(Wrap("failed to update password", stored.error()));
    }
    return {};
  }

  Status ActivateUser(const util::Uuid& organization_id, const util::Uuid& id) const override {
    return SetActive(organization_id, id, true, "failed to activate user");
  }

  Status DeactivateUser(const util::Uuid& organization_id, const util::Uuid& id) const override {
    return SetActive(organization_id, id, false, "failed to deactivate user");
  }

  Result<models::UserResponse> UpdateUserOutlet(
      const util::Uuid& organization_id, const util::Uuid& id,
      const models::UpdateUserOutletRequest& req) const override {
    KORVEL_TRY(auto user, LoadOrganizationUser(organization_id, id));
    KORVEL_TRY_WRAP(auto outlet, outlets_.GetByID(db_, req.outlet_id), "outlet not found");
    // The load above already tied the user to the caller's organization, so comparing with the
    // user's organization also keeps the outlet within the caller's. Here a foreign outlet gets
    // its own message, unlike in CreateUser.
    if (outlet.organization_id != user.organization_id) {
      return Fail("outlet does not belong to user's organization");
    }
    user.outlet_id = req.outlet_id;
    KORVEL_TRY_WRAP(auto updated, users_.Update(db_, std::move(user)),
                    "failed to update user outlet");
    return updated;
  }

  Result<models::UserResponse> GetUserByID(const util::Uuid& id) const override {
    auto user = users_.GetByID(db_, id);
    if (!user) return UserNotFound(user.error());
    return std::move(*user);
  }

  // The record is only partly filled, so it must not be changed and handed to Update, which would
  // store the unfilled fields too.
  Result<models::UserResponse> GetCallerByID(const util::Uuid& id) const override {
    auto user = users_.GetCallerByID(db_, id);
    if (!user) return UserNotFound(user.error());
    return std::move(*user);
  }

  Result<models::UserResponse> GetUserByEmail(std::string_view email) const override {
    auto user = users_.GetByEmail(db_, email);
    if (!user) return UserNotFound(user.error());
    return std::move(*user);
  }

  Result<entities::User> GetUserEntityByEmail(std::string_view email) const override {
    auto user = users_.GetByEmail(db_, email);
    if (!user) return UserNotFound(user.error());
    return user;
  }

 private:
  // The user `id` of the organization; failures are wrapped "user not found: ".
  Result<entities::User> LoadOrganizationUser(const util::Uuid& organization_id,
                                              const util::Uuid& id) const {
    auto user = users_.GetByID(db_, id);
    // Both failures go through UserNotFound, and the second supplies a plain not-found error as
    // its cause, which makes the two replies identical.
    if (!user) return UserNotFound(user.error());
    // Another organization's user reads exactly like a missing one.
    if (user->organization_id != organization_id) return UserNotFound(NotFoundError());
    return user;
  }

  // Shared by ActivateUser and DeactivateUser. The text in `failure` is used for a failed write
  // only; a failed load keeps its "user not found" wording. The current flag is not compared
  // first, so activating an active user writes the same value again and succeeds.
  Status SetActive(const util::Uuid& organization_id, const util::Uuid& id, bool active,
                   std::string_view failure) const {
    KORVEL_TRY(auto user, LoadOrganizationUser(organization_id, id));
    if (auto stored = users_.UpdateActiveStatus(db_, user.id, active); !stored) {
      return Fail(Wrap(failure, stored.error()));
    }
    return {};
  }

  db::Database& db_;
  const repository::UserRepository& users_;
  const repository::OrganizationRepository& organizations_;
  const repository::OutletRepository& outlets_;
};

// The processor keeps references to all four arguments and owns none of them, so they must outlive
// the returned object.
std::unique_ptr<UserProcessor> NewUserProcessor(
    db::Database& database, const repository::UserRepository& users,
    const repository::OrganizationRepository& organizations,
    const repository::OutletRepository& outlets) {
  return std::make_unique<UserProcessorImpl>(database, users, organizations, outlets);
}

}  // namespace korvel::processor
