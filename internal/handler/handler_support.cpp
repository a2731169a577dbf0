/*
 * Builds, logs and writes the envelope replies that handlers share. The reject functions are
 * layered: RequestError builds the envelope, RejectRequest writes it, LogAndRejectRequest logs
 * before that, and the narrower ones only choose the code and texts. Service results take a
 * separate path, where LogServiceOutcome decides what to log and the envelope is then written
 * unchanged. Each function that writes a reply leaves the caller nothing more to send.
 */
#include "internal/handler/handler_support.h"

#include "internal/constants/http_errors.h"
#include "internal/http/reply.h"

namespace korvel::handler {

namespace {

constexpr const char* kRequestEntity = "request";

std::string LogLine(std::string_view method, std::string_view text) {
  return std::string(method) + " -> " + std::string(text);
}

}  // namespace

contract::Response RequestError(const std::string& code, const std::string& cause) {
  // The list holds exactly one entry, so a rejected request reports one cause at a time.
  return contract::BuildErrorResponse({contract::NewResponseError(code, kRequestEntity, cause)});
}

void RejectRequest(http::Response& res, const http::Request& req, std::string_view method,
                   const std::string& code, const std::string& cause) {
  util::HandleResponse(res, req, RequestError(code, cause), method);
}

void LogAndRejectRequest(http::Response& res, const http::Request& req,
                         const logger::ContextLogger& log, std::string_view method,
                         std::string_view log_text, const Error& err, const std::string& code,
                         const std::string& cause) {
  // The log line may use a text other than the cause, so the log can hold details that the client
  // does not see.
  log.Errorf(err, LogLine(method, log_text));
  RejectRequest(res, req, method, code, cause);
}

void RejectUnboundBody(http::Response& res, const http::Request& req,
                       const logger::ContextLogger& log, std::string_view method, const Error& err,
                       const std::string& cause) {
  // The code is fixed here while the cause is the caller's, and err reaches only the log.
  LogAndRejectRequest(res, req, log, method, kBindingFailedText, err, constants::kCodeMissingInput,
                      cause);
}

void RejectInvalid(http::Response& res, const http::Request& req, std::string_view method,
                   const Error& err) {
  RejectRequest(res, req, method, err.code, err.message);
}

void LogAndRejectInvalid(http::Response& res, const http::Request& req,
                         const logger::ContextLogger& log, std::string_view method,
                         const Error& err) {
  LogAndRejectRequest(res, req, log, method, kValidationFailedText, err, err.code, err.message);
}

void LogServiceOutcome(const logger::ContextLogger& log, const contract::Response& envelope,
                       std::string_view method, std::string_view failure_text,
                       std::optional<std::string_view> success_text) {
  if (envelope.HasErrors()) {
    // Only the first error is logged, though the reply carries the whole envelope. Calling front()
    // relies on HasErrors() meaning that the list has at least one entry.
    log.Errorf(envelope.GetErrors()->front().String(), LogLine(method, failure_text));
  } else if (success_text) {
    log.Infof(LogLine(method, *success_text));
  }
}

void ReplyWithServiceOutcome(http::Response& res, const http::Request& req,
                             const logger::ContextLogger& log, const contract::Response& envelope,
                             std::string_view method, std::string_view failure_text,
                             std::optional<std::string_view> success_text) {
  // Logging changes neither the envelope nor the response, and the HTTP status is left to
  // HandleResponse.
  LogServiceOutcome(log, envelope, method, failure_text, success_text);
  util::HandleResponse(res, req, envelope, method);
}

std::optional<util::Uuid> PathIdOrReject(http::Request& req, http::Response& res,
                                         const logger::ContextLogger& log, std::string_view method,
                                         std::string_view param, const std::string& invalid_text) {
  auto id = util::Uuid::Parse(req.Param(param));
  if (id) return *id;
  // The same text serves as log text and cause; the parser's own error is only logged. The reply
  // is complete at this point, so nullopt tells the caller to return.
  LogAndRejectRequest(res, req, log, method, invalid_text, id.error(), constants::kCodeBadFormat,
                      invalid_text);
  return std::nullopt;
}

}  // namespace korvel::handler
