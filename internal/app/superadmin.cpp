/*
 * Creates a platform administrator, or resets an existing user into one, from the command line.
 * The command checks the e-mail, reads and checks the password, and hashes it before it loads the
 * configuration and opens the database. CreateSuperAdmin then does the lookup and the writes in
 * one transaction, working from the hash and not the plain password. Failures end in a message on
 * the error stream and status 1; success prints the user's id.
 */
#include "internal/app/superadmin.h"

#include <iostream>
#include <memory>
#include <string_view>
#include <utility>

#include "config/config.h"
#include "internal/constants/enums.h"
#include "internal/logger/logger.h"
#include "internal/repository/organization_repository.h"
#include "internal/repository/user_repository.h"
#include "internal/util/password.h"
#include "internal/util/strings.h"
#include "internal/validator/user_validator.h"

namespace korvel::app {

namespace {

// The address rules of every other user.
Status CheckEmail(const std::string& email) {
  // An update request can carry an e-mail alone, so the shared user validator can be run without a
  // name, role or password.
  contract::UpdateUserRequest probe;
  probe.email = email;
  return validator::NewUserValidator()->ValidateUpdateUserRequest(&probe);
}

// The API's rule for the password: a new account's, or one that replaces a password.
Status CheckPassword(const SuperAdminInput& input) {
  // Both rules report under the field name "password"; the reset flag alone decides which applies.
  return input.reset_password ? validator::ValidateReplacementPassword("password", input.password)
                              : validator::ValidateAccountPassword("password", input.password);
}

// Takes one line and ignores the rest. End of input with nothing read is an error here, but an
// empty line succeeds and is left to CheckPassword to judge.
Status ReadPassword(std::istream& in, std::string& password) {
  if (!std::getline(in, password)) return Fail("no password given on standard input");
  // A line ended by CR LF keeps its carriage return after getline, which would otherwise become
  // part of the password.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return {};
}

}  // namespace

// The id is set inside the transaction's function just before it reports success, and is returned
// once RunInTransaction has succeeded too.
Result<util::Uuid> CreateSuperAdmin(db::Database& database, const SuperAdminInput& input,
                                    const std::string& password_hash) {
  const std::unique_ptr<repository::OrganizationRepository> organizations =
      repository::NewOrganizationRepository();
  const std::unique_ptr<repository::UserRepository> users = repository::NewUserRepository();
  util::Uuid user_id;
  auto done = database.RunInTransaction([&](db::Executor& ex) -> Status {
    auto existing = users->GetByEmail(ex, input.email);
    // Not finding the user is an expected answer that leads on to creation; any other lookup error
    // stops the run.
    if (!existing && !existing.error().IsNotFound()) {
      return Fail(Wrap("failed to look up user", existing.error()));
    }
    if (existing) {
      if (!input.reset_password) {
        return Fail("user with email " + input.email +
                    " already exists (give --reset-password to set a new password for it)");
      }
      // A name of spaces alone counts as not given. The organization and permissions of the
      // existing user are not touched here, while role and active flag are set whatever they were.
      if (!util::Trim(input.name).empty()) existing->name = input.name;
      existing->password_hash = password_hash;
      existing->role = constants::Role::kSuperAdmin;
      existing->is_active = true;
      auto updated = users->Update(ex, std::move(*existing));
      if (!updated) return Fail(Wrap("failed to update user", updated.error()));
      user_id = updated->id;
      return {};
    }
    // A reset for an unknown e-mail stops here, so a mistyped address does not create a new
    // administrator.
    if (input.reset_password) return Fail("no user with email " + input.email + " to reset");

    repository::OrganizationFilter filter;
    filter.name = kPlatformOrganizationName;
    auto found = organizations->List(ex, filter, 1, 0);
    if (!found) return Fail(Wrap("failed to look up the platform organization", found.error()));
    util::Uuid organization_id;
    // An organization that already has the platform name is reused, so a second administrator
    // joins the first one's organization.
    if (!found->organizations.empty()) {
      organization_id = found->organizations.front().id;
    } else {
      entities::Organization platform;
      platform.name = kPlatformOrganizationName;
      platform.plan_type = kPlatformOrganizationPlan;
      auto created = organizations->Create(ex, std::move(platform));
      if (!created) {
        return Fail(Wrap("failed to create the platform organization", created.error()));
      }
      organization_id = created->id;
    }
    entities::User user;
    user.organization_id = organization_id;
    user.name = input.name;
    user.email = input.email;
    user.password_hash = password_hash;
    user.role = constants::Role::kSuperAdmin;
    user.permissions = entities::Permissions::Empty();
    user.is_active = true;
    auto created = users->Create(ex, std::move(user));
    if (!created) return Fail(Wrap("failed to create user", created.error()));
    user_id = created->id;
    return {};
  });
  if (!done) return Fail(done.error());
  return user_id;
}

// The input is taken by value because the password read from the stream is stored in it.
int RunCreateSuperAdmin(SuperAdminInput input, std::istream& in, std::ostream& out,
                        std::ostream& err) {
  auto refuse = [&err](const Error& e) {
    err << "create-superadmin: " << e.message << "\n";
    return 1;
  };
  // Everything that can be checked without the database is, before it is reached.
  if (auto email = CheckEmail(input.email); !email) return refuse(email.error());
  if (auto read = ReadPassword(in, input.password); !read) return refuse(read.error());
  if (auto password = CheckPassword(input); !password) return refuse(password.error());
  // Hashing comes before the database is opened, so a hashing failure leaves the database
  // untouched and no transaction waits for the hash.
  auto hash = util::password::Hash(input.password);
  if (!hash) return refuse(hash.error());

  const config::Config& cfg = config::LoadConfig();
  // Standard output carries only the id; the service's log lines are not wanted here.
  logger::Setup("fatal", cfg.log.log_format);

  db::PoolOptions options;
  // The command runs a single transaction, so one connection is enough.
  options.max_idle = 1;
  options.max_open = 1;
  auto database = db::Database::Open(cfg.database.LibpqConnectionString(), options);
  if (!database) {
    err << "create-superadmin: failed to connect to the database: " << database.error().message
        << "\n";
    return 1;
  }
  auto id = CreateSuperAdmin(**database, input, *hash);
  if (!id) return refuse(id.error());
  out << id->ToString() << "\n";
  out.flush();
  return 0;
}

}  // namespace korvel::app
