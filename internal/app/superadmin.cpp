/*
 * Creates or promotes a platform administrator from the command line. RunCreateSuperAdmin parses
 * the arguments, reads the password, loads the configuration and opens the database, in that
 * order, so bad input is reported before any connection is made. CreateSuperAdmin then hashes the
 * password and, in one transaction, makes sure the platform organization exists and writes the
 * user. Each step returns a Status or Result; the first failure becomes a message on the error
 * stream and exit status 1.
 */
#include "internal/app/superadmin.h"

#include <iostream>
#include <string_view>
#include <utility>

#include "config/config.h"
#include "internal/constants/enums.h"
#include "internal/logger/logger.h"
#include "internal/repository/organization_repository_impl.h"
#include "internal/repository/user_repository_impl.h"
#include "internal/util/password.h"
#include "internal/util/strings.h"
#include "internal/validator/user_validator_impl.h"

namespace korvel::app {

namespace {

// Reads "--flag value" and "--flag=value" pairs; anything else is refused.
Status ParseArguments(int argc, char** argv, SuperAdminInput& input) {
  // Options start at index 2, behind the program name and the subcommand. When a flag is repeated,
  // the last value wins.
  for (int i = 2; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string* target = nullptr;
    // Without '=' find returns npos and the whole argument is the flag. For "--name=Ann" the flag
    // is the 6 characters "--name", and the value starts at index 7.
    std::string_view flag = arg.substr(0, arg.find('='));
    if (flag == "--email") {
      target = &input.email;
    } else if (flag == "--name") {
      target = &input.name;
    } else {
      return Fail("unknown argument: " + std::string(arg));
    }
    if (flag.size() < arg.size()) {
      *target = std::string(arg.substr(flag.size() + 1));
    } else if (i + 1 < argc) {
      *target = argv[++i];
    } else {
      return Fail("missing value for " + std::string(flag));
    }
  }
  // Catches a missing flag as well as an empty or blank value such as "--email=", which the loop
  // accepts.
  if (util::Trim(input.email).empty()) return Fail("--email is required");
  if (util::Trim(input.name).empty()) return Fail("--name is required");
  // The same address rules as for every other user.
  contract::UpdateUserRequest probe;
  probe.email = input.email;
  if (auto checked = validator::UserValidatorImpl().ValidateUpdateUserRequest(&probe); !checked) {
    return Fail(checked.error().message);
  }
  return {};
}

// Takes the first line only. A trailing '\r' is removed because input with Windows line ends would
// otherwise make it part of the password. The length is checked in bytes, so a non-ASCII UTF-8
// character counts more than once.
Status ReadPassword(std::istream& in, std::string& password) {
  if (!std::getline(in, password)) return Fail("no password given on standard input");
  if (!password.empty() && password.back() == '\r') password.pop_back();
  if (password.empty()) return Fail("password must not be empty");
  if (password.size() > util::password::kMaxPasswordBytes) {
    return Fail("password must not be longer than 72 bytes");
  }
  return {};
}

}  // namespace

Result<util::Uuid> CreateSuperAdmin(db::Database& database, const SuperAdminInput& input) {
  // Hashing comes before the transaction, so a failure here returns with the database untouched
  // and no transaction is held open during the work.
  auto hash = util::password::Hash(input.password);
  if (!hash) return Fail(Wrap("failed to hash password", hash.error()));

  const repository::OrganizationRepositoryImpl organizations;
  const repository::UserRepositoryImpl users;
  util::Uuid user_id;
  // The lambda can only return a Status, so the id leaves it through the captured user_id, which
  // is read only after the transaction has succeeded.
  auto done = database.RunInTransaction([&](db::Executor& ex) -> Status {
    repository::OrganizationFilter filter;
    filter.name = kPlatformOrganizationName;
    auto found = organizations.List(ex, filter, 1, 0);
    if (!found) return Fail(Wrap("failed to look up the platform organization", found.error()));
    util::Uuid organization_id;
    // The organization is settled before the user because a new user row needs its id.
    if (!found->organizations.empty()) {
      organization_id = found->organizations.front().id;
    } else {
      entities::Organization platform;
      platform.name = kPlatformOrganizationName;
      platform.plan_type = kPlatformOrganizationPlan;
      auto created = organizations.Create(ex, std::move(platform));
      if (!created) {
        return Fail(Wrap("failed to create the platform organization", created.error()));
      }
      organization_id = created->id;
    }

    auto existing = users.GetByEmail(ex, input.email);
    // Changes only the four fields below on the loaded record. An existing user thus keeps the
    // organization and permissions it had, and organization_id goes unused on this path.
    if (existing) {
      existing->name = input.name;
      existing->password_hash = *hash;
      existing->role = constants::Role::kSuperAdmin;
      existing->is_active = true;
      auto updated = users.Update(ex, std::move(*existing));
      if (!updated) return Fail(Wrap("failed to update user", updated.error()));
      user_id = updated->id;
      return {};
    }
    // Only a "not found" answer may lead on to creating the user; any other error, such as a
    // failed query, says nothing about whether the e-mail is taken.
    if (!existing.error().IsNotFound()) {
      return Fail(Wrap("failed to look up user", existing.error()));
    }
    entities::User user;
    user.organization_id = organization_id;
    user.name = input.name;
    user.email = input.email;
    user.password_hash = *hash;
    user.role = constants::Role::kSuperAdmin;
    user.permissions = entities::Permissions::Empty();
    user.is_active = true;
    auto created = users.Create(ex, std::move(user));
    if (!created) return Fail(Wrap("failed to create user", created.error()));
    user_id = created->id;
    return {};
  });
  if (!done) return Fail(done.error());
  return user_id;
}

int RunCreateSuperAdmin(int argc, char** argv, std::istream& in, std::ostream& out,
                        std::ostream& err) {
  SuperAdminInput input;
  if (auto parsed = ParseArguments(argc, argv, input); !parsed) {
    err << "create-superadmin: " << parsed.error().message << "\n"
        << "usage: korvel-pos create-superadmin --email EMAIL --name NAME "
           "(password on standard input)\n";
    return 1;
  }
  // Read only once the arguments are accepted, so a usage mistake is reported without waiting for
  // input.
  if (auto read = ReadPassword(in, input.password); !read) {
    err << "create-superadmin: " << read.error().message << "\n";
    return 1;
  }

  const config::Config& cfg = config::LoadConfig();
  // Standard output carries only the id; the service's log lines are not wanted here.
  logger::Setup("fatal", cfg.log.log_format);

  db::PoolOptions options;
  options.max_idle = 1;
  // One connection is enough: the command runs a single transaction, and its repository calls all
  // go through that transaction's executor.
  options.max_open = 1;
  auto database = db::Database::Open(cfg.database.LibpqConnectionString(), options);
  if (!database) {
    err << "create-superadmin: failed to connect to the database: " << database.error().message
        << "\n";
    return 1;
  }
  auto id = CreateSuperAdmin(**database, input);
  if (!id) {
    err << "create-superadmin: " << id.error().message << "\n";
    return 1;
  }
  out << id->ToString() << "\n";
  out.flush();
  return 0;
}

}  // namespace korvel::app
