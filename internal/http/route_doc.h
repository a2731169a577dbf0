#pragma once

#include <string>
#include <utility>
#include <vector>

namespace korvel::http {

// Who may call a route, as the API document tells it.
enum class Access {
  kPublic,    // no token
  kOwnToken,  // the operation reads and checks the bearer token itself
  kToken,     // any signed-in user
  kRoles,     // a signed-in user with one of `roles`
};

// The family of replies a route writes.
enum class ReplyShape {
  kEnvelope,     // {success, data, errors}
  kDirect,       // the bare record, SuccessResponse or ErrorResponse
  kTransformer,  // {success, message, data} or {success, message, error}
  kRaw,          // a document of its own (health, readiness, metrics, the API document)
};

struct QueryParam {
  std::string name;
  std::string type = "string";  // a JSON schema type: string, integer, boolean
  std::string description;
};

// The API document entry of one route. Path parameters come from the route pattern.
struct RouteDoc {
  std::string summary;
  Access access = Access::kRoles;
  std::vector<std::string> roles;
  // Component schema names of the JSON request body and of the reply record ("" = none).
  std::string body;
  std::string reply;
  ReplyShape shape = ReplyShape::kEnvelope;
  std::vector<QueryParam> query;
  std::string content_type = "application/json";  // of the success reply
  std::string body_content_type = "application/json";
  int status = 200;  // of the success reply
  // Statuses of the error envelope beyond 400 and 500, each with what it means.
  std::vector<std::pair<int, std::string>> refusals;
};

}  // namespace korvel::http
