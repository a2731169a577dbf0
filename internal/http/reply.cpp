#include "internal/http/reply.h"

#include <cmath>

#include "internal/constants/http_errors.h"

namespace korvel::util {

namespace {

// Money and rates are doubles; replies write them in their shortest form, and an integral
// value without a fraction ("5", not "5.0", which is how the JSON library prints doubles).
void WriteIntegralDoublesAsIntegers(contract::Json& value) {
  constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53
  if (value.is_number_float()) {
    const double v = value.get<double>();
    if (std::isfinite(v) && std::trunc(v) == v && std::fabs(v) < kExactIntegerLimit) {
      value = static_cast<int64_t>(v);
    }
  } else if (value.is_structured()) {
    for (auto& item : value) WriteIntegralDoublesAsIntegers(item);
  }
}

std::string Serialize(contract::Json value) {
  WriteIntegralDoublesAsIntegers(value);
  // Bytes that are not UTF-8 (a cause quoting raw client input) become U+FFFD instead of
  // costing the client the whole reply.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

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
    res.body = Serialize(envelope.ToJson());
  } catch (const std::exception& e) {
    res.body.clear();
    appcontext::FromContext(req.context)
        .Errorf(e.what(), std::string(method) + " unable to marshal json response");
  }
}

void WriteJSON(http::Response& res, int status, const contract::Json& body) {
  res.status = status;
  res.written = true;
  res.body = Serialize(body);
}

void WriteServiceUnavailable(http::Response& res, const http::Request& req,
                             std::string_view method) {
  auto envelope = contract::BuildErrorResponse({contract::NewResponseError(
      constants::kCodeUnavailable, "", "Service temporarily unavailable")});
  res.headers.erase("Content-Type");
  res.SetHeader("Content-Type", "application/json");
  WriteResponse(res, req, envelope, 503, method);
}

}  // namespace korvel::util
