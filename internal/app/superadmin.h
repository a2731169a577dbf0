#pragma once

#include <iosfwd>
#include <string>

#include "internal/db/postgres.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

namespace korvel::app {

// Name and plan of the organization that platform administrators belong to.
inline constexpr const char* kPlatformOrganizationName = "Platform";
inline constexpr const char* kPlatformOrganizationPlan = "enterprise";

struct SuperAdminInput {
  std::string email;
  std::string name;
  std::string password;
};

// Creates the platform organization when none of that name exists, then creates the user with
// role "superadmin" in it, or, when a user with the e-mail exists, gives that user the name,
// password, role "superadmin" and an active account. All in one transaction. Returns the
// user's id.
Result<util::Uuid> CreateSuperAdmin(db::Database& database, const SuperAdminInput& input);

// `korvel-pos create-superadmin --email E --name N`: reads the password as one line from `in`
// (never from the command line), uses the configuration of ENV_MODE, prints the user's id on
// `out`. Returns the process exit status: 0 on success, 1 with a message on `err` otherwise.
int RunCreateSuperAdmin(int argc, char** argv, std::istream& in, std::ostream& out,
                        std::ostream& err);

}  // namespace korvel::app
