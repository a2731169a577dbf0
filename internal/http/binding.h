#pragma once

// Binding of request input into request records: query-string values (Query*) here, JSON
// bodies through util/json_body.h and paging through util/paging.h, both included for the
// callers that bind a whole request.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "internal/http/http.h"
#include "internal/util/error.h"
#include "internal/util/json_body.h"
#include "internal/util/paging.h"
#include "internal/util/uuid.h"

namespace korvel::binding {

// Query-string values. Each reads the first value of `key`.

// A decimal integer (an optional sign, then digits, within the int64 range); `def` when the key
// is absent, empty, or not such an integer.
int64_t QueryInt(const http::Request& req, std::string_view key, int64_t def);
// As QueryInt, but a present, non-empty value that is not an integer is a failure
// (`query: field "page" must be an integer`), for lists that refuse such a query.
Result<int64_t> QueryIntStrict(const http::Request& req, std::string_view key, int64_t def);
// "1", "t", "T", "TRUE", "true", "True" give true; "0", "f", "F", "FALSE", "false", "False"
// give false; anything else (and an absent key) gives nullopt.
std::optional<bool> QueryBool(const http::Request& req, std::string_view key);
// The same boolean texts outside a query string (form fields).
std::optional<bool> ParseBoolText(std::string_view text);
// A UUID in canonical form; nullopt when absent or not a UUID.
std::optional<util::Uuid> QueryUuid(const http::Request& req, std::string_view key);
// The value as sent (possibly empty); nullopt when the key is absent.
std::optional<std::string> QueryString(const http::Request& req, std::string_view key);

}  // namespace korvel::binding
