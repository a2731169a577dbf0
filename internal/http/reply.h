#pragma once

#include <string>
#include <string_view>

#include "internal/http/envelope.h"
#include "internal/http/http.h"

namespace korvel::util {

// Status 200 for success, else the status of the first error's code (500 when unmapped).
int StatusForEnvelope(const contract::Response& envelope);

// Picks the status by the rule above and writes the envelope.
void HandleResponse(http::Response& res, const http::Request& req,
                    const contract::Response& envelope, std::string_view method);

// Writes an envelope with the given status; a serialisation failure is logged and leaves the
// body empty.
void WriteResponse(http::Response& res, const http::Request& req,
                   const contract::Response& envelope, int status, std::string_view method);

// Replaces whatever reply was written with the 503 envelope {code "503", cause
// "Service temporarily unavailable"}: the database could not be reached for this request.
void WriteServiceUnavailable(http::Response& res, const http::Request& req,
                             std::string_view method);

// The body text of a JSON value: compact, bytes that are not UTF-8 replaced by U+FFFD, and
// doubles in their shortest form, an integral one without a fraction ("5", not "5.0").
std::string ReplyJson(const contract::Json& value);

// Writes any JSON value with the given status (the direct reply family).
void WriteJSON(http::Response& res, int status, const contract::Json& body);

}  // namespace korvel::util
