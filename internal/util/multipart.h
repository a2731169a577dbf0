#pragma once

// Reading of multipart/form-data request bodies (RFC 7578), independent of the HTTP transport.
// No library at hand parses a form from a raw body without taking over the connection, so the
// few rules needed here are written out.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/util/error.h"

namespace korvel::util {

// One part of a form. `content` points into the body it was parsed from, which must outlive
// the form: a 10 MiB upload is held in memory once.
struct FormPart {
  std::string name;
  // The client's file name as sent; set exactly when the part is a file part (a non-empty
  // filename parameter).
  std::optional<std::string> filename;
  std::string content_type;  // the part's own Content-Type, "" when it has none
  std::string_view content;
};

struct MultipartForm {
  std::vector<FormPart> parts;

  // The first file part named `name`, nullptr when there is none.
  const FormPart* File(std::string_view name) const;
  // The first text (non-file) part named `name`.
  std::optional<std::string> Value(std::string_view name) const;
};

// Parses `body` under the request's Content-Type header. A content type other than
// multipart/form-data, a missing boundary and a body that does not follow the boundaries are
// refused with a message that says which.
Result<MultipartForm> ParseMultipartForm(std::string_view content_type, std::string_view body);

}  // namespace korvel::util
