/*
 * Builds the transformer object for success and failure and hands it to WriteJSON, which sets
 * status and body.
 */
#include "internal/http/transformer.h"

#include "internal/http/reply.h"

namespace korvel::util {

void ResponseTransformer::Success(http::Response& res, int status, const std::string& message,
                                  const contract::Json& data) const {
  contract::Json body = contract::Json::object();
  body["success"] = true;
  body["message"] = message;
  // Written even when null, unlike the error key below.
  body["data"] = data;
  WriteJSON(res, status, body);
}

void ResponseTransformer::Error(http::Response& res, int status, const std::string& message,
                                const std::optional<korvel::Error>& err) const {
  contract::Json body = contract::Json::object();
  body["success"] = false;
  body["message"] = message;
  // Only the message text goes out; without an error the key is absent.
  if (err.has_value()) body["error"] = err->message;
  WriteJSON(res, status, body);
}

}  // namespace korvel::util
