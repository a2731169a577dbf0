/*
 * Writes the replies of one operation through a single path: refusals and successes both end in
 * Send, which hands the envelope to HandleResponse with the operation's name. Logging is separate,
 * so a caller decides whether an outcome is logged.
 */
#include "internal/handler/operation_reply.h"

#include <utility>

#include "internal/constants/http_errors.h"
#include "internal/http/reply.h"

namespace korvel::handler {

void OperationReply::Refuse(std::string_view code, const std::string& cause) const {
  Send(contract::BuildErrorResponse(
      {contract::NewResponseError(std::string(code), method_, cause)}));
}

void OperationReply::LogAndRefuse(std::string_view code, const std::string& cause,
                                  std::string_view log_text) const {
  // The log line is written before the reply.
  log_.Errorf(cause, method_ + " -> " + std::string(log_text));
  Refuse(code, cause);
}

void OperationReply::LogSuccess(std::string_view text) const {
  log_.Infof(method_ + " -> " + std::string(text));
}

void OperationReply::Succeed(contract::Json data) const {
  Send(contract::BuildSuccessResponse(std::move(data)));
}

void OperationReply::Send(const contract::Response& envelope) const {
  util::HandleResponse(res_, req_, envelope, method_);
}

std::optional<util::Uuid> OperationReply::PathID(std::string_view log_text,
                                                 std::string cause) const {
  auto id = util::Uuid::Parse(req_.Param("id"));
  if (id) return *id;
  // An empty `cause` selects the parser's message; a given one, such as "invalid payment id",
  // replaces it in both log and reply.
  LogAndRefuse(constants::kCodeInvalidID, cause.empty() ? id.error().message : cause, log_text);
  return std::nullopt;
}

}  // namespace korvel::handler
