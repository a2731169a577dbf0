#pragma once

#include <vector>

#include "internal/entities/user.h"
#include "internal/models/user.h"

namespace korvel::mappers {

// The public form of a stored user: everything but the password hash. Absent permissions
// become the empty object.
models::UserResponse ToUserResponse(const entities::User& user);
std::vector<models::UserResponse> ToUserResponses(const std::vector<entities::User>& users);

}  // namespace korvel::mappers
