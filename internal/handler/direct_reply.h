#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "internal/http/envelope.h"
#include "internal/http/http.h"
#include "internal/logger/logger.h"
#include "internal/util/error.h"
#include "internal/util/fields.h"

// The pieces shared by the handlers that answer with the record itself rather than the
// {success, data, errors} envelope (users, sign-in and tokens, printer settings): on success the
// record or {message, data?}; on failure the error body {error, message, details?, code}.
namespace korvel::handler::direct {

// How one handler of the family words its error bodies.
struct Style {
  std::string_view entity;         // details.entity of a refused request
  std::string_view refused_error;  // "error" of a refused request; empty: the reason itself
  std::string_view failed_error;   // "error" of a failed call; empty: the reason itself
  bool status_from_code = false;   // a refused request's status follows its code, else 400
};

// {error, message, code}, with `code` the HTTP status unless given.
void ReplyError(http::Response& res, int status, std::string error, std::string message,
                std::optional<int> code = std::nullopt);

// A request refused by its checks: {error, message, details: {error_code, entity}, code}.
void ReplyRefused(http::Response& res, const Style& style, const std::string& reason,
                  const std::string& error_code);

// A call that failed: {error, message, code} with the HTTP status `status`.
void ReplyFailed(http::Response& res, const Style& style, int status, const std::string& reason);

// {message} (and `data` when given) with status 200.
void ReplyMessage(http::Response& res, std::string message,
                  std::optional<contract::Json> data = std::nullopt);

// The record itself as the body.
void ReplyRecord(http::Response& res, int status, const contract::Json& record);
// The same for a record with a field table, written without building its tree.
template <fields::HasFields R>
void ReplyRecord(http::Response& res, int status, const R& record) {
  res.status = status;
  res.written = true;
  res.body = fields::ToJsonText(record);
}

// Logs "<method> -> <text>" with the error.
void LogFailure(const logger::ContextLogger& log, std::string_view method, std::string_view text,
                const Error& err);

// A body that does not bind: logs "<method> -> request binding failed" and answers the refusal
// "Invalid request body" (code 303).
void RefuseUnbound(http::Response& res, const logger::ContextLogger& log, const Style& style,
                   std::string_view method, const Error& err);
// Binds the JSON body into T, or answers as RefuseUnbound and gives nullopt.
template <fields::HasFields T>
std::optional<T> BindOrRefuse(const http::Request& req, http::Response& res,
                              const logger::ContextLogger& log, const Style& style,
                              std::string_view method) {
  auto bound = fields::Bind<T>(req.body);
  if (!bound) {
    RefuseUnbound(res, log, style, method, bound.error());
    return std::nullopt;
  }
  return std::move(*bound);
}

// A check's outcome. When it failed, logs "<method> -> request validation failed" and answers
// the refusal with the check's message and code; gives whether the request may go on.
bool PassedOrRefused(const Status& checked, http::Response& res, const logger::ContextLogger& log,
                     const Style& style, std::string_view method);

// A call's outcome. When it failed, logs "<method> -> <failure_text>" and answers
// ReplyFailed(status, its message); gives whether it succeeded.
template <class T>
bool SucceededOrFailed(const Result<T>& outcome, http::Response& res,
                       const logger::ContextLogger& log, const Style& style,
                       std::string_view method, std::string_view failure_text, int status) {
  if (outcome) return true;
  LogFailure(log, method, failure_text, outcome.error());
  ReplyFailed(res, style, status, outcome.error().message);
  return false;
}

}  // namespace korvel::handler::direct
