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

// One request of the register, register session and till-access routes: bad input answers
// 400 (register_invalid_id, register_invalid_body, register_invalid_query, the validators'
// codes), a register refusal its own code and status, any other failure 500 "internal_error".
class RegisterCall : public DomainCall {
 public:
  RegisterCall(http::Request& req, http::Response& res, std::string method)
      : DomainCall(req, res, std::move(method),
                   {constants::kCodeRegisterInvalidID, constants::kCodeRegisterInvalidBody,
                    &constants::IsRegisterRefusal}) {}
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
