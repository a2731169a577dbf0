#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "internal/http/http.h"
#include "internal/service/user_service.h"
#include "internal/validator/user_validator.h"

namespace korvel::handler {

// The staff-user endpoints. They answer with the direct reply shapes (bare records,
// ErrorResponse, SuccessResponse); only the list is wrapped in the envelope.
class UserHandler {
 public:
  UserHandler(const service::UserService& service, const validator::UserValidator& validator)
      : service_(service), validator_(validator) {}

  void CreateUser(http::Request& req, http::Response& res) const;
  void GetUser(http::Request& req, http::Response& res) const;
  void ListUsers(http::Request& req, http::Response& res) const;
  void UpdateUser(http::Request& req, http::Response& res) const;
  void DeleteUser(http::Request& req, http::Response& res) const;
  void ActivateUser(http::Request& req, http::Response& res) const;
  void DeactivateUser(http::Request& req, http::Response& res) const;
  void ChangePassword(http::Request& req, http::Response& res) const;

 private:
  // The ":id" of the path, checked; on failure the reply is written and nullopt returned.
  std::optional<util::Uuid> PathUserID(http::Request& req, http::Response& res,
                                       const std::string& method) const;

  // The routes that act on one user and answer {message}: `act(caller, id)` is the service
  // call; `failure` and `success` are the log texts (the success text followed by the id when
  // `success_names_id`).
  template <class Act>
  void ActOnUser(http::Request& req, http::Response& res, const std::string& method, Act&& act,
                 std::string_view failure, std::string_view success, bool success_names_id,
                 std::string message) const;

  const service::UserService& service_;
  const validator::UserValidator& validator_;
};

}  // namespace korvel::handler
