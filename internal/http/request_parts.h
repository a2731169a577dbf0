#pragma once

// Decoding of the parts of a request that the HTTP parser leaves as text: the percent-encoded
// path and query.

#include <map>
#include <string>
#include <string_view>

namespace korvel::http {

// Replaces each "%XX" by its byte; a '%' not followed by two hex digits stays as it is. In a
// query, '+' stands for a space.
std::string PercentDecode(std::string_view text, bool plus_is_space);

// "a=1&b=x%20y&c" -> {a: 1, b: "x y", c: ""}; empty keys are skipped.
std::multimap<std::string, std::string> ParseQuery(std::string_view raw_query);

}  // namespace korvel::http
