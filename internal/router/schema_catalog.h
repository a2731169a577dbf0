#pragma once

#include "internal/router/api_schema.h"

namespace korvel::router {

// Every named schema of the API document: the reply frames, and each reply record and request
// body (derived from its field table and declared rules), one line each.
void AddSchemas(SchemaSet& s);

}  // namespace korvel::router
