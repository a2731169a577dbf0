#include "internal/repository/user_repository.h"

#include <utility>

namespace korvel::repository {

namespace {

constexpr db::Statement kInsertUser{
    "users_insert",
    "INSERT INTO users (id, organization_id, outlet_id, name, email, password_hash, role, "
    "permissions, is_active, created_at, updated_at) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, COALESCE($8::jsonb, '{}'::jsonb), $9, $10, $11) "
    "RETURNING id, organization_id, outlet_id, name, email, password_hash, role, permissions, "
    "is_active, created_at, updated_at"};

constexpr db::Statement kSelectUserByID{
    "users_select_by_id",
    "SELECT id, organization_id, outlet_id, name, email, password_hash, role, permissions, "
    "is_active, created_at, updated_at FROM users WHERE id = $1 LIMIT 1"};

constexpr db::Statement kSelectUserByEmail{
    "users_select_by_email",
    "SELECT id, organization_id, outlet_id, name, email, password_hash, role, permissions, "
    "is_active, created_at, updated_at FROM users WHERE email = $1 LIMIT 1"};

constexpr db::Statement kUpdateUser{
    "users_update",
    "UPDATE users SET organization_id = $2, outlet_id = $3, name = $4, email = $5, "
    "password_hash = $6, role = $7, permissions = $8::jsonb, is_active = $9, created_at = $10, "
    "updated_at = $11 WHERE id = $1 "
    "RETURNING id, organization_id, outlet_id, name, email, password_hash, role, permissions, "
    "is_active, created_at, updated_at"};

constexpr db::Statement kDeleteUser{"users_delete", "DELETE FROM users WHERE id = $1"};

constexpr db::Statement kUpdateUserPassword{
    "users_update_password", "UPDATE users SET password_hash = $2, updated_at = $3 WHERE id = $1"};

constexpr db::Statement kUpdateUserActive{
    "users_update_active_status", "UPDATE users SET is_active = $2, updated_at = $3 WHERE id = $1"};

// Filters bind SQL NULL when unset, so one statement serves every combination.
constexpr db::Statement kCountUsers{"users_count_filtered",
                                    "SELECT COUNT(*) FROM users "
                                    "WHERE ($1::uuid IS NULL OR organization_id = $1::uuid) "
                                    "AND ($2::text IS NULL OR role = $2::text) "
                                    "AND ($3::uuid IS NULL OR outlet_id = $3::uuid) "
                                    "AND ($4::boolean IS NULL OR is_active = $4::boolean)"};

constexpr db::Statement kListUsers{
    "users_list_filtered",
    "SELECT id, organization_id, outlet_id, name, email, password_hash, role, permissions, "
    "is_active, created_at, updated_at FROM users "
    "WHERE ($1::uuid IS NULL OR organization_id = $1::uuid) "
    "AND ($2::text IS NULL OR role = $2::text) "
    "AND ($3::uuid IS NULL OR outlet_id = $3::uuid) "
    "AND ($4::boolean IS NULL OR is_active = $4::boolean) "
    "ORDER BY created_at, id LIMIT $5 OFFSET $6"};

constexpr const char* kEmailIndex = "uq_users_email";

// A write refused by the e-mail index reads like the read-before-write check's refusal.
Error MapWriteError(Error err, const std::string& email) {
  if (err.IsUniqueViolation() && err.constraint == kEmailIndex) {
    err.message = "user with email " + email + " already exists";
  }
  return err;
}

Result<entities::User> ReadOne(db::Executor& ex, const db::Statement& stmt,
                               const db::Params& params) {
  auto row = ex.QueryOne(stmt, params);
  if (!row) return Fail(row.error());
  return entities::User::FromRow(*row);
}

}  // namespace

Result<entities::User> UserRepositoryImpl::Create(entities::User user) const {
  return Create(db_, std::move(user));
}

Result<entities::User> UserRepositoryImpl::Create(db::Executor& ex, entities::User user) const {
  user.BeforeCreate();
  user.ApplyInsertDefaults();
  auto params = db::Params::Of(user.id, user.organization_id, user.outlet_id, user.name, user.email,
                               user.password_hash, user.role, user.permissions.ToParam(),
                               user.is_active, user.created_at, user.updated_at);
  auto stored = ReadOne(ex, kInsertUser, params);
  if (!stored) return Fail(MapWriteError(stored.error(), user.email));
  return stored;
}

Result<entities::User> UserRepositoryImpl::GetByID(const util::Uuid& id) const {
  return ReadOne(db_, kSelectUserByID, db::Params::Of(id));
}

Result<entities::User> UserRepositoryImpl::GetByEmail(std::string_view email) const {
  return GetByEmail(db_, email);
}

Result<entities::User> UserRepositoryImpl::GetByEmail(db::Executor& ex,
                                                      std::string_view email) const {
  // No stored address holds a NUL byte, so such a text matches nothing (the database layer
  // would refuse the statement).
  if (email.find('\0') != std::string_view::npos) return Fail(NotFoundError());
  return ReadOne(ex, kSelectUserByEmail, db::Params::Of(email));
}

Result<entities::User> UserRepositoryImpl::Update(entities::User user) const {
  return Update(db_, std::move(user));
}

Result<entities::User> UserRepositoryImpl::Update(db::Executor& ex, entities::User user) const {
  user.updated_at = util::Now();
  auto params = db::Params::Of(user.id, user.organization_id, user.outlet_id, user.name, user.email,
                               user.password_hash, user.role, user.permissions.ToJson(),
                               user.is_active, user.created_at, user.updated_at);
  auto stored = ReadOne(ex, kUpdateUser, params);
  if (!stored) return Fail(MapWriteError(stored.error(), user.email));
  return stored;
}

Status UserRepositoryImpl::Delete(const util::Uuid& id) const {
  auto done = db_.Exec(kDeleteUser, db::Params::Of(id));
  if (!done) return Fail(done.error());
  return {};
}

Status UserRepositoryImpl::UpdatePassword(const util::Uuid& id,
                                          std::string_view password_hash) const {
  auto done = db_.Exec(kUpdateUserPassword, db::Params::Of(id, password_hash, util::Now()));
  if (!done) return Fail(done.error());
  return {};
}

Status UserRepositoryImpl::UpdateActiveStatus(const util::Uuid& id, bool is_active) const {
  auto done = db_.Exec(kUpdateUserActive, db::Params::Of(id, is_active, util::Now()));
  if (!done) return Fail(done.error());
  return {};
}

Result<UserPage> UserRepositoryImpl::List(const UserFilter& filter, int64_t limit,
                                          int64_t offset) const {
  db::Params where;
  where.Add(filter.organization_id).Add(filter.role).Add(filter.outlet_id);
  if (filter.is_active) {
    where.Add(*filter.is_active);
  } else {
    where.Add(nullptr);
  }
  auto counted = db_.QueryOne(kCountUsers, where);
  if (!counted) return Fail(counted.error());
  UserPage page;
  page.total_count = db::GetInt((*counted)[0]);

  db::Params paged = where;
  paged.Add(limit).Add(offset);
  auto rows = db_.Exec(kListUsers, paged);
  if (!rows) return Fail(rows.error());
  page.users.reserve(rows->size());
  for (const auto& row : *rows) {
    auto user = entities::User::FromRow(row);
    if (!user) return Fail(user.error());
    page.users.push_back(std::move(*user));
  }
  return page;
}

}  // namespace korvel::repository
