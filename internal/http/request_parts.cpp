/*
 * Decodes percent-encoded text and splits a raw query into its pairs. ParseQuery cuts at '&' and
 * '=' first and decodes each piece afterwards, so an encoded separator stays part of its value:
 * "a=1%262" gives a = "1&2".
 */
#include "internal/http/request_parts.h"

#include "internal/util/strings.h"

namespace korvel::http {

std::string PercentDecode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // The bound keeps both digits inside the text: in "%41" i + 2 is 2, below the size 3, while
    // "%4" is copied unchanged.
    if (c == '%' && i + 2 < text.size() && util::HexDigitValue(text[i + 1]) >= 0 &&
        util::HexDigitValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(util::HexDigitValue(text[i + 1]) * 16 +
                                      util::HexDigitValue(text[i + 2])));
      i += 2;
    } else if (c == '+' && plus_is_space) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::multimap<std::string, std::string> ParseQuery(std::string_view raw_query) {
  std::multimap<std::string, std::string> out;
  size_t pos = 0;
  // With <=, an empty last piece is visited too and skipped for its empty key; pos then passes the
  // size and the loop ends.
  while (pos <= raw_query.size()) {
    size_t end = raw_query.find('&', pos);
    if (end == std::string_view::npos) end = raw_query.size();
    std::string_view pair = raw_query.substr(pos, end - pos);
    size_t eq = pair.find('=');
    std::string_view key = pair.substr(0, eq);
    // Only the first '=' splits, so "a=b=c" gives a = "b=c".
    std::string_view value = eq == std::string_view::npos ? "" : pair.substr(eq + 1);
    if (!key.empty()) out.emplace(PercentDecode(key, true), PercentDecode(value, true));
    pos = end + 1;
  }
  return out;
}

}  // namespace korvel::http
