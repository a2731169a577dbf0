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
  std::string name;  // may be empty on a reset: the stored name stays
  std::string password;
  // Whether an existing user of the e-mail is to get the new password; without it an
  // existing e-mail is refused.
  bool reset_password = false;
};

// Without reset_password: creates the platform organization when none of that name exists and
// the user with role "superadmin" in it; an e-mail that is taken is refused. With it: gives
// the existing user of the e-mail the password (and the name, when given), role "superadmin"
// and an active account; a missing user is refused. `password_hash` is the bcrypt hash of the
// password. All in one transaction. Returns the user's id.
Result<util::Uuid> CreateSuperAdmin(db::Database& database, const SuperAdminInput& input,
                                    const std::string& password_hash);

// `korvel-pos create-superadmin --email E --name N [--reset-password]` with its options
// parsed: reads the password as one line from `in` (never from the command line) and checks
// it by the API's rules before anything else, uses the configuration of ENV_MODE, prints the
// user's id on `out`. Returns the process exit status: 0 on success, 1 with a message on
// `err` otherwise.
int RunCreateSuperAdmin(SuperAdminInput input, std::istream& in, std::ostream& out,
                        std::ostream& err);

}  // namespace korvel::app
