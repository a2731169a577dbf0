#include "internal/repository/user_repository.h"

#include <tuple>
#include <utility>

#include "internal/db/records.h"
#include "internal/repository/list_query.h"
#include "internal/repository/user_repository.h"

namespace korvel::repository {

namespace {

using entities::User;

// Globals of one source file are initialised in the order they are defined, so this has to stay
// above the statements that concatenate it; the same holds for kFilterWhere below.
const std::string kColumns = db::ColumnList<User>();

const db::ComposedStatement kInsertUser{"users_insert", db::InsertSql<User>()};

const db::ComposedStatement kSelectUserByID{
    "users_select_by_id", "SELECT " + kColumns + " FROM users WHERE id = $1 LIMIT 1"};

// The caller's columns of the token guard, and whether the organization lets the caller's
// role use the till routes.
constexpr auto CallerFields() {
  return std::tuple{
      fields::Both("id", &User::id),
      fields::Both("organization_id", &User::organization_id),
      fields::Both("outlet_id", &User::outlet_id),
      fields::Both("email", &User::email),
      fields::Both("role", &User::role),
      fields::Both("is_active", &User::is_active),
      fields::Column("till_staff", &User::till_staff),
  };
}

// The till setting comes with the user row, in the guard's one statement. Only a list of
// role texts admits anyone, and only cashiers and waiters can be admitted by it.
const db::ComposedStatement kSelectCallerByID{
    "users_select_caller_by_id",
    "SELECT u.id, u.organization_id, u.outlet_id, u.email, u.role, u.is_active, "
    "COALESCE(u.role IN ('cashier', 'waiter') AND jsonb_typeof(s.value) = 'array' "
    "AND s.value ? u.role, false) AS till_staff FROM users u "
    "LEFT JOIN organization_settings s ON s.organization_id = u.organization_id "
    "AND s.key = 'till_staff_roles' WHERE u.id = $1"};

const db::ComposedStatement kSelectUserByEmail{
    "users_select_by_email", "SELECT " + kColumns + " FROM users WHERE email = $1 LIMIT 1"};

const db::ComposedStatement kUpdateUser{"users_update",
                                        db::UpdateSql<User>() + " RETURNING " + kColumns};

constexpr db::Statement kDeleteUser{"users_delete", "DELETE FROM users WHERE id = $1"};

// The id is $1 in these narrow updates, with the new value and the time after it; the methods bind
// in that order.
constexpr db::Statement kUpdateUserPassword{
    "users_update_password", "UPDATE users SET password_hash = $2, updated_at = $3 WHERE id = $1"};

constexpr db::Statement kUpdateUserActive{
    "users_update_active_status", "UPDATE users SET is_active = $2, updated_at = $3 WHERE id = $1"};

// The list filter, $1..$4 as in FilterParams; an unset filter binds SQL NULL, so one statement
// serves every combination.
const std::string kFilterWhere =
    "WHERE ($1::uuid IS NULL OR organization_id = $1::uuid) "
    "AND ($2::text IS NULL OR role = $2::text) "
    "AND ($3::uuid IS NULL OR outlet_id = $3::uuid) "
    "AND ($4::boolean IS NULL OR is_active = $4::boolean)";

const db::ComposedStatement kCountUsers{"users_count_filtered",
                                        "SELECT COUNT(*) FROM users " + kFilterWhere};

// Limit and offset take $5 and $6 because four filter values come first. The id breaks ties
// between equal created_at values, so the order stays fixed from one page to the next.
const db::ComposedStatement kListUsers{"users_list_filtered",
                                       "SELECT " + kColumns + " FROM users " + kFilterWhere +
                                           " ORDER BY created_at, id LIMIT $5 OFFSET $6"};

// The list the staff screen opens, one organization's users without further filters (see
// ListQuery): the count can be answered from an index of the organization, and the page walks
// idx_users_organization_created_at_id in its order.
constexpr db::Statement kCountUsersOfOrganization{
    "users_count_of_organization", "SELECT COUNT(*) FROM users WHERE organization_id = $1"};

const db::ComposedStatement kListUsersOfOrganization{
    "users_list_of_organization",
    "SELECT " + kColumns +
        " FROM users WHERE organization_id = $1 ORDER BY created_at, id LIMIT $2 OFFSET $3"};

constexpr const char* kEmailIndex = "uq_users_email";

// Adds exactly four values whatever is set: a skipped one would shift the later ones onto the
// wrong $n.
db::Params FilterParams(const UserFilter& filter) {
  db::Params params;
  params.Add(filter.organization_id);
  if (filter.role) {
    params.Add(constants::ToText(*filter.role));
  } else {
    params.Add(nullptr);
  }
  params.Add(filter.outlet_id);
  if (filter.is_active) {
    params.Add(*filter.is_active);
  } else {
    params.Add(nullptr);
  }
  return params;
}

// Tests whether a filter is set, not its value: an organization with is_active = false takes the
// general pair with four parameters, while the organization alone takes the short pair with one.
ListQuery UserListQuery(const UserFilter& filter) {
  if (filter.organization_id && !filter.role && !filter.outlet_id && !filter.is_active) {
    return {kCountUsersOfOrganization, kListUsersOfOrganization,
            db::Params::Of(*filter.organization_id)};
  }
  return {kCountUsers, kListUsers, FilterParams(filter)};
}

// A write refused by the e-mail index reads like the read-before-write check's refusal.
Result<User> MapWriteError(Result<User> stored, const std::string& email) {
  // Only the message changes; kind and constraint stay, so callers can still tell the case apart.
  // Other failures pass through untouched.
  if (!stored && stored.error().IsUniqueViolation() && stored.error().constraint == kEmailIndex) {
    stored.error().message = "user with email " + email + " already exists";
  }
  return stored;
}

}  // namespace

class UserRepositoryImpl final : public UserRepository {
 public:
  Result<User> Create(db::Executor& ex, User user) const override {
    user.BeforeCreate();
    user.ApplyInsertDefaults();
    return MapWriteError(db::ReadOne<User>(ex.QueryOne(kInsertUser, db::InsertParams(user))),
                         user.email);
  }

  Result<User> GetByID(db::Executor& ex, const util::Uuid& id) const override {
    return db::ReadOne<User>(ex.QueryOne(kSelectUserByID, db::Params::Of(id)));
  }

  Result<User> GetCallerByID(db::Executor& ex, const util::Uuid& id) const override {
    KORVEL_TRY(const auto row, ex.QueryOne(kSelectCallerByID, db::Params::Of(id)));
    return db::ReadRow<User>(row, CallerFields());
  }

  Result<User> GetByEmail(db::Executor& ex, std::string_view email) const override {
    // No stored address holds a NUL byte, so such a text matches nothing (the database layer
    // would refuse the statement).
    if (email.find('\0') != std::string_view::npos) return Fail(NotFoundError());
    return db::ReadOne<User>(ex.QueryOne(kSelectUserByEmail, db::Params::Of(email)));
  }

  Result<User> Update(db::Executor& ex, User user) const override {
    user.updated_at = util::Now();
    return MapWriteError(db::ReadOne<User>(ex.QueryOne(kUpdateUser, db::UpdateParams(user))),
                         user.email);
  }

  Status Delete(db::Executor& ex, const util::Uuid& id) const override {
    KORVEL_CHECK(ex.Exec(kDeleteUser, db::Params::Of(id)));
    return {};
  }

  Status UpdatePassword(db::Executor& ex, const util::Uuid& id,
                        std::string_view password_hash) const override {
    KORVEL_CHECK(ex.Exec(kUpdateUserPassword, db::Params::Of(id, password_hash, util::Now())));
    return {};
  }

  Status UpdateActiveStatus(db::Executor& ex, const util::Uuid& id, bool is_active) const override {
    KORVEL_CHECK(ex.Exec(kUpdateUserActive, db::Params::Of(id, is_active, util::Now())));
    return {};
  }

  Result<UserPage> List(db::Executor& ex, const UserFilter& filter, int64_t limit,
                        int64_t offset) const override {
    ListQuery query = UserListQuery(filter);
    UserPage page;
    KORVEL_TRY(page.total_count, db::ReadScalar<int64_t>(ex.QueryOne(query.count, query.params)));
    query.params.Add(limit).Add(offset);
    KORVEL_TRY(page.users, db::ReadRows<User>(ex.Exec(query.page, query.params)));
    return page;
  }
};

std::unique_ptr<UserRepository> NewUserRepository() {
  return std::make_unique<UserRepositoryImpl>();
}

}  // namespace korvel::repository
