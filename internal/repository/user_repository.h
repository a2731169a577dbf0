#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/db/postgres.h"
#include "internal/entities/user.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::repository {

// Column = value filters of a user list, joined by AND; an unset filter matches every row.
struct UserFilter {
  std::optional<util::Uuid> organization_id;
  std::optional<constants::Role> role;
  std::optional<util::Uuid> outlet_id;
  std::optional<bool> is_active;
};

struct UserPage {
  std::vector<entities::User> users;
  int64_t total_count = 0;  // all rows matching the filter
};

// The statements of the `users` table, each run on the executor given (the pool or an open
// transaction). A missing row is the "record not found" error. A write refused by the unique
// index on the e-mail address fails with "user with email %s already exists" (kind
// kUniqueViolation, constraint "uq_users_email").
class UserRepository {
 public:
  virtual ~UserRepository() = default;

  // Inserts the user (a nil id gets a new one; absent permissions take the column default) and
  // returns the stored row.
  virtual Result<entities::User> Create(db::Executor& ex, entities::User user) const = 0;
  virtual Result<entities::User> GetByID(db::Executor& ex, const util::Uuid& id) const = 0;
  // Only what the token guard reads on every request: id, organization_id, outlet_id, email,
  // role and is_active, and till_staff from the organization's till setting, in one
  // statement; every other member keeps its empty value.
  virtual Result<entities::User> GetCallerByID(db::Executor& ex, const util::Uuid& id) const = 0;
  // Exact match of the address, letter case included.
  virtual Result<entities::User> GetByEmail(db::Executor& ex, std::string_view email) const = 0;
  // Writes every column of the record and sets updated_at; returns the stored row.
  virtual Result<entities::User> Update(db::Executor& ex, entities::User user) const = 0;
  virtual Status Delete(db::Executor& ex, const util::Uuid& id) const = 0;
  virtual Status UpdatePassword(db::Executor& ex, const util::Uuid& id,
                                std::string_view password_hash) const = 0;
  virtual Status UpdateActiveStatus(db::Executor& ex, const util::Uuid& id,
                                    bool is_active) const = 0;
  // Counts the matching rows, then reads one page of them.
  virtual Result<UserPage> List(db::Executor& ex, const UserFilter& filter, int64_t limit,
                                int64_t offset) const = 0;
};

std::unique_ptr<UserRepository> NewUserRepository();

}  // namespace korvel::repository
