#pragma once

#include "internal/contract/user.h"

namespace korvel::models {

// The internal user records are field-for-field copies of the API records, so the API types
// serve both layers.
using CreateUserRequest = contract::CreateUserRequest;
using UpdateUserRequest = contract::UpdateUserRequest;
using ChangePasswordRequest = contract::ChangePasswordRequest;
using ListUsersRequest = contract::ListUsersRequest;
using UpdateUserOutletRequest = contract::UpdateUserOutletRequest;
using UserResponse = contract::UserResponse;
using ListUsersResponse = contract::ListUsersResponse;

}  // namespace korvel::models
