#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "internal/http/engine.h"
#include "internal/http/envelope.h"

namespace korvel::router {

// The OpenAPI 3.1 document of every route of `engine` that carries an entry (RouteRef::Doc),
// with `server_urls` (the configured addresses) as its servers.
contract::Json BuildApiDocument(const http::Engine& engine,
                                const std::vector<std::string>& server_urls = {});

// "/api/v1/users/:id" -> "/api/v1/users/{id}".
std::string OpenApiPath(std::string_view pattern);

// The reusable schemas: reply records and request bodies (derived from their field tables and
// declared rules), and the reply frames.
contract::Json ApiSchemas();

}  // namespace korvel::router
