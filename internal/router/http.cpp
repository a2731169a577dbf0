/*
 * Looks up request values and fills in responses for the HTTP layer, and maps status codes to
 * reason phrases. The lookups differ in how they report a missing name: headers and path
 * parameters give an empty text, query parameters an empty optional.
 */
#include "internal/router/http.h"

namespace korvel::http {

std::string Request::Header(std::string_view name) const {
  auto it = headers.find(std::string(name));
  return it == headers.end() ? std::string() : it->second;
}

std::string Request::Param(std::string_view name) const {
  for (const auto& [key, value] : path_params) {
    if (key == name) return value;
  }
  return "";
}

// An absent name gives nullopt, so a stored empty value can be told apart from it.
std::optional<std::string> Request::Query(std::string_view name) const {
  auto it = query.find(std::string(name));
  if (it == query.end()) return std::nullopt;
  return it->second;
}

void Response::SetHeader(const std::string& name, const std::string& value) {
  // emplace does not overwrite an existing entry, so the old value has to go first.
  headers.erase(name);
  headers.emplace(name, value);
}

// Replaces status and body as a whole; a second call discards the first body.
void Response::Write(int status_code, std::string content) {
  status = status_code;
  body = std::move(content);
  written = true;
}

const char* StatusText(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 413:
      return "Request Entity Too Large";
    case 414:
      return "Request URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 422:
      return "Unprocessable Entity";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    // A code not listed, such as 418, gives an empty text rather than null.
    default:
      return "";
  }
}

}  // namespace korvel::http
