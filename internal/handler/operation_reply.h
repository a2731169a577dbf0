#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "internal/appcontext/context.h"
#include "internal/constants/http_errors.h"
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

// The bad-input codes of one domain's routes (each answered 400) and which failure codes pass
// to the reply as they are (the domain's refusals, each at its own status).
struct DomainCodes {
  const char* invalid_id;
  const char* invalid_body;
  bool (*is_refusal)(std::string_view code) = &constants::IsRefusal;
};

// One request of a domain that refuses with codes of its own: the path id, the bound body and
// the validator's verdict answer 400 with the domain's codes, the service's refusal its own
// code and status, any other failure 500 "internal_error".
class DomainCall : public OperationReply {
 public:
  DomainCall(http::Request& req, http::Response& res, std::string method, DomainCodes codes)
      : OperationReply(req, res, std::move(method)), codes_(codes) {}

  // The UUID of path parameter `param`, or nullopt once the invalid-id code is answered.
  std::optional<util::Uuid> PathUuid(std::string_view param = "id") const {
    auto id = util::Uuid::Parse(Req().Param(param));
    if (id) return *id;
    LogAndRefuse(codes_.invalid_id, id.error().message, "invalid id");
    return std::nullopt;
  }
  // The bound body (or query), or nullopt once `code` (the invalid-body code when none) is
  // answered with the binder's text.
  template <class Body>
  std::optional<Body> Bound(Result<Body> body, const char* code = nullptr) const {
    if (body) return std::move(*body);
    LogAndRefuse(code ? code : codes_.invalid_body, body.error().message, "request binding failed");
    return std::nullopt;
  }
  // False once the validator's refusal is answered (its code, its message).
  bool Valid(const Status& valid) const {
    if (valid) return true;
    LogAndRefuse(valid.error().code, valid.error().message, "request validation failed");
    return false;
  }
  // The service's reply as `data`, or its failure.
  template <class Reply>
  void Answer(const Result<Reply>& reply, std::string_view success) const {
    if (!reply) {
      const std::string& code = reply.error().code;
      LogAndRefuse(codes_.is_refusal(code) ? code : constants::kCodeInternalError,
                   reply.error().message, "request failed");
      return;
    }
    LogSuccess(success);
    Send(contract::BuildSuccessResponse(*reply));
  }

 private:
  DomainCodes codes_;
};

}  // namespace korvel::handler
