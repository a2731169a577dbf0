/*
 * Declares the HTTP entry points for the life of a register session, from opening through cash
 * movements to closing. The methods are const and keep no state of their own, so the order of
 * these calls is not tracked here.
 */
#pragma once

#include "internal/handler/register_handler.h"
#include "internal/http/http.h"
#include "internal/service/register_session_service.h"
#include "internal/validator/register_session_validator.h"

namespace korvel::handler {

// POST /registers/:id/open and the routes under /register-sessions; replies as RegisterCall.
class RegisterSessionHandler {
 public:
  RegisterSessionHandler(const service::RegisterSessionService& service,
                         const validator::RegisterSessionValidator& validator)
      : service_(service), validator_(validator) {}

  // The path id is that of a register, since the session does not exist yet.
  void OpenSession(http::Request& req, http::Response& res) const;
  void AddCashMovement(http::Request& req, http::Response& res) const;
  void CloseSession(http::Request& req, http::Response& res) const;
  void GetSession(http::Request& req, http::Response& res) const;
  void ListSessions(http::Request& req, http::Response& res) const;

 private:
  // Held by reference; both must outlive the handler.
  const service::RegisterSessionService& service_;
  const validator::RegisterSessionValidator& validator_;
};

}  // namespace korvel::handler
