#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "internal/entities/file.h"
#include "internal/util/error.h"
#include "internal/util/fields.h"
#include "internal/util/reply_types.h"
#include "internal/util/time.h"
#include "internal/util/uuid.h"

namespace korvel::contract {

// The accepted values of `file_type`.
inline constexpr std::string_view kFileTypes[] = {"image", "document", "video",
                                                  "audio", "archive",  "other"};

// The file part of an upload form. `content` points into the request body, which outlives
// the upload.
struct UploadedFile {
  std::string filename;      // the client's file name as sent
  std::string content_type;  // the part's Content-Type, "" when it has none
  std::string_view content;
  int64_t Size() const { return static_cast<int64_t>(content.size()); }
};

// The text fields of POST /files/upload. An uploaded file starts without metadata.
struct UploadFileRequest {
  std::string file_type;
  std::optional<bool> is_public;
  std::optional<nlohmann::json> metadata;  // not a form field: never given by a client

  // The form fields beside the file part.
  static constexpr auto Fields() {
    return std::tuple{fields::Key("file_type", &UploadFileRequest::file_type).OneOf(kFileTypes),
                      fields::Key("is_public", &UploadFileRequest::is_public)};
  }
};

// Body of PUT /files/:id; absent or null keys are not given.
struct UpdateFileRequest {
  std::optional<bool> is_public;
  std::optional<nlohmann::json> metadata;

  static constexpr auto Fields() {
    using R = UpdateFileRequest;
    return std::tuple{fields::Key("is_public", &R::is_public),
                      fields::Key("metadata", &R::metadata)};
  }
};

// A filtered page of files; each filter narrows the list only when given.
struct ListFilesRequest {
  entities::FileFilters filters;
  int64_t page = 1;
  int64_t limit = 10;
};

// A file is shown as its stored row; an absent or empty metadata object is left out.
using FileResponse = entities::File;

struct ListFilesResponse {
  std::vector<FileResponse> files;
  int64_t total_count = 0;
  int64_t page = 0;
  int64_t limit = 0;
  int64_t total_pages = 0;

  static constexpr auto Fields() {
    using R = ListFilesResponse;
    return std::tuple{
        fields::Key("files", &R::files),
        fields::Key("total_count", &R::total_count),
        fields::Key("page", &R::page),
        fields::Key("limit", &R::limit),
        fields::Key("total_pages", &R::total_pages),
    };
  }
  Json ToJson() const { return fields::ToJson(*this); }
};

// The JSON body of an update; the failure text is the binder's.
inline Result<UpdateFileRequest> BindUpdateFileRequest(const std::string& body) {
  return fields::Bind<UpdateFileRequest>(body);
}

}  // namespace korvel::contract
