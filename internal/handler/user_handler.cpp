#include "internal/handler/user_handler.h"

#include <string>
#include <utility>

#include "internal/appcontext/context.h"
#include "internal/constants/http_errors.h"
#include "internal/http/envelope.h"
#include "internal/contract/user.h"
#include "internal/http/binding.h"
#include "internal/http/reply.h"

namespace korvel::handler {

namespace {

constexpr int kServiceFailure = 500;

void WriteValidation(http::Response& res, std::string message, const std::string& code) {
  contract::ErrorResponse body;
  body.error = std::move(message);
  body.details["error_code"] = code;
  body.details["entity"] = "user_validator";
  body.code = constants::IsMappedCode(code) ? constants::HttpStatusForCode(code) : 400;
  util::WriteJSON(res, body.code, body.ToJson());
}

void WriteValidation(http::Response& res, const Error& err) {
  WriteValidation(res, err.message, err.code);
}

void WriteError(http::Response& res, int status, std::string message) {
  contract::ErrorResponse body;
  body.error = std::move(message);
  body.code = status;
  util::WriteJSON(res, status, body.ToJson());
}

void WriteMessage(http::Response& res, std::string message) {
  util::WriteJSON(res, 200, contract::SuccessResponse{std::move(message), {}}.ToJson());
}

// Parses the body as one JSON object and lets `read` fill the record.
template <class Read>
Status BindBody(const http::Request& req, Read&& read) {
  auto object = binding::ParseJsonObject(req.body);
  if (!object) return Fail(object.error());
  binding::ObjectReader reader(*object);
  read(reader);
  return reader.Finish();
}

}  // namespace

std::optional<util::Uuid> UserHandler::PathUserID(http::Request& req, http::Response& res,
                                                  const std::string& method) const {
  auto log = appcontext::NewContextLogger(req.context, method);
  auto id = util::Uuid::Parse(req.Param("id"));
  if (!id) {
    log.Errorf(id.error(), method + " -> Invalid user ID");
    WriteValidation(res, "Invalid user ID", constants::kCodeBadFormat);
    return std::nullopt;
  }
  if (auto checked = validator_.ValidateUserID(*id); !checked) {
    log.Errorf(checked.error(), method + " -> user ID validation failed");
    WriteValidation(res, checked.error());
    return std::nullopt;
  }
  return *id;
}

void UserHandler::CreateUser(http::Request& req, http::Response& res) const {
  const std::string method = "UserHandler::CreateUser";
  auto log = appcontext::NewContextLogger(req.context, method);
  contract::CreateUserRequest body;
  auto bound = BindBody(req, [&](binding::ObjectReader& r) {
    r.Uuid("organization_id", body.organization_id)
        .Uuid("outlet_id", body.outlet_id)
        .String("name", body.name)
        .String("email", body.email)
        .String("password", body.password)
        .String("role", body.role);
    std::optional<nlohmann::json> permissions;
    r.Object("permissions", permissions);
    if (permissions) body.permissions = contract::Json(*permissions);
  });
  if (!bound) {
    log.Errorf(bound.error(), method + " -> request binding failed");
    WriteValidation(res, "Invalid request body", constants::kCodeMissingInput);
    return;
  }
  if (auto checked = validator_.ValidateCreateUserRequest(&body); !checked) {
    log.Errorf(checked.error(), method + " -> request validation failed");
    WriteValidation(res, checked.error());
    return;
  }
  auto created = service_.CreateUser(appcontext::FromRequestContext(req.context), body);
  if (!created) {
    log.Errorf(created.error(), method + " -> Failed to create user from service");
    WriteError(res, kServiceFailure, created.error().message);
    return;
  }
  log.Infof(method + " -> Successfully created user = " + created->String());
  util::WriteJSON(res, 201, created->ToJson());
}

void UserHandler::GetUser(http::Request& req, http::Response& res) const {
  const std::string method = "UserHandler::GetUser";
  auto id = PathUserID(req, res, method);
  if (!id) return;
  auto log = appcontext::NewContextLogger(req.context, method);
  auto user = service_.GetUserByID(appcontext::FromRequestContext(req.context), *id);
  if (!user) {
    log.Errorf(user.error(), method + " -> Failed to get user from service");
    WriteError(res, kServiceFailure, user.error().message);
    return;
  }
  log.Infof(method + " -> Successfully retrieved user = " + user->String());
  util::WriteJSON(res, 200, user->ToJson());
}

void UserHandler::ListUsers(http::Request& req, http::Response& res) const {
  const std::string method = "UserHandler::ListUsers";
  auto log = appcontext::NewContextLogger(req.context, method);
  contract::ListUsersRequest query;
  query.page = binding::QueryInt(req, "page", 1);
  query.limit = binding::QueryInt(req, "limit", 10);
  if (auto role = binding::QueryString(req, "role"); role && !role->empty()) query.role = *role;
  query.outlet_id = binding::QueryUuid(req, "outlet_id");
  query.is_active = binding::QueryBool(req, "is_active");
  if (auto checked = validator_.ValidateListUsersRequest(query); !checked) {
    log.Errorf(checked.error(), method + " -> request validation failed");
    WriteValidation(res, checked.error());
    return;
  }
  auto listed = service_.ListUsers(appcontext::FromRequestContext(req.context), query);
  if (!listed) {
    log.Errorf(listed.error(), method + " -> Failed to list users from service");
    WriteError(res, kServiceFailure, listed.error().message);
    return;
  }
  log.Infof(method + " -> Successfully listed users = " + listed->String());
  util::WriteResponse(res, req, contract::BuildSuccessResponse(listed->ToJson()), 200, method);
}

void UserHandler::UpdateUser(http::Request& req, http::Response& res) const {
  const std::string method = "UserHandler::UpdateUser";
  auto id = PathUserID(req, res, method);
  if (!id) return;
  auto log = appcontext::NewContextLogger(req.context, method);
  contract::UpdateUserRequest body;
  auto bound = BindBody(req, [&](binding::ObjectReader& r) {
    r.String("name", body.name)
        .String("email", body.email)
        .String("role", body.role)
        .Uuid("outlet_id", body.outlet_id)
        .Bool("is_active", body.is_active);
    std::optional<nlohmann::json> permissions;
    r.Object("permissions", permissions);
    if (permissions) body.permissions = contract::Json(*permissions);
  });
  if (!bound) {
    log.Errorf(bound.error(), method + " -> request binding failed");
    WriteValidation(res, "Invalid request body", constants::kCodeMissingInput);
    return;
  }
  if (auto checked = validator_.ValidateUpdateUserRequest(&body); !checked) {
    log.Errorf(checked.error(), method + " -> request validation failed");
    WriteValidation(res, checked.error());
    return;
  }
  auto updated = service_.UpdateUser(appcontext::FromRequestContext(req.context), *id, body);
  if (!updated) {
    log.Errorf(updated.error(), method + " -> Failed to update user from service");
    WriteError(res, kServiceFailure, updated.error().message);
    return;
  }
  log.Infof(method + " -> Successfully updated user = " + updated->String());
  util::WriteJSON(res, 200, updated->ToJson());
}

void UserHandler::DeleteUser(http::Request& req, http::Response& res) const {
  const std::string method = "UserHandler::DeleteUser";
  auto id = PathUserID(req, res, method);
  if (!id) return;
  auto log = appcontext::NewContextLogger(req.context, method);
  if (auto done = service_.DeleteUser(appcontext::FromRequestContext(req.context), *id); !done) {
    log.Errorf(done.error(), method + " -> Failed to delete user from service");
    WriteError(res, kServiceFailure, done.error().message);
    return;
  }
  log.Infof(method + " -> Successfully deleted user");
  WriteMessage(res, "User deleted successfully");
}

void UserHandler::ActivateUser(http::Request& req, http::Response& res) const {
  const std::string method = "UserHandler::ActivateUser";
  auto id = PathUserID(req, res, method);
  if (!id) return;
  auto log = appcontext::NewContextLogger(req.context, method);
  if (auto done = service_.ActivateUser(appcontext::FromRequestContext(req.context), *id); !done) {
    log.Errorf(done.error(), method + " -> Failed to activate user from service");
    WriteError(res, kServiceFailure, done.error().message);
    return;
  }
  log.Infof(method + " -> Successfully activated user");
  WriteMessage(res, "User activated successfully");
}

void UserHandler::DeactivateUser(http::Request& req, http::Response& res) const {
  const std::string method = "UserHandler::DeactivateUser";
  auto id = PathUserID(req, res, method);
  if (!id) return;
  auto log = appcontext::NewContextLogger(req.context, method);
  if (auto done = service_.DeactivateUser(appcontext::FromRequestContext(req.context), *id);
      !done) {
    log.Errorf(done.error(), method + " -> Failed to deactivate user from service");
    WriteError(res, kServiceFailure, done.error().message);
    return;
  }
  log.Infof(method + " -> Successfully deactivated user with ID: " + id->ToString());
  WriteMessage(res, "User deactivated successfully");
}

void UserHandler::ChangePassword(http::Request& req, http::Response& res) const {
  const std::string method = "UserHandler::ChangePassword";
  auto id = PathUserID(req, res, method);
  if (!id) return;
  auto log = appcontext::NewContextLogger(req.context, method);
  contract::ChangePasswordRequest body;
  auto bound = BindBody(req, [&](binding::ObjectReader& r) {
    r.String("current_password", body.current_password).String("new_password", body.new_password);
  });
  if (!bound) {
    log.Errorf(bound.error(), method + " -> request binding failed");
    WriteValidation(res, "Invalid request body", constants::kCodeMissingInput);
    return;
  }
  if (auto checked = validator_.ValidateChangePasswordRequest(&body); !checked) {
    log.Errorf(checked.error(), method + " -> request validation failed");
    WriteValidation(res, checked.error());
    return;
  }
  if (auto done = service_.ChangePassword(appcontext::FromRequestContext(req.context), *id, body);
      !done) {
    log.Errorf(done.error(), method + " -> Failed to change password from service");
    WriteError(res, kServiceFailure, done.error().message);
    return;
  }
  log.Infof(method + " -> Successfully changed password");
  WriteMessage(res, "Password changed successfully");
}

}  // namespace korvel::handler
