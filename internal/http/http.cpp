/*
 * Looks up request values, guards reply headers and maps status codes to reason phrases. Header
 * names and values pass the two IsSafe checks, either one at a time in SetHeader or in a sweep by
 * DropUnsafeHeaders, which catches entries put straight into the public multimap. Lookups of
 * absent headers and parameters give empty text, so only Query tells absent from empty.
 */
#include "internal/http/http.h"

#include "internal/logger/logger.h"

namespace korvel::http {

namespace {

// Takes an unsigned char so that bytes from 0x80 up compare as large values; they match no range
// and are refused.
bool IsTokenChar(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The header name as it may appear in a log line: bytes outside printable ASCII become '?'.
std::string PrintableName(std::string_view name) {
  // At most 64 bytes are kept, so a huge name cannot swell the log line.
  std::string out(name.substr(0, 64));
  for (char& c : out) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) c = '?';
  }
  return out;
}

void LogRefusedHeader(std::string_view name, std::string_view value) {
  // The value is not logged: it may be long, and it is whatever the request made it.
  logger::Write(logger::Level::kError, "Response -> reply header refused: invalid characters",
                {{"header", PrintableName(name)}, {"value_length", value.size()}});
}

}  // namespace

bool IsSafeHeaderName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!IsTokenChar(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool IsSafeHeaderValue(std::string_view value) {
  for (char c : value) {
    auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass, as does an empty value; "a\r\nb" fails at the 0x0D.
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
  }
  return true;
}

const std::string& Request::Header(std::string_view name) const {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string kAbsent;
  auto it = headers.find(name);
  return it == headers.end() ? kAbsent : it->second;
}

std::string Request::Param(std::string_view name) const {
  for (const auto& [key, value] : path_params) {
    if (key == name) return value;
  }
  return "";
}

std::optional<std::string> Request::Query(std::string_view name) const {
  auto it = query.find(std::string(name));
  if (it == query.end()) return std::nullopt;
  return it->second;
}

void Response::SetHeader(std::string_view name, std::string_view value) {
  // Checked before anything is erased, so a refused value leaves an earlier header of that name in
  // place.
  if (!IsSafeHeaderName(name) || !IsSafeHeaderValue(value)) {
    LogRefusedHeader(name, value);
    return;
  }
  // The map ignores case, so setting "content-type" removes every "Content-Type" entry, repeated
  // ones included.
  auto [first, last] = headers.equal_range(name);
  headers.erase(first, last);
  headers.emplace(std::string(name), std::string(value));
}

void Response::DropUnsafeHeaders() {
  for (auto it = headers.begin(); it != headers.end();) {
    if (IsSafeHeaderName(it->first) && IsSafeHeaderValue(it->second)) {
      ++it;
      continue;
    }
    // Logged before the erase, which destroys the strings being read; erase then returns the next
    // entry, so the loop must not advance again.
    LogRefusedHeader(it->first, it->second);
    it = headers.erase(it);
  }
}

// Replaces an earlier status and body but leaves the headers alone.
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
    default:
      // An unlisted code such as 418 gives empty text, never a null pointer.
      return "";
  }
}

}  // namespace korvel::http
