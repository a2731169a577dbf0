#pragma once

#include <optional>
#include <string>
#include <vector>

#include "internal/contract/register.h"
#include "internal/util/uuid.h"

namespace korvel::models {

// Who acts at a till: the signed-in user, the organization, the role, and the outlet the
// user is assigned to (none when the user record names none).
struct TillCaller {
  util::Uuid user_id;
  util::Uuid organization_id;
  std::string role;
  std::optional<util::Uuid> outlet_id;
};

// The register requests and replies are the API's records one for one.
using CreateRegisterRequest = contract::CreateRegisterRequest;
using UpdateRegisterRequest = contract::UpdateRegisterRequest;
using RegisterResponse = contract::RegisterResponse;
using DeleteRegisterResponse = contract::DeleteRegisterResponse;

}  // namespace korvel::models
