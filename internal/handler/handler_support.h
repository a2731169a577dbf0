#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "internal/http/envelope.h"
#include "internal/http/http.h"
#include "internal/logger/logger.h"
#include "internal/util/error.h"
#include "internal/util/uuid.h"

// The pieces shared by the handlers that answer with the {success, data, errors} envelope.
namespace korvel::handler {

// Log texts and causes used by several handlers.
inline constexpr std::string_view kBindingFailedText = "request binding failed";
inline constexpr std::string_view kValidationFailedText = "request validation failed";
inline constexpr const char* kInvalidRequestBody = "Invalid request body";

// An envelope with one error entry for the request as a whole (entity "request").
contract::Response RequestError(const std::string& code, const std::string& cause);

// Writes RequestError(code, cause) as the reply.
void RejectRequest(http::Response& res, const http::Request& req, std::string_view method,
                   const std::string& code, const std::string& cause);

// Logs `err` as "<method> -> <log_text>", then writes RequestError(code, cause) as the reply.
void LogAndRejectRequest(http::Response& res, const http::Request& req,
                         const logger::ContextLogger& log, std::string_view method,
                         std::string_view log_text, const Error& err, const std::string& code,
                         const std::string& cause);

// A body the binder refused: logs "<method> -> request binding failed" and answers code 303
// with `cause` (the binder's text or a fixed one, as the caller chooses).
void RejectUnboundBody(http::Response& res, const http::Request& req,
                       const logger::ContextLogger& log, std::string_view method, const Error& err,
                       const std::string& cause);

// A request the validator refused: answers the validator's code and message, without logging.
void RejectInvalid(http::Response& res, const http::Request& req, std::string_view method,
                   const Error& err);

// As RejectInvalid, after logging "<method> -> request validation failed".
void LogAndRejectInvalid(http::Response& res, const http::Request& req,
                         const logger::ContextLogger& log, std::string_view method,
                         const Error& err);

// Logs the first error of a failed envelope as "<method> -> <failure_text>"; a successful
// envelope is logged as "<method> -> <success_text>" when a success text is given.
void LogServiceOutcome(const logger::ContextLogger& log, const contract::Response& envelope,
                       std::string_view method, std::string_view failure_text,
                       std::optional<std::string_view> success_text = std::nullopt);

// LogServiceOutcome, then writes the envelope as the reply.
void ReplyWithServiceOutcome(http::Response& res, const http::Request& req,
                             const logger::ContextLogger& log, const contract::Response& envelope,
                             std::string_view method, std::string_view failure_text,
                             std::optional<std::string_view> success_text = std::nullopt);

// The UUID in path parameter `param`. When it does not parse, logs
// "<method> -> <invalid_text>", answers code 310 with `invalid_text` and gives nullopt.
std::optional<util::Uuid> PathIdOrReject(http::Request& req, http::Response& res,
                                         const logger::ContextLogger& log, std::string_view method,
                                         std::string_view param, const std::string& invalid_text);

}  // namespace korvel::handler
