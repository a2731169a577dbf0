#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "internal/http/engine.h"
#include "internal/http/envelope.h"

namespace korvel::router {

// The OpenAPI 3.1 document of every route of `engine` that carries an entry (RouteRef::Doc).
contract::Json BuildApiDocument(const http::Engine& engine);

// "/api/v1/users/:id" -> "/api/v1/users/{id}".
std::string OpenApiPath(std::string_view pattern);

// The reusable schemas: reply records (derived from what the records write), request bodies,
// the envelope and the error replies.
contract::Json ApiSchemas();

}  // namespace korvel::router
