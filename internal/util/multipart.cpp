/*
 * Splits a multipart/form-data body into parts and finds them by name. ParseMultipartForm gets the
 * boundary from the content type through ParseHeaderValue, then moves one position forward through
 * the body: boundary line, part headers, content up to the place FindDelimiter returns, and round
 * again until a boundary is followed by "--". ParsePartHeaders uses the same value parser for
 * Content-Disposition. The first error ends the parse, and the parts read so far are dropped with
 * it.
 */
#include "internal/util/multipart.h"

#include <utility>

namespace korvel::util {

namespace {

constexpr std::string_view kCrlf = "\r\n";

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A header value of the form `token; key=value; key="quoted value"`: the leading token in
// lower case and the parameters with lower-case keys. Inside quotes a backslash escapes only
// a following quote or backslash, so Windows paths keep their backslashes.
struct HeaderValue {
  std::string token;
  std::vector<std::pair<std::string, std::string>> params;

  // Keys are stored in lower case, so `key` must be too. The first of repeated parameters wins,
  // and one with an empty value gives "" rather than nullopt.
  std::optional<std::string> Param(std::string_view key) const {
    for (const auto& [k, v] : params) {
      if (k == key) return v;
    }
    return std::nullopt;
  }
};

HeaderValue ParseHeaderValue(std::string_view text) {
  HeaderValue out;
  size_t semicolon = text.find(';');
  out.token = LowerAscii(TrimSpace(text.substr(0, semicolon)));
  // Without a semicolon the whole text is the token and the loop doesn't run.
  size_t i = semicolon == std::string_view::npos ? text.size() : semicolon + 1;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ';')) ++i;
    size_t eq = text.find('=', i);
    // Comparing the two positions keeps a bare word from swallowing its neighbour: in `form-data;
    // x; name=a` the semicolon after x comes before the next '=', so x is skipped and name is read
    // on the next turn.
    size_t next_semicolon = text.find(';', i);
    if (eq == std::string_view::npos ||
        (next_semicolon != std::string_view::npos && next_semicolon < eq)) {
      // A parameter without a value: skip it.
      i = next_semicolon == std::string_view::npos ? text.size() : next_semicolon + 1;
      continue;
    }
    std::string key = LowerAscii(TrimSpace(text.substr(i, eq - i)));
    i = eq + 1;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string value;
    if (i < text.size() && text[i] == '"') {
      ++i;
      while (i < text.size() && text[i] != '"') {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
          ++i;
        }
        value.push_back(text[i]);
        ++i;
      }
      if (i < text.size()) ++i;  // closing quote
      // The search starts behind the closing quote, so a semicolon inside the quotes is part of
      // the value: `filename="a;b"` gives a;b. Anything between the closing quote and the next
      // semicolon is dropped.
      size_t end = text.find(';', i);
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else {
      size_t end = text.find(';', i);
      value = std::string(TrimSpace(text.substr(i, end == std::string_view::npos ? end : end - i)));
      i = end == std::string_view::npos ? text.size() : end + 1;
    }
    if (!key.empty()) out.params.emplace_back(std::move(key), std::move(value));
  }
  return out;
}

// Reads the header block of one part (up to and including the blank line).
Status ParsePartHeaders(std::string_view block, FormPart& part) {
  bool has_disposition = false;
  while (!block.empty()) {
    // The caller cuts the block before the final CRLF pair, so the last line has no CRLF of its
    // own; `end` is then npos and the line takes the rest.
    size_t end = block.find(kCrlf);
    std::string_view line = block.substr(0, end);
    block.remove_prefix(end == std::string_view::npos ? block.size() : end + kCrlf.size());
    if (line.empty()) continue;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return Fail("multipart: malformed part header");
    std::string name = LowerAscii(TrimSpace(line.substr(0, colon)));
    std::string_view value = TrimSpace(line.substr(colon + 1));
    if (name == "content-disposition") {
      HeaderValue disposition = ParseHeaderValue(value);
      // Another disposition type doesn't set has_disposition, so a part with nothing else fails
      // below.
      if (disposition.token != "form-data") continue;
      has_disposition = true;
      part.name = disposition.Param("name").value_or("");
      auto filename = disposition.Param("filename");
      // An empty filename isn't stored, which leaves the part to Value instead of File.
      if (filename && !filename->empty()) part.filename = std::move(*filename);
    } else if (name == "content-type") {
      part.content_type = std::string(value);
    }
  }
  if (!has_disposition) return Fail("multipart: part without a form-data Content-Disposition");
  return {};
}

// The next delimiter line at or after `from`: the delimiter followed by "--" (the closing
// one) or by optional spaces and CRLF. Text that merely starts like a delimiter is content.
size_t FindDelimiter(std::string_view body, std::string_view delimiter, size_t from) {
  while (true) {
    size_t found = body.find(delimiter, from);
    if (found == std::string_view::npos) return found;
    size_t after = found + delimiter.size();
    // `after` is at most body.size(), as the match lies inside the body, so substr can't throw; at
    // the very end it gives an empty view and neither test passes.
    if (body.substr(after, 2) == "--") return found;
    while (after < body.size() && (body[after] == ' ' || body[after] == '\t')) ++after;
    if (body.substr(after, kCrlf.size()) == kCrlf) return found;
    // With boundary ab, content holding CRLF and "--abc" matches the delimiter but goes on with c,
    // so the search resumes one byte later.
    from = found + 1;
  }
}

}  // namespace

// Returns the first match as a pointer into `parts`, valid only as long as the form lives and its
// parts aren't changed.
const FormPart* MultipartForm::File(std::string_view name) const {
  for (const FormPart& part : parts) {
    if (part.filename && part.name == name) return &part;
  }
  return nullptr;
}

// A field that is present but empty gives "", and nullopt means no such field.
std::optional<std::string> MultipartForm::Value(std::string_view name) const {
  for (const FormPart& part : parts) {
    if (!part.filename && part.name == name) return std::string(part.content);
  }
  return std::nullopt;
}

Result<MultipartForm> ParseMultipartForm(std::string_view content_type, std::string_view body) {
  HeaderValue type = ParseHeaderValue(content_type);
  if (type.token != "multipart/form-data") {
    return Fail("request content type is not multipart/form-data");
  }
  std::optional<std::string> boundary = type.Param("boundary");
  if (!boundary || boundary->empty() || boundary->size() > 70) {
    return Fail("multipart: no valid boundary in the content type");
  }
  const std::string dash = "--" + *boundary;
  // The CRLF before a boundary belongs to the delimiter, not to the content: with boundary X, the
  // bytes "hi", CRLF, "--X" give the content "hi".
  const std::string delimiter = std::string(kCrlf) + dash;

  // The first boundary may be preceded by a preamble, which is ignored.
  size_t pos = 0;
  // A boundary at the very start has no CRLF before it, so it is tested without one. Otherwise pos
  // is moved past the CRLF, and both cases then step over `dash` alike.
  if (body.substr(0, dash.size()) != dash) {
    size_t found = body.find(delimiter);
    if (found == std::string_view::npos) return Fail("multipart: no opening boundary");
    pos = found + kCrlf.size();
  }
  pos += dash.size();

  MultipartForm form;
  while (true) {
    // Whatever follows the closing boundary is ignored. A body that opens with the closing form
    // gives an empty form, not an error.
    if (body.substr(pos, 2) == "--") return form;  // closing boundary
    while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) ++pos;
    // This can fail only for the opening boundary, since FindDelimiter has already made the same
    // test for later ones.
    if (body.substr(pos, kCrlf.size()) != kCrlf) return Fail("multipart: malformed boundary line");
    pos += kCrlf.size();

    FormPart part;
    size_t content_start = pos;
    if (body.substr(pos, kCrlf.size()) == kCrlf) {
      // ParsePartHeaders isn't called here, so its demand for a Content-Disposition doesn't apply.
      content_start = pos + kCrlf.size();  // no headers at all
    } else {
      size_t headers_end = body.find("\r\n\r\n", pos);
      if (headers_end == std::string_view::npos)
        return Fail("multipart: unterminated part headers");
      if (auto parsed = ParsePartHeaders(body.substr(pos, headers_end - pos), part); !parsed) {
        return Fail(parsed.error());
      }
      content_start = headers_end + 4;
    }
    size_t content_end = FindDelimiter(body, delimiter, content_start);
    if (content_end == std::string_view::npos) return Fail("multipart: unexpected end of body");
    part.content = body.substr(content_start, content_end - content_start);
    form.parts.push_back(std::move(part));
    // Leaves pos right behind the boundary text, where the top of the loop expects it, as after
    // the opening boundary.
    pos = content_end + delimiter.size();
  }
}

}  // namespace korvel::util
