#pragma once

#include <string>
#include <string_view>

#include "internal/appcontext/context.h"
#include "internal/http/envelope.h"
#include "internal/http/http.h"
#include "internal/logger/logger.h"
#include "internal/util/error.h"

// The reply family of the order, payment and report routes: every error entry carries a word
// code ("invalid_request", "internal_error") and the operation's own name as entity
// ("OrderHandler::CreatePayment"); success is the envelope with `data`.
namespace korvel::handler {

class OperationReply {
 public:
  // `method` is the operation's full name, "OrderHandler::CreateOrder".
  OperationReply(http::Request& req, http::Response& res, std::string method)
      : req_(req),
        res_(res),
        method_(std::move(method)),
        info_(appcontext::FromRequestContext(req.context)),
        log_(appcontext::NewContextLogger(req.context, method_)) {}

  http::Request& Req() const { return req_; }
  http::Response& Res() const { return res_; }
  const std::string& Method() const { return method_; }
  const appcontext::ContextInfo& Info() const { return info_; }
  const logger::ContextLogger& Log() const { return log_; }

  // Answers one error entry without logging.
  void Refuse(std::string_view code, const std::string& cause) const;
  // Logs `cause` at error level as "<method> -> <log_text>", then answers one error entry.
  void LogAndRefuse(std::string_view code, const std::string& cause,
                    std::string_view log_text) const;
  // Logs "<method> -> <text>" at info level.
  void LogSuccess(std::string_view text) const;
  void Succeed(contract::Json data) const;
  void Send(const contract::Response& envelope) const;

  // The UUID of path parameter "id"; otherwise answers "invalid_id" with `cause` (the parser's
  // message when empty), logged as "<method> -> <log_text>", and gives nullopt.
  std::optional<util::Uuid> PathID(std::string_view log_text, std::string cause = {}) const;

 private:
  http::Request& req_;
  http::Response& res_;
  std::string method_;
  appcontext::ContextInfo info_;
  logger::ContextLogger log_;
};

}  // namespace korvel::handler
