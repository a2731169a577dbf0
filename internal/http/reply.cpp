/*
 * Writes envelopes and plain JSON values into a reply, using the calling thread's JsonWriter.
 * HandleResponse derives the status from the envelope and passes on to WriteResponse, which
 * serialises it and logs a failure. WriteJSON takes any value and lets exceptions reach its
 * caller. Content-Type is left to the caller except in WriteServiceUnavailable, which may be
 * replacing a reply of another type.
 */
#include "internal/http/reply.h"

#include <string>
#include <string_view>

#include "internal/constants/http_errors.h"
#include "internal/util/json_writer.h"

namespace korvel::util {

namespace {

std::string Serialize(const contract::Json& value) {
  JsonWriter& writer = JsonWriter::ForThisThread();
  writer.Value(value);
  return writer.Take();
}

// The envelope as Response::ToJson() would give it, without copying the data into a tree.
std::string SerializeEnvelope(const contract::Response& envelope) {
  JsonWriter& writer = JsonWriter::ForThisThread();
  writer.Raw(envelope.success ? R"({"success":true,"data":)" : R"({"success":false,"data":)");
  if (envelope.data_text.empty()) {
    writer.Value(envelope.data);
  } else {
    // Already JSON, so it goes in raw; String() would quote it a second time.
    writer.Raw(envelope.data_text);
  }
  writer.Raw(R"(,"errors":)");
  if (!envelope.errors.has_value()) {
    writer.Raw("null}");
    return writer.Take();
  }
  writer.Raw("[");
  bool first = true;
  for (const auto& e : *envelope.errors) {
    // From the second entry on the opening text carries the comma, so two errors give
    // [{...},{...}].
    writer.Raw(first ? R"({"code":)" : R"(,{"code":)");
    first = false;
    writer.String(e.code);
    writer.Raw(R"(,"entity":)");
    writer.String(e.entity);
    writer.Raw(R"(,"cause":)");
    writer.String(e.cause);
    writer.Raw("}");
  }
  writer.Raw("]}");
  return writer.Take();
}

}  // namespace

std::string ReplyJson(const contract::Json& value) { return Serialize(value); }

int StatusForEnvelope(const contract::Response& envelope) {
  if (envelope.success) return 200;
  // Also guards the front() call below, which needs a non-empty list.
  if (!envelope.HasErrors()) return 500;
  // The first error alone decides the status, so the order of the list matters.
  return constants::HttpStatusForCode(envelope.errors->front().code);
}

void HandleResponse(http::Response& res, const http::Request& req,
                    const contract::Response& envelope, std::string_view method) {
  WriteResponse(res, req, envelope, StatusForEnvelope(envelope), method);
}

void WriteResponse(http::Response& res, const http::Request& req,
                   const contract::Response& envelope, int status, std::string_view method) {
  // Set before serialising, so a failure still counts as a written reply with this status and an
  // empty body.
  res.status = status;
  res.written = true;
  try {
    res.body = SerializeEnvelope(envelope);
  } catch (const std::exception& e) {
    // The body may still hold an earlier reply, which must not go out under the new status.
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
  // Other headers set before this point stay on the reply.
  res.headers.erase("Content-Type");
  res.SetHeader("Content-Type", "application/json");
  WriteResponse(res, req, envelope, 503, method);
}

}  // namespace korvel::util
