#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "internal/contract/response.h"
#include "internal/router/engine.h"

namespace korvel::router {

// The OpenAPI 3.1 document of every route of `engine` that carries an entry (RouteRef::Doc) or
// has one in PlannedRouteDocs.
contract::Json BuildApiDocument(const http::Engine& engine);

// Entries prepared for routes that are not served yet. They enter the document only once a
// route with the same method and pattern is registered (and carries no entry of its own).
struct PlannedRouteDoc {
  std::string method;
  std::string pattern;
  http::RouteDoc doc;
};
const std::vector<PlannedRouteDoc>& PlannedRouteDocs();

// "/api/v1/users/:id" -> "/api/v1/users/{id}".
std::string OpenApiPath(std::string_view pattern);

// The reusable schemas: reply records (derived from what the records write), request bodies,
// the envelope and the error replies.
contract::Json ApiSchemas();

}  // namespace korvel::router
