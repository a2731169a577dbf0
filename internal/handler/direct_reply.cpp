/*
 * Builds the error, message and record bodies and sends them through util::WriteJSON, with a Style
 * choosing the wording. RefuseUnbound and PassedOrRefused log the error first and then answer
 * through ReplyRefused, while ReplyFailed answers through ReplyError. Once PassedOrRefused gives
 * false the reply is written, so the caller must stop there.
 */
#include "internal/handler/direct_reply.h"

#include <utility>

#include "internal/constants/http_errors.h"
#include "internal/http/reply.h"

namespace korvel::handler::direct {

namespace {

constexpr int kRefusedStatus = 400;
constexpr const char* kInvalidRequestBody = "Invalid request body";

std::string LogLine(std::string_view method, std::string_view text) {
  return std::string(method) + " -> " + std::string(text);
}

// The text of the "error" key: the style's word, or the reason itself when it has none.
std::string ErrorWord(std::string_view word, const std::string& reason) {
  // With the word "invalid_input" and the reason "name is required", "error" holds the word and
  // "message" the reason. With an empty word, "error" holds the reason and MessageText leaves
  // "message" empty, so the reason is not sent twice.
  return word.empty() ? reason : std::string(word);
}

// The reason goes to "message" only when "error" holds the style's word.
std::string MessageText(std::string_view word, const std::string& reason) {
  return word.empty() ? std::string() : reason;
}

}  // namespace

void ReplyError(http::Response& res, int status, std::string error, std::string message,
                std::optional<int> code) {
  contract::ErrorResponse body;
  body.error = std::move(error);
  body.message = std::move(message);
  // A given code changes only the body: status 404 with code 1001 is still sent as HTTP 404.
  body.code = code.value_or(status);
  util::WriteJSON(res, status, body.ToJson());
}

void ReplyRefused(http::Response& res, const Style& style, const std::string& reason,
                  const std::string& error_code) {
  contract::ErrorResponse body;
  body.error = ErrorWord(style.refused_error, reason);
  body.message = MessageText(style.refused_error, reason);
  body.details["error_code"] = error_code;
  body.details["entity"] = std::string(style.entity);
  // Both conditions must hold before the code is looked up, so an unmapped code falls back to 400
  // even for a style that asks for mapping.
  body.code = style.status_from_code && constants::IsMappedCode(error_code)
                  ? constants::HttpStatusForCode(error_code)
                  : kRefusedStatus;
  // The HTTP status is taken from the body's code, which keeps the two equal.
  util::WriteJSON(res, body.code, body.ToJson());
}

void ReplyFailed(http::Response& res, const Style& style, int status, const std::string& reason) {
  ReplyError(res, status, ErrorWord(style.failed_error, reason),
             MessageText(style.failed_error, reason));
}

void ReplyMessage(http::Response& res, std::string message, std::optional<contract::Json> data) {
  util::WriteJSON(res, 200,
                  contract::SuccessResponse{std::move(message), std::move(data)}.ToJson());
}

void ReplyRecord(http::Response& res, int status, const contract::Json& record) {
  util::WriteJSON(res, status, record);
}

void LogFailure(const logger::ContextLogger& log, std::string_view method, std::string_view text,
                const Error& err) {
  log.Errorf(err, LogLine(method, text));
}

void RefuseUnbound(http::Response& res, const logger::ContextLogger& log, const Style& style,
                   std::string_view method, const Error& err) {
  LogFailure(log, method, "request binding failed", err);
  // The client gets the fixed text; the binder's own error goes only to the log.
  ReplyRefused(res, style, kInvalidRequestBody, constants::kCodeMissingInput);
}

bool PassedOrRefused(const Status& checked, http::Response& res, const logger::ContextLogger& log,
                     const Style& style, std::string_view method) {
  // Nothing is logged or written on success, which leaves the response free for the caller.
  if (checked) return true;
  LogFailure(log, method, "request validation failed", checked.error());
  ReplyRefused(res, style, checked.error().message, checked.error().code);
  return false;
}

}  // namespace korvel::handler::direct
