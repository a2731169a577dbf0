/*
 * Serves the staff-user routes by checking the request, calling the user service with the caller's
 * details from the request context, and writing the reply. Steps run in a fixed order: path id,
 * body or query, validation, service, log, reply, with each route leaving out what it does not
 * need. PathUserID and the checking helpers in `direct` write the failure reply themselves, so an
 * empty or false result means the method must return at once. Delete, activate and deactivate
 * differ only in their texts and service call, and share ActOnUser.
 */
#include "internal/handler/user_handler.h"

#include <string>
#include <utility>

#include "internal/appcontext/context.h"
#include "internal/constants/http_errors.h"
#include "internal/contract/user.h"
#include "internal/handler/direct_reply.h"
#include "internal/http/binding.h"
#include "internal/http/envelope.h"
#include "internal/http/reply.h"

namespace korvel::handler {

namespace {

// The status handed to SucceededOrFailed for each service call in these methods.
constexpr int kServiceFailure = 500;

// User replies put the reason itself in "error"; a refusal's status follows its code.
constexpr direct::Style kUserStyle{
    .entity = "user_validator", .refused_error = "", .failed_error = "", .status_from_code = true};

// The query of GET /users; an empty role is no filter.
contract::ListUsersRequest BindListUsersQuery(const http::Request& req) {
  // Unreadable values do not refuse the request: "page=abc" gives page 1, "limit=" gives 10, and
  // an outlet_id or is_active that cannot be read becomes nullopt, as if it had not been sent. A
  // number that parses is not range-checked here, so "page=-3" is left for the validator to judge.
  contract::ListUsersRequest query;
  query.page = binding::QueryInt(req, "page", 1);
  query.limit = binding::QueryInt(req, "limit", 10);
  if (auto role = binding::QueryString(req, "role"); role && !role->empty()) query.role = *role;
  query.outlet_id = binding::QueryUuid(req, "outlet_id");
  query.is_active = binding::QueryBool(req, "is_active");
  return query;
}

}  // namespace

// The two checks are refused differently: text that is no UUID gets a fixed message and
// kCodeBadFormat, while a failed rule keeps the validator's own message and code. The logger is
// made here under the caller's method name, so the log lines still name the route.
std::optional<util::Uuid> UserHandler::PathUserID(http::Request& req, http::Response& res,
                                                  const std::string& method) const {
  auto log = appcontext::NewContextLogger(req.context, method);
  auto id = util::Uuid::Parse(req.Param("id"));
  if (!id) {
    direct::LogFailure(log, method, "Invalid user ID", id.error());
    direct::ReplyRefused(res, kUserStyle, "Invalid user ID", constants::kCodeBadFormat);
    return std::nullopt;
  }
  if (auto checked = validator_.ValidateUserID(*id); !checked) {
    direct::LogFailure(log, method, "user ID validation failed", checked.error());
    direct::ReplyRefused(res, kUserStyle, checked.error().message, checked.error().code);
    return std::nullopt;
  }
  return *id;
}

void UserHandler::CreateUser(http::Request& req, http::Response& res) const {
  const std::string method = "UserHandler::CreateUser";
  auto log = appcontext::NewContextLogger(req.context, method);
  auto body = direct::BindOrRefuse<contract::CreateUserRequest>(req, res, log, kUserStyle, method);
  if (!body) return;
  // The validator takes a pointer; it cannot be null here, because a body that failed to bind has
  // already returned.
  if (!direct::PassedOrRefused(validator_.ValidateCreateUserRequest(&*body), res, log, kUserStyle,
                               method)) {
    return;
  }
  auto created = service_.CreateUser(appcontext::FromRequestContext(req.context), *body);
  if (!direct::SucceededOrFailed(created, res, log, kUserStyle, method,
                                 "Failed to create user from service", kServiceFailure)) {
    return;
  }
  log.Infof(method + " -> Successfully created user = " + contract::UserLogText(*created));
  direct::ReplyRecord(res, 201, *created);
}

void UserHandler::GetUser(http::Request& req, http::Response& res) const {
  const std::string method = "UserHandler::GetUser";
  // Runs first, so the service is called only with an id that has been parsed and validated.
  auto id = PathUserID(req, res, method);
  if (!id) return;
  auto log = appcontext::NewContextLogger(req.context, method);
  auto user = service_.GetUserByID(appcontext::FromRequestContext(req.context), *id);
  if (!direct::SucceededOrFailed(user, res, log, kUserStyle, method,
                                 "Failed to get user from service", kServiceFailure)) {
    return;
  }
  log.Infof(method + " -> Successfully retrieved user = " + contract::UserLogText(*user));
  direct::ReplyRecord(res, 200, *user);
}

void UserHandler::ListUsers(http::Request& req, http::Response& res) const {
  const std::string method = "UserHandler::ListUsers";
  auto log = appcontext::NewContextLogger(req.context, method);
  // Binding the query cannot fail, so the first refusal this method can give comes from the
  // validator.
  const contract::ListUsersRequest query = BindListUsersQuery(req);
  if (!direct::PassedOrRefused(validator_.ValidateListUsersRequest(query), res, log, kUserStyle,
                               method)) {
    return;
  }
  auto listed = service_.ListUsers(appcontext::FromRequestContext(req.context), query);
  if (!direct::SucceededOrFailed(listed, res, log, kUserStyle, method,
                                 "Failed to list users from service", kServiceFailure)) {
    return;
  }
  log.Infof(method + " -> Successfully listed users = " + listed->String());
  // The one user route that answers with the envelope.
  util::WriteResponse(res, req, contract::BuildSuccessResponse(listed->ToJson()), 200, method);
}

void UserHandler::UpdateUser(http::Request& req, http::Response& res) const {
  const std::string method = "UserHandler::UpdateUser";
  // The id is settled before the body is bound, so a request with both wrong is answered about the
  // id only.
  auto id = PathUserID(req, res, method);
  if (!id) return;
  auto log = appcontext::NewContextLogger(req.context, method);
  auto body = direct::BindOrRefuse<contract::UpdateUserRequest>(req, res, log, kUserStyle, method);
  if (!body) return;
  if (!direct::PassedOrRefused(validator_.ValidateUpdateUserRequest(&*body), res, log, kUserStyle,
                               method)) {
    return;
  }
  // The path id is passed beside the body and says which user to change.
  auto updated = service_.UpdateUser(appcontext::FromRequestContext(req.context), *id, *body);
  if (!direct::SucceededOrFailed(updated, res, log, kUserStyle, method,
                                 "Failed to update user from service", kServiceFailure)) {
    return;
  }
  log.Infof(method + " -> Successfully updated user = " + contract::UserLogText(*updated));
  direct::ReplyRecord(res, 200, *updated);
}

// Defined in this source file because its callers are all here; a use from another source file
// would find no definition to instantiate. The callers' lambdas capture by reference, which holds
// because `act` runs before this function returns.
template <class Act>
void UserHandler::ActOnUser(http::Request& req, http::Response& res, const std::string& method,
                            Act&& act, std::string_view failure, std::string_view success,
                            bool success_names_id, std::string message) const {
  auto id = PathUserID(req, res, method);
  if (!id) return;
  auto log = appcontext::NewContextLogger(req.context, method);
  // The result of `act` is checked in place and not kept, since the success reply is a fixed
  // message.
  if (!direct::SucceededOrFailed(act(appcontext::FromRequestContext(req.context), *id), res, log,
                                 kUserStyle, method, failure, kServiceFailure)) {
    return;
  }
  // With `success_names_id` the id is appended directly, as in "Successfully deactivated user with
  // ID: " plus the id, so such a success text must end with its own separator.
  log.Infof(method + " -> " + std::string(success) + (success_names_id ? id->ToString() : ""));
  direct::ReplyMessage(res, std::move(message));
}

void UserHandler::DeleteUser(http::Request& req, http::Response& res) const {
  // The `false` leaves the user's id out of the success log line; DeactivateUser is the one caller
  // that passes `true`.
  ActOnUser(
      req, res, "UserHandler::DeleteUser",
      [&](const appcontext::ContextInfo& caller, const util::Uuid& id) {
        return service_.DeleteUser(caller, id);
      },
      "Failed to delete user from service", "Successfully deleted user", false,
      "User deleted successfully");
}

void UserHandler::ActivateUser(http::Request& req, http::Response& res) const {
  ActOnUser(
      req, res, "UserHandler::ActivateUser",
      [&](const appcontext::ContextInfo& caller, const util::Uuid& id) {
        return service_.ActivateUser(caller, id);
      },
      "Failed to activate user from service", "Successfully activated user", false,
      "User activated successfully");
}

void UserHandler::DeactivateUser(http::Request& req, http::Response& res) const {
  ActOnUser(
      req, res, "UserHandler::DeactivateUser",
      [&](const appcontext::ContextInfo& caller, const util::Uuid& id) {
        return service_.DeactivateUser(caller, id);
      },
      "Failed to deactivate user from service", "Successfully deactivated user with ID: ", true,
      "User deactivated successfully");
}

void UserHandler::ChangePassword(http::Request& req, http::Response& res) const {
  const std::string method = "UserHandler::ChangePassword";
  auto id = PathUserID(req, res, method);
  if (!id) return;
  auto log = appcontext::NewContextLogger(req.context, method);
  auto body =
      direct::BindOrRefuse<contract::ChangePasswordRequest>(req, res, log, kUserStyle, method);
  if (!body) return;
  if (!direct::PassedOrRefused(validator_.ValidateChangePasswordRequest(&*body), res, log,
                               kUserStyle, method)) {
    return;
  }
  if (!direct::SucceededOrFailed(
          service_.ChangePassword(appcontext::FromRequestContext(req.context), *id, *body), res,
          log, kUserStyle, method, "Failed to change password from service", kServiceFailure)) {
    return;
  }
  // Logs a fixed text only, so nothing from the password body enters this line.
  log.Infof(method + " -> Successfully changed password");
  direct::ReplyMessage(res, "Password changed successfully");
}

}  // namespace korvel::handler
