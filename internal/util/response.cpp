#include "internal/util/response.h"

#include "internal/constants/http_errors.h"

namespace korvel::util {

int StatusForEnvelope(const contract::Response& envelope) {
  if (envelope.success) return 200;
  if (!envelope.HasErrors()) return 500;
  return constants::HttpStatusForCode(envelope.errors->front().code);
}

void HandleResponse(http::Response& res, const http::Request& req,
                    const contract::Response& envelope, std::string_view method) {
  WriteResponse(res, req, envelope, StatusForEnvelope(envelope), method);
}

void WriteResponse(http::Response& res, const http::Request& req,
                   const contract::Response& envelope, int status, std::string_view method) {
  res.status = status;
  res.written = true;
  try {
    // Bytes that are not UTF-8 (a cause quoting raw client input) become U+FFFD, as in
    // WriteJSON, instead of costing the client the whole envelope.
    res.body = envelope.ToJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception& e) {
    res.body.clear();
    appcontext::FromContext(req.context)
        .Errorf(e.what(), std::string(method) + " unable to marshal json response");
  }
}

void WriteJSON(http::Response& res, int status, const contract::Json& body) {
  res.status = status;
  res.written = true;
  res.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace korvel::util
