#pragma once

// Decoding of the parts of a request that the HTTP parser leaves as text: the percent-encoded
// path and query, and multipart/form-data bodies.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "internal/router/http.h"

namespace korvel::app {

// Replaces each "%XX" by its byte; a '%' not followed by two hex digits stays as it is. In a
// query, '+' stands for a space.
std::string PercentDecode(std::string_view text, bool plus_is_space);

// "a=1&b=x%20y&c" -> {a: 1, b: "x y", c: ""}; empty keys are skipped.
std::multimap<std::string, std::string> ParseQuery(std::string_view raw_query);

// The boundary of a "multipart/form-data; boundary=..." content type, nullopt for any other
// type.
std::optional<std::string> MultipartBoundary(std::string_view content_type);

struct MultipartParts {
  std::multimap<std::string, std::string> values;    // parts without file name and type
  std::multimap<std::string, http::FormFile> files;  // the other parts
};

// Splits a multipart body at `boundary`. Returns nullopt when the body is not well formed
// (no opening delimiter, a part without its header block or closing delimiter).
std::optional<MultipartParts> ParseMultipart(std::string_view body, std::string_view boundary);

}  // namespace korvel::app
