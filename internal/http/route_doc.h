#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/http/http.h"

namespace korvel::http {

// Who may call a route, as the API document tells it.
enum class Access {
  kPublic,    // no token
  kOwnToken,  // the operation reads and checks the bearer token itself
  kToken,     // any signed-in user
  kRoles,     // a signed-in user with one of `roles`
};

// The family of a route's success reply.
enum class ReplyShape {
  kEnvelope,     // {success, data, errors}
  kDirect,       // the bare record or SuccessResponse
  kTransformer,  // {success, message, data}
  kRaw,          // a document of its own (health, readiness, metrics, the API document)
};

// The family of a route's failure replies.
enum class ErrorShape {
  kCodes,        // the envelope with the numeric codes: 303, 304, 305, 310 answer 400, 900 500
  kWords,        // the envelope with word codes and the operation as entity, answered with 500
  kNamed,        // the envelope with the entry's `codes` only, each at the status of its code
  kDirect,       // ErrorResponse {error, message, details?, code}
  kTransformer,  // {success false, message, error?}
  kNone,         // the route refuses nothing itself
};

struct QueryParam {
  std::string name;
  std::string type = "string";  // a JSON schema type: string, integer, boolean, number
  std::string format;           // "uuid", "date"
  std::vector<std::string> one_of;
  std::string description;
};

// The API document entry of one route. Path parameters come from the route pattern.
struct RouteDoc {
  std::string summary;
  Access access = Access::kRoles;
  std::vector<std::string> roles;
  // Component schema names of the request body and of the reply record ("" = none: an
  // envelope's data is then null).
  std::string body;
  std::string reply;
  ReplyShape shape = ReplyShape::kEnvelope;
  ErrorShape errors = ErrorShape::kCodes;
  // Codes of the domain's own beside its family's; each answers the status the table gives it.
  std::vector<std::string> codes;
  // The statuses of the failure replies of the direct and transformer families.
  std::vector<int> error_statuses;
  std::vector<QueryParam> query;
  std::string content_type = "application/json";  // of the success reply
  std::string body_content_type = "application/json";
  int status = 200;  // of the success reply
  // Takes the Idempotency-Key header (409 and 422 when a key is in use or reused).
  bool idempotent = false;
  // Reaches the database (503 while it is unavailable).
  bool uses_database = true;
  // Besides `roles`, the till staff roles (cashier, waiter) the organization's
  // till_staff_roles setting lists.
  bool till_staff = false;
};

// A handler operation with its name, the API document's operationId: routes are registered
// with one (router.cpp's KORVEL_OP) and the document reads the name back from the route's
// handler.
struct Operation {
  std::string_view name;
  std::function<void(Request&, Response&)> run;
  void operator()(Request& req, Response& res) const { run(req, res); }
};

}  // namespace korvel::http
