#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "internal/constants/http_errors.h"
#include "internal/handler/operation_reply.h"
#include "internal/http/http.h"
#include "internal/service/register_service.h"
#include "internal/validator/register_validator.h"

namespace korvel::handler {

// One request of the register, register session and till-access routes: the order family's
// envelope and word codes, with entity "<Handler>::<operation>". Bad input answers 400
// (register_invalid_id, register_invalid_body, register_invalid_query, the validators'
// codes), a refusal its own code and status, any other failure 500 "internal_error".
class RegisterCall : public OperationReply {
 public:
  RegisterCall(http::Request& req, http::Response& res, std::string method)
      : OperationReply(req, res, std::move(method)) {}

  // The UUID of path parameter `param`, or nullopt once "register_invalid_id" is answered.
  std::optional<util::Uuid> PathUuid(std::string_view param = "id") const {
    auto id = util::Uuid::Parse(Req().Param(param));
    if (id) return *id;
    LogAndRefuse(constants::kCodeRegisterInvalidID, id.error().message, "invalid id");
    return std::nullopt;
  }
  // The bound body, or nullopt once `code` is answered with the binder's text.
  template <class Body>
  std::optional<Body> Bound(Result<Body> body,
                            const char* code = constants::kCodeRegisterInvalidBody) const {
    if (body) return std::move(*body);
    LogAndRefuse(code, body.error().message, "request binding failed");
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
      LogAndRefuse(constants::IsRegisterRefusal(code) ? code : constants::kCodeInternalError,
                   reply.error().message, "request failed");
      return;
    }
    LogSuccess(success);
    Send(contract::BuildSuccessResponse(*reply));
  }
};

// Routes under /registers and /organization/till-access.
class RegisterHandler {
 public:
  RegisterHandler(const service::RegisterService& service,
                  const validator::RegisterValidator& validator)
      : service_(service), validator_(validator) {}

  void CreateRegister(http::Request& req, http::Response& res) const;
  void ListRegisters(http::Request& req, http::Response& res) const;
  void GetRegister(http::Request& req, http::Response& res) const;
  void UpdateRegister(http::Request& req, http::Response& res) const;
  void DeleteRegister(http::Request& req, http::Response& res) const;
  void GetTillAccess(http::Request& req, http::Response& res) const;
  void UpdateTillAccess(http::Request& req, http::Response& res) const;

 private:
  const service::RegisterService& service_;
  const validator::RegisterValidator& validator_;
};

}  // namespace korvel::handler
